// The web page's plain C++ parts: its keys, its zip archives and the records it takes in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "host/common/keys.h"
#include "host/web/records.h"
#include "host/web/web_keys.h"
#include "formats/zip.h"
#include "formats/question_files.h"
#include "support/files.h"
#include "support/process.h"

namespace {

using ktdtest::fresh_dir;
using ktdtest::slurp;
using ktdtest::spit;
namespace fs = std::filesystem;
namespace records = host::records;

// Runs python3 with `args` in `dir`, its output dropped; returns its exit status.
int python3(const fs::path& dir, const std::vector<std::string>& args) {
    // The arguments go to the command as a list, so the scripts passed below need no shell
    // quoting, even with quotes and newlines in them.
    ktdtest::Command c;
    c.argv = {"python3"};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.dir = dir;
    return ktdtest::run(c).status;
}

// The name must be one that find_pc98_key knows, since its result is used without a check.
std::uint16_t key(const char* name) { return host::find_pc98_key(name)->keyword(); }

TEST(WebKeys, BrowserCodesGiveTheWindowsKeys) {
    struct Case {
        const char* code;
        bool shift, ctrl, digits_as_keypad;
        // No value means that the page does not take the key.
        std::optional<std::uint16_t> want;
    };
    const std::optional<std::uint16_t> none;
    // The same code changes meaning with the flag: Digit7 is "7" without digits_as_keypad and KP7
    // with it, and Minus follows the digits. Shift+Q is expected 32 below plain Q, the distance
    // from 'q' to 'Q' in ASCII. "", "F" and "F123" try the edges of reading a function key's
    // number.
    const Case cases[] = {
        {"Numpad7", false, false, false, key("KP7")},
        {"Numpad0", false, false, false, key("KP0")},
        {"NumpadSubtract", false, false, false, key("KPMINUS")},
        {"Digit7", false, false, false, key("7")},
        {"Digit7", false, false, true, key("KP7")},
        {"Digit0", false, false, true, key("KP0")},
        {"Minus", false, false, true, key("KPMINUS")},
        {"End", false, false, false, key("HELP")},
        {"F1", false, false, false, key("HELP")},
        {"Home", false, false, false, key("HOMECLR")},
        {"Enter", false, false, false, key("RETURN")},
        {"NumpadEnter", false, false, false, key("RETURN")},
        {"ArrowLeft", false, false, false, key("LEFT")},
        {"Backspace", false, false, false, key("BS")},
        {"Delete", false, false, false, key("DEL")},
        {"Escape", false, false, false, key("ESC")},
        {"Space", false, false, false, key("SPACE")},
        {"KeyQ", false, false, false, key("Q")},
        {"KeyQ", true, false, false, static_cast<std::uint16_t>(key("Q") - 32)},
        // The browser's own: fullscreen, developer tools, reload, and keys with no place.
        {"F11", false, false, false, none},
        {"F12", false, false, false, none},
        {"KeyR", false, true, false, none},
        {"IntlYen", false, false, false, none},
        {"Unidentified", false, false, false, none},
        {"", false, false, false, none},
        {"F", false, false, false, none},
        {"F123", false, false, false, none},
    };
    for (const Case& c : cases) {
        // A fresh set of modifiers for each case; those not set below keep their defaults.
        host::KeyMods mods;
        mods.shift = c.shift;
        mods.ctrl = c.ctrl;
        EXPECT_EQ(host::web_keyword(c.code, mods, false, c.digits_as_keypad), c.want) << c.code;
    }
    // Meta is passed on its own, outside KeyMods, so it has to be refused even when no modifier is
    // set there.
    EXPECT_EQ(host::web_keyword("KeyC", {}, true, false), none) << "Meta+C copies";
}

std::vector<host::zip::Entry> sample_entries() {
    // The tests below rely on this order: the folder comes first and ktd.sys second. The binary
    // contents start with a zero byte, so their length is given.
    return {{"tokinowatari/", ""}, {"tokinowatari/ktd.sys", "1\r\n0\r\n"}, {"tokinowatari/empty.rec", ""},
            {"tokinowatari/bin.dat", std::string("\0\xff\x81\x40", 4)}};
}

TEST(WebZip, ArchivesReadBackAndUnpackIntoTheirFolder) {
    const std::string a = host::zip::write(sample_entries(), 0x5A21, 0x6000);
    const host::zip::ReadResult r = host::zip::read(a);
    // The lines below index r.entries, so the test must stop here if reading failed.
    ASSERT_EQ(r.status, host::zip::ReadResult::ok);
    ASSERT_EQ(r.entries.size(), 3u);   // the folder entry is left out
    EXPECT_EQ(r.entries[0].name, "tokinowatari/ktd.sys");
    // With the folder gone, index 2 is bin.dat, the fourth entry written. The zero, the high bytes
    // and the length must all survive.
    EXPECT_EQ(r.entries[2].data, std::string("\0\xff\x81\x40", 4));

    // Another zip reader unpacks the same files into the folder.
    const fs::path dir = fresh_dir("web_zip_unpack");
    spit(dir / "a.zip", a);
    // The checks of our own reader have run by now; a missing python3 skips just the second
    // opinion.
    if (python3(dir, {"-m", "zipfile", "-e", "a.zip", "out"}) != 0) GTEST_SKIP() << "python3's zipfile is not available";
    EXPECT_EQ(slurp(dir / "out/tokinowatari/ktd.sys"), "1\r\n0\r\n");
    EXPECT_EQ(slurp(dir / "out/tokinowatari/bin.dat"), std::string("\0\xff\x81\x40", 4));
    // An empty file has no contents to compare, so its presence is checked instead.
    EXPECT_TRUE(fs::is_regular_file(dir / "out/tokinowatari/empty.rec"));
}

TEST(WebZip, DamagedCompressedAndForeignArchivesAreRefused) {
    const std::string good = host::zip::write(sample_entries(), 0, 0);
    std::string flipped = good;
    // The text can be found because write stores contents unpacked. The length stays the same, so
    // the checksum is what gives the change away.
    flipped[flipped.find("1\r\n0")] = '7';   // the contents no longer match their checksum
    EXPECT_EQ(host::zip::read(flipped).status, host::zip::ReadResult::damaged);
    EXPECT_EQ(host::zip::read(flipped).bad_entry, "tokinowatari/ktd.sys");

    std::string bzipped = good;
    const std::size_t central = bzipped.find("PK\x01\x02");
    bzipped[central + 10] = 12;   // the method of the folder entry is skipped, so use the next
    // The search starts past the first signature, or it would find the same record again.
    const std::size_t second = bzipped.find("PK\x01\x02", central + 4);
    bzipped[second + 10] = 12;   // bzip2
    EXPECT_EQ(host::zip::read(bzipped).status, host::zip::ReadResult::compressed);

    std::string far = good;   // an entry said to start just below 4 GiB
    const std::size_t entry = far.find("PK\x01\x02", far.find("PK\x01\x02") + 4);
    // Offset 42 holds the place of the entry's local header, here 0xFFFFFFF0. Adding the 30 bytes
    // of that header in 32 bits would wrap to 0x0E and seem to lie inside the file, so the
    // reader's bounds check must not wrap.
    far.replace(entry + 42, 4, "\xf0\xff\xff\xff");
    EXPECT_EQ(host::zip::read(far).status, host::zip::ReadResult::damaged);

    // Without its last five bytes the end record is no longer whole, and nothing else marks the
    // bytes as a zip.
    EXPECT_EQ(host::zip::read(good.substr(0, good.size() - 5)).status, host::zip::ReadResult::not_zip);
    EXPECT_EQ(host::zip::read("plain text").status, host::zip::ReadResult::not_zip);
    // Here the end record is whole but the directory it points to has been cut out, so the file
    // counts as a zip, though a damaged one.
    EXPECT_EQ(host::zip::read(good.substr(0, 60) + good.substr(good.find("PK\x05\x06"))).status,
              host::zip::ReadResult::damaged);
}

std::string score_file(int asked) {
    std::string s;
    // 300 lines of two numbers, with the whole count on the first: score_file(3) is "3 0" and then
    // 299 times "0 0". The total asked is therefore the argument, which the import plans below are
    // compared by.
    for (int q = 0; q < 300; ++q) s += std::to_string(q == 0 ? asked : 0) + " 0\r\n";
    return s;
}
// Stored as recabc.rec, this ties the three score files it lists to the player Hanako.
const std::string kInfo = "Hanako\r\n22\r\ntitle\r\nkotoden.dat\r\narabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n";

TEST(WebRecords, ArchiveThenImportGivesTheSameFiles) {
    const fs::path from = fresh_dir("web_records_from"), to = fresh_dir("web_records_to");
    spit(from / "recabc.rec", kInfo);
    spit(from / "arabc.rec", score_file(3));
    spit(from / "ktd.sys", "1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n");
    // Begins with a name the program uses, so a match on the start of the name would wrongly
    // collect it.
    spit(from / "kotoden.dat.tmp12-0", "a half-written save");
    spit(from / "notes.txt", "not the program's");
    const std::vector<records::File> files = records::collect(from);
    // Five files were written; the unfinished save and the notes must be left out.
    ASSERT_EQ(files.size(), 3u);

    const records::Outcome r = records::import({{"tokinowatari.zip", records::archive(files, 1766000000)}}, to);
    ASSERT_TRUE(r.ok) << r.message;
    for (const char* n : {"recabc.rec", "arabc.rec", "ktd.sys"}) EXPECT_EQ(slurp(to / n), slurp(from / n)) << n;
    EXPECT_FALSE(fs::exists(to / "notes.txt"));
}

TEST(WebRecords, ADamagedFileIsRefusedByNameAndNothingChanges) {
    const fs::path dir = fresh_dir("web_records_damaged");
    spit(dir / "arabc.rec", score_file(5));
    // A score file damaged in its contents, unlike the shortened one among the cases.
    const std::string damaged = slurp(fs::path(KTD_SOURCE_DIR) / "tests/fixtures/data/score_damaged.rec");
    struct Case {
        records::File bad;
    };
    // score_file(7) has five bytes to a line, so its first 100 bytes hold 20 whole lines of the
    // 300: each line reads well and just the count is wrong.
    const Case cases[] = {
        {{"arabc.rec", damaged}},
        {{"arabc.rec", score_file(7).substr(0, 100)}},      // cut short
        {{"recabc.rec", "Hanako\r\n22\r\n"}},               // an information file without its files
        {{"ktd.sys", "1\r\n0\r\n"}},                         // settings cut short
        {{"kotoden.dat", "not question data\r\n"}},
    };
    for (const Case& c : cases) {
        // The good file goes first, so an import that wrote each file once checked would already
        // have stored brabc.rec when it met the bad one.
        const std::vector<records::File> picked{{"brabc.rec", score_file(1)}, c.bad};
        const records::Outcome r = records::import(picked, dir);
        EXPECT_FALSE(r.ok) << c.bad.name;
        EXPECT_NE(r.message.find(c.bad.name), std::string::npos) << r.message;
        // The page speaks Japanese: besides the file's name, no English word.
        std::string words = r.message;
        // Removes the name wherever it occurs, searching from the start each time until none is
        // left; otherwise its own letters would match the pattern below.
        for (std::size_t at; (at = words.find(c.bad.name)) != std::string::npos;) words.erase(at, c.bad.name.size());
        EXPECT_FALSE(std::regex_search(words, std::regex("[A-Za-z]{3}"))) << r.message;
        EXPECT_EQ(slurp(dir / "arabc.rec"), score_file(5));
        EXPECT_FALSE(fs::exists(dir / "brabc.rec")) << "nothing is stored when one file fails";
    }
    // The same inside an archive.
    const std::string zip = records::archive({{"brabc.rec", score_file(1)}, {"arabc.rec", damaged}}, 0);
    // The message has to name the entry inside, since "records.zip" would not tell the user which
    // file is bad.
    const records::Outcome r = records::import({{"records.zip", zip}}, dir);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("arabc.rec"), std::string::npos) << r.message;
    EXPECT_EQ(slurp(dir / "arabc.rec"), score_file(5));
}

