/*
 * Builds one HTML page from a list of record sets by appending to a single string in document
 * order. Page::render writes the head, the banner with its legend, a class table when there are
 * several sets, and a section for each set with totals, two breakdowns and the drill lists. The
 * figures come from standing_of applied to each question's scores, gathered into arrays indexed by
 * Standing, so the enum and the tables here must keep the same order. Shift-JIS text is converted
 * and escaped on its way in; the set and file names are only escaped.
 */
#include "formats/report.h"

#include "formats/html.h"

#include <algorithm>
#include <string_view>

namespace ktdtool {

namespace {

using Counts = std::array<int, standings>;

// In the order of the bars: progress first.
struct StandingInfo {
    // A class with its own colour rule in the stylesheet of head(); legend, bars and row marks all
    // take their colour from it, so a new name here needs a rule there.
    const char* css;
    const char* name;
    const char* meaning;
};
// Indexed by index_of, so the entries must stand in the order of the enum: Learned, OneMore,
// Missed, Unasked. Swapping two would put the wrong name and colour on correct figures.
constexpr std::array<StandingInfo, standings> standing_info = {{
    {"s-l", "合格", "2回続けて一度で正解"},
    {"s-o", "あと一歩", "前回は一度で正解"},
    {"s-m", "残念", "前回はまちがえた"},
    {"s-u", "未答", "まだ試験に出ていない"},
}};

// Indexed by question type, in the same order as the score files of a set: year entry, ordering,
// one question one answer.
constexpr std::array<const char*, question_types> type_names = {"年号", "並べかえ", "１問１答"};
constexpr std::array<const char*, limits::importances> importance_names = {"基本", "発展"};

// The order of the drill list: the questions missed last time come first.
constexpr std::array<Standing, 3> drill_order = {Standing::Missed, Standing::OneMore, Standing::Unasked};

// Rests on the enum numbering its values from 0 without gaps: Learned is 0 and Unasked is 3, the
// last slot of Counts.
std::size_t index_of(Standing s) { return static_cast<std::size_t>(s); }

// Holds references to the sets and the converter, so both must outlive it. The methods that write
// add to `out_` and rely on being called in page order, since each leaves its own tags closed but
// not those of the page.
class Page {
public:
    Page(const std::vector<ReportSet>& sets, Cp932& cp) : sets_(sets), cp_(cp) {}
    // Call once per object: the finished text is moved out of `out_` at the end.
    std::string render();

private:
    // Converts first and escapes second, so that escaping acts on the very characters that go into
    // the page. The result is ready markup and must not be escaped again.
    std::string text(std::string_view sjis) { return html_escaped(cp_.display(sjis)); }
    std::string player(const ReportSet& s) { return text(s.info.player); }
    std::string era_name(const ReportSet& s, int era);
    std::string region_name(const ReportSet& s, int region);

    void head();
    void legend();
    void summary();
    void section(std::size_t index);
    void totals(const ReportSet& s);
    void breakdown(const ReportSet& s, bool by_era);
    void drill_list(const ReportSet& s, int type);
    void drill_rows(const ReportSet& s, int type, const std::vector<int>& questions);
    void bar(const Counts& c, const char* extra_class = "");

    static Counts count(const ReportSet& s, int type, int era, int region);

