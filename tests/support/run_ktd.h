// Runs the program as a subprocess, as a user would start it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace ktdtest {

// Runs ktd with `args` in `dir`, standard output and error to out.txt and err.txt there;
// returns the exit status (-1 when it did not exit normally).
inline int run_ktd(const std::filesystem::path& dir, const std::vector<std::string>& args)
{
    Command c;
    c.argv = {KTD_PROGRAM};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.dir = dir;
    c.out_file = dir / "out.txt";
    c.err_file = dir / "err.txt";
    const Ran r = run(c);
    return r.exited ? r.status : -1;
}

} // namespace ktdtest