TEST(WebRecords, AnImportedFileReplacesItsNameWhateverTheCase) {
    const fs::path dir = fresh_dir("web_records_case");
    // Stored in capitals and imported in small letters; where the file system tells case apart, a
    // plain write would leave two files.
    spit(dir / "ARABC.REC", score_file(5));
    const records::Outcome r = records::import({{"arabc.rec", score_file(9)}, {"photo.jpg", "x"}}, dir);
    ASSERT_TRUE(r.ok) << r.message;
    // Beside a usable file an unknown name is reported as skipped and the import still succeeds.
    EXPECT_EQ(r.skipped, std::vector<std::string>{"photo.jpg"});
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // One file is left and it keeps the spelling it was stored with. With a single name expected,
    // the order of the directory listing does not matter.
    EXPECT_EQ(names, std::vector<std::string>{"ARABC.REC"});
    EXPECT_EQ(slurp(dir / "ARABC.REC"), score_file(9));
    EXPECT_FALSE(fs::exists(dir / "photo.jpg"));
}

TEST(WebRecords, AQuestionFileIsCheckedBeforeItIsUsed) {
    const fs::path dir = fresh_dir("web_records_questions");
    spit(dir / "kotoden.dat", "the old data");
    // The picked file's own name is used in messages; the last argument is the name it is stored
    // under.
    const records::Outcome bad = records::import_questions({"class.dat", "two\r\nlines\r\n"}, dir, "kotoden.dat");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.message.find("class.dat"), std::string::npos);
    EXPECT_EQ(slurp(dir / "kotoden.dat"), "the old data");

    const std::string good = slurp(fs::path(KTD_BINARY_DIR) / "kotoden.dat");
    // Stops here if the built data is empty, since the imports below would then fail for the wrong
    // reason.
    ASSERT_FALSE(good.empty());
    const records::Outcome ok = records::import_questions({"class.dat", good}, dir, "kotoden.dat");
    EXPECT_TRUE(ok.ok) << ok.message;
    EXPECT_EQ(slurp(dir / "kotoden.dat"), good);

    // A spreadsheet is stored as the data file it encodes to; a fault is told at its cell.
    ktdtool::Cp932 cp;
    ktdtool::Diagnostics diag;
    std::string sheet;
    // The sheet is made from the good data itself, so encoding it again must give back the same
    // bytes.
    ASSERT_TRUE(ktdtool::decode_to_sheet(good, sheet, ',', cp, diag));
    // Puts the old contents back; otherwise the comparison below would pass on what the previous
    // import stored.
    spit(dir / "kotoden.dat", "the old data");
    const records::Outcome from_sheet = records::import_questions({"class.csv", sheet}, dir, "kotoden.dat");
    EXPECT_TRUE(from_sheet.ok) << from_sheet.message;
    EXPECT_EQ(slurp(dir / "kotoden.dat"), good);
    const std::size_t year = sheet.find(",770,");
    ASSERT_NE(year, std::string::npos);
    // replace changes the sheet in place and returns it. 77x is not a number, and both texts are
    // five characters long, so no other cell moves.
    const records::Outcome bad_sheet =
        records::import_questions({"class.csv", sheet.replace(year, 5, ",77x,")}, dir, "kotoden.dat");
    EXPECT_FALSE(bad_sheet.ok);
    // The place is given as the user sees it in a spreadsheet: row 6, column D.
    EXPECT_NE(bad_sheet.message.find("class.csv の 6 行目の D 列"), std::string::npos) << bad_sheet.message;
}

