/*
 * Loads a file's bytes unchanged into a string, and cuts text into lines that each remember which
 * line end closed them.
 */
#include "textfile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ktdtool {

std::vector<TextLine> split_lines(std::string_view data)
{
    std::vector<TextLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        LineEnd end = c == '\n' ? LineEnd::Lf : LineEnd::Cr;
        std::string text(data.substr(start, i - start));
        // The LF of a pair is skipped here, or it would add an empty line: in "a\r\nb", i becomes
        // 2 and start 3.
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
            end = LineEnd::CrLf;
            ++i;
        }
        lines.push_back({std::move(text), end});
        start = i + 1;
    }
    // After a final line end, start equals the size, so no empty line follows.
    if (start < data.size())
        lines.push_back({std::string(data.substr(start)), LineEnd::None});
    return lines;
}

bool read_file(const std::string& path, std::string& data, std::string& error)
{
    // Binary mode stops Windows from turning CR LF into LF.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the file: " + std::strerror(errno);
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot read the file";
        return false;
    }
    return true;
}

}  // namespace ktdtool
