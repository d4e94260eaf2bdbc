#include "app/entry.h"

#include "app/check_screen.h"

// Until the program itself is in place, the entry routine shows the check screen.
int run_program() { return run_check_screen(); }