// Every refusal says why, and leaves the folder as it was.
TEST(WebRecords, WhatIsRefusedSaysWhyAndChangesNothing) {
    const fs::path dir = fresh_dir("web_records_bounds");
    spit(dir / "arabc.rec", score_file(5));
    std::vector<host::zip::Entry> many;
    // The <= makes one entry more than allowed. The message below says 1,001, so the bound is
    // 1,000.
    for (std::size_t i = 0; i <= host::zip::kMaxEntries; ++i) many.push_back({"x/ar" + std::to_string(i) + ".rec", "0 0\r\n"});
    const std::string big(host::zip::kMaxEntrySize + 1, '0');
    const std::string good = records::archive({{"arabc.rec", score_file(9)}}, 0);
    std::string damaged = good;
    // One digit changes and the length stays, so the entry still unpacks and fails on its
    // checksum.
    damaged[good.find("9 0\r\n")] = '8';   // the entry's checksum fails
    struct Case {
        const char* what;
        records::File picked;
        // The u8 literals are UTF-8 whatever the compiler's own character set; the search below
        // casts them to char, which std::string holds.
        const char8_t* reason;
    };
    const Case cases[] = {
        {"not a zip", {"records.zip", "plain text, no archive"}, u8"zip ファイルではありません"},
        {"damaged", {"records.zip", damaged}, u8"壊れています"},
        {"too many entries", {"records.zip", host::zip::write(many, 0, 0)}, u8"1,001 個の項目"},
        {"a loose file too large", {"arabc.rec", big}, u8"大きすぎる"},
        {"an entry too large", {"records.zip", records::archive({{"arabc.rec", big}}, 0)}, u8"大きすぎる"},
        {"an unknown name", {"photo.jpg", "x"}, u8"使う名前ではない"},
    };
    for (const Case& c : cases) {
        // Each case is picked alone. photo.jpg, skipped when beside a usable file, is an error
        // when there is nothing else to take.
        const records::Outcome r = records::import({c.picked}, dir);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.message.find(reinterpret_cast<const char*>(c.reason)), std::string::npos)
            << c.what << ": " << r.message;
        EXPECT_TRUE(slurp(dir / "arabc.rec") == score_file(5)) << c.what;
    }
}

