// The console, keyboard, mouse, beeper and clock services of the emulated PC-98, and the
// DOS services the program calls (dos/dos.h).
//
// Free functions with the names the program was written against, acting on
// machine::current(). Every input request that finds nothing waiting lets the host wait
// for the next event (nothing spins), and throws machine::QuitRequest once the window was
// closed.
//
//   text screen  textmode(1): 80 x 20, textmode(0): 80 x 25; gotoxy/clrscr/window/
//                textcolor/cputs with 1-based cells relative to the text window; a
//                position outside the window leaves the cursor where it was; cputs wraps
//                at the window's right edge and never splits a double-byte character.
//   con_out()    the program's standard output: unbuffered, reaches the text screen;
//                ESC [ ... m (30-37 foreground, 40-47 background, 5 blink, 0 or empty =
//                normal), BEL sounds the bell, CR, LF.
//   con_in()     the program's standard input: a line editor on the text screen (echo at
//                the cursor, BS deletes a character, RETURN ends the line).
//   pc98key      0 wait and read, 1 the waiting key word without removing it (0 when
//                none), 5 read without waiting (0 when none); key word = code << 8 | char.
//   getcbrk/setcbrk  the Ctrl-Break checking state.
//   pc98mouse    0 reset (non-zero when a mouse is present), 3 read buttons (0 released,
//                -1 pressed) and position, 4 set the position, 17 limit the range to
//                0..x, 0..y; a position outside the range is held at its nearest end.
//   sound/nosound/delay  the beeper, Hz and milliseconds.
//   pc_time      seconds of the machine's clock; pc_srand/pc_rand the machine's generator
//                (next = next * 1103515245 + 12345; rand = (next / 65536) mod 32768).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "machine/console_io.h"

// ---- text screen --------------------------------------------------------------------
void textmode(int mode);
void gotoxy(int x, int y);
int wherex();
int wherey();
void clrscr();
void window(int left, int top, int right, int bottom);
void textcolor(int colour);          // 0-7 foreground colours as in ESC [ 30+c m
void cputs(const char* s);

machine::ConsoleOut& con_out();
machine::ConsoleIn& con_in();

// ---- keyboard -----------------------------------------------------------------------
unsigned pc98key(int function);
int getcbrk();
int setcbrk(int value);

// ---- mouse --------------------------------------------------------------------------
int pc98mouse(int function);                                   // 0
void pc98mouse(int function, int x, int y);                    // 4, 17
void pc98mouse(int function, int& b1, int& b2, int& x, int& y); // 3

// ---- beeper and clock ---------------------------------------------------------------
void sound(unsigned hz);
void nosound();
void delay(unsigned ms);
long pc_time();
void pc_srand(unsigned seed);
int pc_rand();
