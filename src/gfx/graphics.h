// The BGI-style graphics library over the emulated PC-98's graphics plane.
//
// 640 x 400 pixels, 16 palette colours, two pages. Free functions with the classic names,
// acting on machine::current(). What the program relies on:
//   - bar and rectangle corners are inclusive, line end points are inclusive;
//   - arc/ellipse angles are degrees counter-clockwise from +x (y grows downwards);
//   - floodfill is 4-connected and bounded by the border colour;
//   - getimage/putimage copy a block unchanged (COPY_PUT);
//   - fill style 1 is solid, 9 (INTERLEAVE_FILL) the 8 x 4 dot pattern of rows
//     0xCC, 0xCC, 0x33, 0x33 (set bits in the fill colour, clear bits left untouched);
//   - line thickness 1 or 3 (a 3-pixel pen centred on the path);
//   - outtext draws only glyph pixels, the text's top-left corner at the current position;
//     the default font draws Shift-JIS (8 x 16 per byte, size 2 doubles), the script font
//     (SCRIPT_FONT) is a stroked font, about 30 pixels high at size 4.
#pragma once

namespace machine { class Machine; }

// Driver and font handles "linked into the program".
extern int PC98_driver_far[];
extern int script_font_far[];

enum graphics_errors { grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3,
                       grInvalidDriver = -4, grNoLoadMem = -5, grFontNotFound = -8 };
enum graphics_drivers { DETECT = 0 };
enum fill_patterns { EMPTY_FILL = 0, SOLID_FILL = 1, INTERLEAVE_FILL = 9 };
enum line_styles { SOLID_LINE = 0 };
enum line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum font_names { DEFAULT_FONT = 0, SCRIPT_FONT = 7 };
enum text_directions { HORIZ_DIR = 0 };
enum putimage_ops { COPY_PUT = 0 };

struct palettetype {
    unsigned char size;
    signed char colors[16];
};

int registerfarbgidriver(void* driver);   // >= 0 on success
int registerbgifont(void* font);
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();                        // grOk, or the error of the last operation; resets
void closegraph();

int getmaxx();
int getmaxy();
void setvisualpage(int page);
void setactivepage(int page);

void getpalette(palettetype* palette);
void setrgbpalette(int colornum, int red, int green, int blue);   // levels 0-15
void setbkcolor(int color);
int getbkcolor();
void cleardevice();

void setcolor(int color);
int getcolor();
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void setfillstyle(int pattern, int color);

void putpixel(int x, int y, int color);
unsigned getpixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void arc(int x, int y, int stangle, int endangle, int radius);
void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius);
void floodfill(int x, int y, int border);

unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

void settextstyle(int font, int direction, int charsize);
void moveto(int x, int y);
int getx();
int gety();
void outtext(const char* textstring);
int textwidth(const char* textstring);
int textheight(const char* textstring);
