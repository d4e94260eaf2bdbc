/*
 * Collects messages with their line numbers and prints them sorted, up to a limit. The error and
 * warning counts are kept beside the list and change with it, so callers can test for errors
 * without going through the messages.
 */
#include "diagnostics.h"

#include <algorithm>
#include <ostream>

namespace ktdtool {

void Diagnostics::error(int line, std::string message)
{
    items_.push_back({line, Severity::Error, std::move(message)});
    ++errors_;
}

void Diagnostics::warning(int line, std::string message)
{
    items_.push_back({line, Severity::Warning, std::move(message)});
    ++warnings_;
}

void Diagnostics::append(const Diagnostics& other)
{
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    errors_ += other.errors_;
    warnings_ += other.warnings_;
}

void Diagnostics::print(std::ostream& out, const std::string& file, std::size_t limit) const
{
    std::vector<const Diagnostic*> sorted;
    sorted.reserve(items_.size());
    for (const auto& d : items_)
        sorted.push_back(&d);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Diagnostic* a, const Diagnostic* b) { return a->line < b->line; });

    std::size_t shown = 0;
    for (const Diagnostic* d : sorted) {
        if (shown == limit)
            break;
        out << file;
        if (d->line > 0)
            out << ':' << d->line;
        out << ": " << (d->severity == Severity::Warning ? "warning: " : "") << d->message << '\n';
        ++shown;
    }
    // With 205 messages and a limit of 200, this says "5 more problems".
    if (sorted.size() > shown)
        out << file << ": " << count_of(static_cast<int>(sorted.size() - shown), "more problem", "more problems")
            << " not listed; fix the ones above first\n";
}

std::string count_of(int n, const char* singular, const char* plural)
{
    return std::to_string(n) + ' ' + (n == 1 ? singular : plural);
}

}  // namespace ktdtool
