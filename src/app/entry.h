// The program's entry routine, run on the current machine by the executable's main (and
// by tests that drive the whole program in process). Returns the exit status; it may also
// end by machine::ProgramExit or machine::QuitRequest, which the caller turns into one.
#pragma once

int run_program();

// Writes the running program's settings file as it would when its window closes, from
// the settings in force; false when no program runs or its start failed.
bool save_settings_in_force();

// Runs `program` (run_program, or a test's stand-in) with its ProgramExit and QuitRequest
// turned into the exit status, as every front end ends it.
int run_to_end(int (*program)());
int run_program_to_end();
