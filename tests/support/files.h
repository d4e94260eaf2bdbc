// Small file helpers shared by the tests: whole-file reads and writes, and a fresh folder
// of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace ktdtest {

inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spit(const std::filesystem::path& p, std::string_view s)
{
    std::ofstream(p, std::ios::binary) << s;
}

// A new empty folder named after `name` under the test's temporary folder, unique to the
// call so that suites running at once never share one.
inline std::filesystem::path fresh_dir(const std::string& name)
{
    std::string tmpl = (std::filesystem::path(testing::TempDir()) / (name + "_XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed for " << tmpl;
    return tmpl;
}

} // namespace ktdtest