// An archive of 66,000 entries (its count in the 64-bit end record) is refused by its
// count, read from a staged file without unpacking it; a long list of left-out names is
// cut short.
TEST(WebRecords, AHugeArchiveIsRefusedByItsCountAndSkippedNamesAreCounted) {
    const fs::path dir = fresh_dir("web_records_huge"), staging = fresh_dir("web_records_huge_in");
    // A plain end record counts entries in 16 bits, up to 65,535, so 66,000 make zipfile write the
    // 64-bit one.
    if (python3(staging, {"-c", "import zipfile\n"
                                "with zipfile.ZipFile('huge.zip', 'w') as z:\n"
                                "    [z.writestr('n%d.txt' % i, '') for i in range(66000)]"}) != 0)
        GTEST_SKIP() << "python3's zipfile is not available";
    const records::Plan huge = records::plan_import_staged(staging, {"huge.zip"}, dir);
    EXPECT_FALSE(huge.ok);
    // The full number shows that the count came from the 64-bit record.
    EXPECT_NE(huge.message.find("66,000"), std::string::npos) << huge.message;

    std::vector<host::zip::Entry> entries{{"x/arabc.rec", score_file(2)}};
    // 901 entries in all stay under the bound of 1,000, so the count does not refuse this archive.
    for (int i = 0; i < 900; ++i) entries.push_back({"x/photo" + std::to_string(i) + ".jpg", "x"});
    const records::Plan p = records::plan_import({{"a.zip", host::zip::write(entries, 0, 0)}}, dir);
    ASSERT_TRUE(p.ok) << p.message;
    EXPECT_NE(p.message.find("photo4.jpg"), std::string::npos);
    EXPECT_EQ(p.message.find("photo5.jpg"), std::string::npos);
    // photo0 to photo4 are listed by name and the rest as a number: 900 - 5 = 895.
    EXPECT_NE(p.message.find("895"), std::string::npos) << p.message;
    // size() counts bytes, and a Japanese character takes three in UTF-8, so the text itself is
    // much shorter than 400 characters.
    EXPECT_LT(p.message.size(), 400u);
}

