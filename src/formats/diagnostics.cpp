/*
 * Collects messages within bounded memory and prints them in line order. Messages enter through
 * add, which lets the list grow to twice `kept` and then drops those with the highest lines.
 * unlisted_ counts the dropped ones, while errors_ and warnings_ count these too. print sorts
 * pointers and leaves the stored order alone.
 */
#include "formats/diagnostics.h"

#include <algorithm>

namespace ktdtool {

namespace {

bool by_line(const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; }

}  // namespace

void Diagnostics::add(Diagnostic d)
{
    items_.push_back(std::move(d));
    // Waiting for twice `kept` means one sort for every thousand messages added.
    if (items_.size() < 2 * kept)
        return;
    // Stable, so messages for one line stay in the order they came.
    std::stable_sort(items_.begin(), items_.end(), by_line);
    unlisted_ += static_cast<int>(items_.size() - kept);
    items_.resize(kept);
}

void Diagnostics::error(int line, std::string message)
{
    add({line, Severity::Error, std::move(message)});
    ++errors_;
}

void Diagnostics::warning(int line, std::string message)
{
    add({line, Severity::Warning, std::move(message)});
    ++warnings_;
}

void Diagnostics::append(const Diagnostics& other)
{
    for (const Diagnostic& d : other.items_)
        add(d);
    // add counts only what is dropped here, so what `other` had dropped before is added on top.
    unlisted_ += other.unlisted_;
    errors_ += other.errors_;
    warnings_ += other.warnings_;
}

void Diagnostics::print(std::string& out, const std::string& file, std::size_t limit) const
{
    print(out, file, limit, [](int line) { return ':' + std::to_string(line); });
}

void Diagnostics::print(std::string& out, const std::string& file, std::size_t limit,
                        const std::function<std::string(int)>& place) const
{
    std::vector<const Diagnostic*> sorted;
    sorted.reserve(items_.size());
    for (const auto& d : items_)
        sorted.push_back(&d);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Diagnostic* a, const Diagnostic* b) { return by_line(*a, *b); });

    std::size_t shown = 0;
    for (const Diagnostic* d : sorted) {
        if (shown == limit)
            break;
        out += file;
        if (d->line > 0)
            out += place(d->line);
        out += ": ";
        if (d->severity == Severity::Warning)
            out += "warning: ";
        out += d->message;
        out += '\n';
        ++shown;
    }
    // After 2000 messages with a limit of 200, 800 are kept but not shown and 1000 were dropped:
    // 1800.
    const int more = static_cast<int>(sorted.size() - shown) + unlisted_;
    if (more > 0)
        out += file + ": " + count_of(more, "more problem", "more problems") + " not listed; fix the ones above first\n";
}

std::string count_of(int n, const char* singular, const char* plural)
{
    return std::to_string(n) + ' ' + (n == 1 ? singular : plural);
}

}  // namespace ktdtool
