// DOS on the host's files, for the program (through input/pc98.h) and the tools alike.
//
//   findfirst/findnext  ordinary files of the working folder matching a wildcard, in
//                directory order, without regard to case.
//   dos_resolve  the name under which the program's files are opened and replaced:
//                names match without regard to case, as DOS matched them, so a disk's
//                RECABC.REC is found as recabc.rec.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---- directory search ---------------------------------------------------------------
struct ffblk {
    std::string ff_name;
    // iteration state
    std::uint32_t ff_index = 0;
    std::string ff_pattern;
};
int findfirst(const char* pattern, ffblk* blk);   // 0 when a file was found
int findnext(ffblk* blk);

// ---- DOS file names -----------------------------------------------------------------
// DOS compares names with single-byte letters folded to one case; the second byte of a
// double-byte character is part of that character and is never folded.
std::string dos_fold(std::string_view name);

// A name read from a file that names a file of the data folder: a bare DOS name, with no
// folder part (no '/' or '\\'), not "." or "..", no control character, not empty.
bool dos_bare_name(std::string_view name);

// The entry DOS would open for `name`: `name` itself when it exists, else the first entry
// of its folder, in directory order, whose name matches it without regard to case, else
// `name` unchanged, so that a new file is created under the name as the program wrote it.
// Every file the program names is opened and saved under this name.
std::string dos_resolve(const char* name);

// Whether anything (a file, a folder, a link) answers to `name` without regard to case.
bool dos_exists(const char* name);