    const std::vector<ReportSet>& sets_;
    Cp932& cp_;
    std::string out_;
};

// Tallies one question type by standing. Records and scores are walked side by side up to the
// shorter of the two, so score slots beyond the last record are not counted as unasked questions.
Counts Page::count(const ReportSet& s, int type, int era, int region)
{
    Counts c{};
    const ScoreTable& t = s.scores[static_cast<std::size_t>(type)];
    for (std::size_t q = 0; q < s.data->records.size() && q < t.asked.size(); ++q) {
        const QuestionRecord& r = s.data->records[q];
        // A negative era or region switches that filter off: era -1 with region 4 counts the
        // questions of region 4 in whatever era, and -1 for both counts them all.
        if ((era >= 0 && r.era != era) || (region >= 0 && r.region != region))
            continue;
        ++c[index_of(standing_of(t.asked[q], t.streak[q]))];
    }
    return c;
}

std::string Page::era_name(const ReportSet& s, int era)
{
    // Numbers are 0-based: with five names, 0 to 4 give a name and 5 is printed as the figure
    // itself. The sign is tested before the cast, which would turn -1 into a huge index.
    if (era >= 0 && static_cast<std::size_t>(era) < s.data->eras.size())
        return text(s.data->eras[static_cast<std::size_t>(era)]);
    return std::to_string(era);
}

std::string Page::region_name(const ReportSet& s, int region)
{
    // Same rule as for eras: a number outside the list is shown as a figure, so the row still
    // tells what the record holds.
    if (region >= 0 && static_cast<std::size_t>(region) < s.data->regions.size())
        return text(s.data->regions[static_cast<std::size_t>(region)]);
    return std::to_string(region);
}

void Page::head()
{
    std::string title = "成績レポート";
    // player() returns escaped text, so the title can go between its tags as it stands.
    if (sets_.size() == 1)
        title += " — " + player(sets_[0]);
    out_ += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>" + title + "</title>\n<style>\n";
    // The styles are written into the page, so the report needs no second file. Class names here
    // are tied to the strings the other methods write; rename them together.
    out_ += R"css(
:root { --ink: #1e2230; --soft: #5d6272; --line: #d9dbe6; --head: #335588; --tint: #eef0f8; }
* { box-sizing: border-box; }
body { margin: 0; background: #fafafa; color: var(--ink); line-height: 1.5;
  font-family: "Noto Sans CJK JP", "Hiragino Kaku Gothic ProN", "Yu Gothic", Meiryo, "Droid Sans Fallback", sans-serif; }
main { max-width: 960px; margin: 0 auto; padding: 0 20px 40px; }
header.page { background: var(--head); color: #fff; padding: 18px 20px 14px; margin-bottom: 20px; }
header.page .inner { max-width: 920px; margin: 0 auto; }
header.page h1 { margin: 0; font-size: 22px; font-weight: 700; letter-spacing: .04em; }
header.page p { margin: 2px 0 10px; font-size: 13px; opacity: .85; }
.legend { display: flex; flex-wrap: wrap; gap: 6px 18px; margin: 0; padding: 0; list-style: none; font-size: 13px; }
.legend li { display: flex; align-items: center; gap: 6px; }
.legend small { opacity: .8; }
.sw { display: inline-block; width: 14px; height: 14px; border-radius: 3px; border: 1px solid #fff; }
.s-l { background: #aa3322; }
.s-o { background: #cc7733; }
.s-m { background: #113377; }
.s-u { background: #997799; }
h2 { font-size: 19px; margin: 0 0 2px; overflow-wrap: anywhere; }
h2 .set { font-size: 13px; font-weight: 400; color: var(--soft); margin-left: 10px; }
h3 { font-size: 15px; margin: 22px 0 8px; padding-bottom: 3px; border-bottom: 2px solid var(--line); }
.meta { margin: 0 0 12px; font-size: 13px; color: var(--soft); }
section.player, section.class { background: #fff; border: 1px solid var(--line); border-radius: 8px;
  padding: 18px 20px 20px; margin-bottom: 24px; }
table { border-collapse: collapse; width: 100%; font-size: 13px; }
th { text-align: left; font-weight: 600; color: var(--soft); white-space: nowrap; }
th, td { padding: 3px 8px; }
thead th { border-bottom: 1px solid var(--line); }
tbody tr:nth-child(even) { background: #f7f8fb; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.bar { display: flex; height: 16px; border-radius: 3px; overflow: hidden; background: var(--tint); min-width: 60px; }
.bar span { display: block; min-width: 0; overflow: hidden; color: #fff; font-size: 11px; line-height: 16px;
  text-align: center; white-space: nowrap; text-overflow: clip; }
.bar.big { height: 22px; }
.bar.big span { line-height: 22px; font-size: 12px; }
.bar.thin { height: 8px; min-width: 40px; }
table.totals td.label { width: 90px; font-weight: 600; }
table.totals td.figs { width: 320px; white-space: nowrap; font-size: 12px; color: var(--soft); }
.figs b { display: inline-block; width: 9px; height: 9px; border-radius: 2px; margin: 0 3px 0 8px; }
table.breakdown { table-layout: fixed; }
table.breakdown col.name { width: 104px; }
table.breakdown col.num { width: 64px; }
table.breakdown td.name { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
table.breakdown th.type { text-align: center; }
details.drill { margin: 8px 0; border: 1px solid var(--line); border-radius: 6px; padding: 6px 10px; }
details.drill > summary { cursor: pointer; font-weight: 600; font-size: 14px; }
details.drill > summary .figs { font-weight: 400; }
details.unasked { margin: 8px 0 2px; }
details.unasked > summary { cursor: pointer; font-size: 13px; color: var(--soft); }
table.drill { margin-top: 6px; }
table.drill td.state { width: 80px; white-space: nowrap; }
table.drill td.state b { display: inline-block; width: 9px; height: 9px; border-radius: 2px; margin-right: 5px; }
table.drill td.q { width: 48px; color: var(--soft); }
table.drill td.year { width: 56px; }
table.drill td.era, table.drill td.imp { width: 52px; white-space: nowrap; }
table.drill td.region { width: 86px; white-space: nowrap; }
p.none { margin: 6px 0; font-size: 13px; color: var(--soft); }
table.summary th.group { text-align: center; border-bottom: 1px solid var(--line); }
table.summary th.num, table.summary td.num { text-align: center; padding: 3px 4px; }
table.summary td.minibar { width: 76px; }
table.summary .sw { border: none; vertical-align: -2px; }
table.summary td.gap, table.summary th.gap { border-left: 1px solid var(--line); }
table.summary a { color: var(--head); text-decoration: none; font-weight: 600; }
table.summary td:first-child { max-width: 200px; overflow-wrap: anywhere; }
table.summary tfoot td { border-top: 2px solid var(--line); font-weight: 600; }
@media print { body { background: #fff; } section.player { break-inside: auto; border: none; }
  .sw, .bar span, .figs b, td.state b { -webkit-print-color-adjust: exact; print-color-adjust: exact; } }
)css";
    out_ += "</style>\n</head>\n<body>\n";
}

void Page::legend()
{
    out_ += "<ul class=\"legend\">";
    for (const StandingInfo& s : standing_info)
        out_ += std::string("<li><span class=\"sw ") + s.css + "\"></span>" + s.name + " <small>" + s.meaning +
                "</small></li>";
    out_ += "</ul>\n";
}

// Draws the four counts as one strip. `data-counts` lists them in Standing order with blanks
// between, as in "120 30 15 135", and the tooltip gives the same figures with their names. A group
// without questions gives an empty strip.
void Page::bar(const Counts& c, const char* extra_class)
{
    std::string figures, tip;
    for (std::size_t k = 0; k < standings; ++k) {
        figures += (k ? " " : "") + std::to_string(c[k]);
        tip += std::string(k ? " · " : "") + standing_info[k].name + " " + std::to_string(c[k]);
    }
    // Compared as a string_view because two char pointers would compare addresses. `extra_class`
    // must not be null, as it is read here and below.
    const bool numbers = std::string_view(extra_class) != "thin";   // too small to read
    out_ += std::string("<div class=\"bar") + (*extra_class ? " " : "") + extra_class + "\" data-counts=\"" +
            figures + "\" title=\"" + tip + "\">";
    // Each part takes a share of the spare width by its count: in a thin bar, which has no labels,
    // 200, 50 and 50 fill two thirds, one sixth and one sixth. Zero counts are left out, since a
    // label "0" would take up room of its own.
    for (std::size_t k = 0; k < standings; ++k)
        if (c[k] > 0)
            out_ += std::string("<span class=\"") + standing_info[k].css + "\" style=\"flex-grow:" +
                    std::to_string(c[k]) + "\">" + (numbers ? std::to_string(c[k]) : "") + "</span>";
    out_ += "</div>";
}

// One row for each set, then a row for the whole class. Each question type fills five columns, a
// small bar and the four standings, so a row has 2 + 3 × 5 = 17 cells, and header, body and footer
// must agree on that.
void Page::summary()
{
    out_ += "<section class=\"class\">\n<h2>クラスのまとめ <span class=\"set\">" + std::to_string(sets_.size()) +
            "人</span></h2>\n<table class=\"summary\">\n<thead>\n<tr><th rowspan=\"2\">名前</th>"
            "<th rowspan=\"2\">記録</th>";
    // The span of 5 is the bar column plus one for each standing, and has to follow if `standings`
    // changes.
    for (const char* t : type_names)
        out_ += std::string("<th class=\"group gap\" colspan=\"5\">") + t + "</th>";
    out_ += "</tr>\n<tr>";
    for (std::size_t t = 0; t < question_types; ++t) {
        // An empty heading for the bar column keeps the four colour marks above their own figures.
        out_ += "<th class=\"gap\"></th>";
        for (std::size_t k = 0; k < standings; ++k)
            out_ += std::string("<th class=\"num\" title=\"") +
                    standing_info[k].name + "\"><span class=\"sw " + standing_info[k].css + "\"></span></th>";
    }
    out_ += "</tr>\n</thead>\n<tbody>\n";
    for (std::size_t i = 0; i < sets_.size(); ++i) {
        const ReportSet& s = sets_[i];
        // The link target must match the id that section() writes; both use the 0-based index plus
        // one, so the first set is set-1.
        out_ += "<tr data-set=\"" + html_escaped(s.info_file) + "\"><td><a href=\"#set-" + std::to_string(i + 1) +
                "\">" + player(s) + "</a></td><td>" + html_escaped(s.set_name) + "</td>";
        for (int t = 0; t < question_types; ++t) {
            const Counts c = count(s, t, -1, -1);
            out_ += "<td class=\"gap minibar\">";
            bar(c, "thin");
            out_ += "</td>";
            for (std::size_t k = 0; k < standings; ++k)
                out_ += "<td class=\"num\">" + std::to_string(c[k]) + "</td>";
        }
        out_ += "</tr>\n";
    }
    out_ += "</tbody>\n<tfoot>\n<tr class=\"total\"><td>クラス全体</td><td></td>";
    for (int t = 0; t < question_types; ++t) {
        // Adds up the sets slot by slot, each counted over its own question data. Two players with
        // 300 questions each give a total of 600, so the footer counts answers still to learn per
        // player, not distinct questions.
        Counts c{};
        for (const ReportSet& s : sets_) {
            const Counts one = count(s, t, -1, -1);
            for (std::size_t k = 0; k < standings; ++k)
                c[k] += one[k];
        }
        out_ += "<td class=\"gap minibar\">";
        bar(c, "thin");
        out_ += "</td>";
        for (std::size_t k = 0; k < standings; ++k)
            out_ += "<td class=\"num\">" + std::to_string(c[k]) + "</td>";
    }
    out_ += "</tr>\n</tfoot>\n</table>\n</section>\n";
}

// The whole set without filters, one row per question type. `data-type` is the 0-based type, the
// same number drill_list() writes.
void Page::totals(const ReportSet& s)
{
    out_ += "<h3>問題の型ごとの成績</h3>\n<table class=\"totals\">\n<tbody>\n";
    for (int t = 0; t < question_types; ++t) {
        const Counts c = count(s, t, -1, -1);
        out_ += std::string("<tr data-type=\"") + std::to_string(t) + "\"><td class=\"label\">" +
                type_names[static_cast<std::size_t>(t)] + "</td><td>";
        bar(c, "big");
        out_ += "</td><td class=\"figs\">";
        // All four figures are spelled out beside the bar, because the bar drops zero counts and
        // clips a label that does not fit its part.
        for (std::size_t k = 0; k < standings; ++k)
            out_ += std::string("<b class=\"") + standing_info[k].css + "\"></b>" + standing_info[k].name + " " +
                    std::to_string(c[k]);
        out_ += "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n";
}

// Builds the era table or the region table; the two differ only in headings, names and the filter
// passed to count(). The column list has a name, a number and three bars, so it depends on there
// being three question types.
void Page::breakdown(const ReportSet& s, bool by_era)
{
    const int groups = static_cast<int>(by_era ? s.data->eras.size() : s.data->regions.size());
    out_ += std::string("<h3>") + (by_era ? "時代別" : "地域別") + "</h3>\n<table class=\"breakdown\" data-by=\"" +
            (by_era ? "era" : "region") +
            "\">\n<colgroup><col class=\"name\"><col class=\"num\"><col><col><col></colgroup>\n<thead><tr><th>" + (by_era ? "時代" : "地域") +
            "</th><th class=\"num\">問題数</th>";
    for (const char* t : type_names)
        out_ += std::string("<th class=\"type\">") + t + "</th>";
    out_ += "</tr></thead>\n<tbody>\n";
    for (int g = 0; g < groups; ++g) {
        // Exactly one filter is on. For group 3 by era the pair is (3, -1), by region it is (-1,
        // 3).
        const int era = by_era ? g : -1, region = by_era ? -1 : g;
        // Every question has exactly one standing in each type, so the four counts of any type add
        // up to the size of the group; type 0 serves here. Counts of 10, 4, 6 and 20 mean 40
        // questions.
        const Counts first = count(s, 0, era, region);
        int questions = 0;
        for (const int n : first)
            questions += n;
        // Names no question uses get no row. Groups run over the listed names only, so a record
        // whose number lies outside the list appears in the totals but not here.
        if (questions == 0)
            continue;
        out_ += "<tr data-group=\"" + std::to_string(g) + "\"><td class=\"name\">" +
                (by_era ? era_name(s, g) : region_name(s, g)) + "</td><td class=\"num\">" + std::to_string(questions) +
                "</td>";
        for (int t = 0; t < question_types; ++t) {
            out_ += "<td class=\"cell\">";
            bar(count(s, t, era, region));
            out_ += "</td>";
        }
        out_ += "</tr>\n";
    }
    out_ += "</tbody>\n</table>\n";
}

// Writes one row for each index given, in the order given. The indexes are 0-based and not
// checked: they must be valid for the records as well as the score table, which drill_list()
// ensures by the limits of its loop.
void Page::drill_rows(const ReportSet& s, int type, const std::vector<int>& questions)
{
    const ScoreTable& t = s.scores[static_cast<std::size_t>(type)];
    out_ += "<table class=\"drill\">\n<thead><tr><th>状態</th><th>No.</th><th>年</th><th>出来事</th><th>時代</th>"
            "<th>地域</th><th>重要度</th></tr></thead>\n<tbody>\n";
    for (const int q : questions) {
        const auto qi = static_cast<std::size_t>(q);
        const QuestionRecord& r = s.data->records[qi];
        const StandingInfo& st = standing_info[index_of(standing_of(t.asked[qi], t.streak[qi]))];
        // Only a known importance may index the names; another value is printed as its number.
        const bool known = r.importance >= 0 && r.importance < limits::importances;
        // The page numbers questions from 1, so index 0 appears as question 1 both in the cell and
        // in `data-q`.
        out_ += std::string("<tr data-q=\"") + std::to_string(q + 1) + "\"><td class=\"state\"><b class=\"" + st.css +
                "\"></b>" + st.name + "</td><td class=\"q\">" + std::to_string(q + 1) + "</td><td class=\"year\">" +
                text(r.year) + "</td><td class=\"event\">" + text(r.event) + "</td><td class=\"era\">" +
                era_name(s, r.era) + "</td><td class=\"region\">" + region_name(s, r.region) + "</td><td class=\"imp\">" +
                (known ? importance_names[static_cast<std::size_t>(r.importance)] : std::to_string(r.importance)) +
                "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n";
}

// Sorts the questions of one type by standing and lists those not yet learned. Learned questions
// are collected too but not shown, since the drill order leaves that standing out.
void Page::drill_list(const ReportSet& s, int type)
{
    const ScoreTable& t = s.scores[static_cast<std::size_t>(type)];
    std::array<std::vector<int>, standings> by_standing;
    // Going through the questions in file order keeps each list in ascending order, so no sorting
    // is needed later.
    for (std::size_t q = 0; q < s.data->records.size() && q < t.asked.size(); ++q)
        by_standing[index_of(standing_of(t.asked[q], t.streak[q]))].push_back(static_cast<int>(q));

    // Missed questions 4 and 9 and a one-more question 2 give 4, 9, 2: the standing decides first,
    // the number second. Unasked ones are kept apart for their own fold.
    std::vector<int> pressing;   // missed, then one more to go
    for (const Standing st : drill_order)
        if (st != Standing::Unasked)
            pressing.insert(pressing.end(), by_standing[index_of(st)].begin(), by_standing[index_of(st)].end());
    const std::vector<int>& unasked = by_standing[index_of(Standing::Unasked)];

    // The fold starts open only when there is something missed or one step short. For a type not
    // yet tried it stays shut, and the figures in its summary line still show how many are
    // unasked.
    out_ += std::string("<details class=\"drill\" data-type=\"") + std::to_string(type) + "\"" +
            (pressing.empty() ? "" : " open") + "><summary>" + type_names[static_cast<std::size_t>(type)] +
            " <span class=\"figs\">";
    for (const Standing st : drill_order) {
        const StandingInfo& info = standing_info[index_of(st)];
        out_ += std::string("<b class=\"") + info.css + "\"></b>" + info.name + " " +
                std::to_string(by_standing[index_of(st)].size());
    }
    out_ += "</span></summary>\n";
    // Three outcomes: nothing left at all, only unasked questions left, or a table. The second
    // needs its own sentence, as the first would claim that everything is learned.
    if (pressing.empty() && unasked.empty())
        out_ += "<p class=\"none\">全問合格です。</p>\n";
    else if (pressing.empty())
        out_ += "<p class=\"none\">残念・あと一歩の問題はありません。</p>\n";
    else
        drill_rows(s, type, pressing);
    // Written inside the outer fold and without `open`, so a long list of unasked questions does
    // not bury the pressing ones.
    if (!unasked.empty()) {
        out_ += "<details class=\"unasked\"><summary>未答の問題 " + std::to_string(unasked.size()) +
                "問</summary>\n";
        drill_rows(s, type, unasked);
        out_ += "</details>\n";
    }
    out_ += "</details>\n";
}

// One player's part of the page. `index` must be below the number of sets; it also makes the id
// that the class table links to.
void Page::section(std::size_t index)
{
    const ReportSet& s = sets_[index];
    // Player, title and data file name come from the Shift-JIS information file and go through
    // text(); the set name and information file name are escaped without conversion.
    out_ += "<section class=\"player\" id=\"set-" + std::to_string(index + 1) + "\" data-set=\"" +
            html_escaped(s.info_file) + "\">\n<h2>" + player(s) + "<span class=\"set\">記録 " +
            html_escaped(s.set_name) + " (" + html_escaped(s.info_file) + ")</span></h2>\n<p class=\"meta\">問題: " +
            text(s.info.title) + " (" + text(s.info.data_file) + ")</p>\n";
    totals(s);
    breakdown(s, true);
    breakdown(s, false);
    out_ += "<h3>まだ合格していない問題</h3>\n";
    for (int t = 0; t < question_types; ++t)
        drill_list(s, t);
    out_ += "</section>\n";
}

// Fixes the order of the page. head() leaves html and body open and the banner's div and main are
// opened here, so their closing tags have to stay in this method.
std::string Page::render()
{
    head();
    out_ += "<header class=\"page\"><div class=\"inner\">\n<h1>トキノワタリ帖 成績レポート</h1>\n<p>";
    if (sets_.size() == 1)
        out_ += player(sets_[0]) + " さんの記録";
    else
        out_ += std::to_string(sets_.size()) + "人の記録";
    out_ += "</p>\n";
    legend();
    out_ += "</div></header>\n<main>\n";
    // With a single set the class table would only repeat the totals of the one section below.
    if (sets_.size() > 1)
        summary();
    for (std::size_t i = 0; i < sets_.size(); ++i)
        section(i);
    out_ += "</main>\n</body>\n</html>\n";
    // `out_` is a member, so a plain return would copy the whole page; the move hands over its
    // buffer and leaves the string in no particular state.
    return std::move(out_);
}

}  // namespace

// The page object lives for this one expression, so its references to `sets` and `cp` cannot
// outlast the arguments, and the returned string owns its text.
std::string render_report(const std::vector<ReportSet>& sets, Cp932& cp) { return Page(sets, cp).render(); }

}  // namespace ktdtool