// An import is described before it writes: each record set it changes, with its player
// and the times asked now and in the archive; an older archive is marked older.
TEST(WebRecords, AnImportThatReplacesFilesAsksAndSaysWhenTheArchiveIsOlder) {
    const fs::path dir = fresh_dir("web_records_older");
    spit(dir / "recabc.rec", kInfo);
    spit(dir / "arabc.rec", score_file(12));
    // A loose file brings no archive time with it, so older has to come from the counts: 4 asked
    // against 12 stored.
    const records::Plan older = records::plan_import({{"arabc.rec", score_file(4)}}, dir);
    ASSERT_TRUE(older.ok) << older.message;
    EXPECT_TRUE(older.older);
    EXPECT_EQ(older.replaced, std::vector<std::string>{"arabc.rec"});
    // An ASSERT, because the next line takes the first element.
    ASSERT_EQ(older.changes.size(), 1u);
    const records::Plan::Change& c = older.changes[0];
    // Just arabc.rec was picked; the set and its player come from the recabc.rec already in the
    // folder.
    EXPECT_EQ(c.set, "recabc.rec");
    EXPECT_EQ(c.player, "Hanako");
    EXPECT_TRUE(c.stored);
    EXPECT_EQ(c.asked_now, 12);
    EXPECT_EQ(c.asked_then, 4);
    EXPECT_EQ(slurp(dir / "arabc.rec"), score_file(12)) << "a plan writes nothing";

    const records::Plan newer = records::plan_import({{"arabc.rec", score_file(20)}}, dir);
    EXPECT_FALSE(newer.older);
    EXPECT_EQ(newer.replaced.size(), 1u);
    // brabc.rec is listed in the information file but not stored yet, so nothing is replaced,
    // though the set still counts as changed.
    const records::Plan added = records::plan_import({{"brabc.rec", score_file(1)}}, dir);
    EXPECT_TRUE(added.replaced.empty()) << "nothing stored changes";
    EXPECT_EQ(added.changes.size(), 1u);
    // older is a warning and does not stop the commit. The plans made since wrote nothing, so this
    // one still fits the folder.
    EXPECT_TRUE(records::commit(older, dir).ok);
    EXPECT_EQ(slurp(dir / "arabc.rec"), score_file(4));
}

} // namespace
