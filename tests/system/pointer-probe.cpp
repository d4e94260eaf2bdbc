// pointer-probe: looks at the X display's pointer for tests/system/window-check.
//   pointer-probe shown     exit 0 when the pointer as drawn now has a visible pixel, 1 when
//                           it is blank (hidden by the window under it)
//   pointer-probe free      exit 0 when this client can grab the pointer, 1 when another
//                           client holds a grab
//   pointer-probe unfocus   gives the keyboard focus to the root window
// Exit 2: no display, or no XFixes to read the pointer with.
//   c++ -o pointer-probe tests/system/pointer-probe.cpp -lX11 -lXfixes
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstring>

namespace {

int shown(Display* d)
{
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(d, &event_base, &error_base))
        return 2;
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (!image)
        return 2;
    bool visible = false;
    for (int i = 0; i < image->width * image->height; ++i)
        visible = visible || (image->pixels[i] >> 24) != 0;   // ARGB: any alpha
    XFree(image);
    std::puts(visible ? "shown" : "hidden");
    return visible ? 0 : 1;
}

int free_to_grab(Display* d)
{
    const int r = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                               GrabModeAsync, None, None, CurrentTime);
    if (r == GrabSuccess)
        XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    std::puts(r == GrabSuccess ? "free" : "grabbed");
    return r == GrabSuccess ? 0 : 1;
}

int unfocus(Display* d)
{
    XSetInputFocus(d, DefaultRootWindow(d), RevertToParent, CurrentTime);
    XSync(d, False);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: pointer-probe shown|free|unfocus\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("pointer-probe: cannot open the display\n", stderr);
        return 2;
    }
    int status = 2;
    if (std::strcmp(argv[1], "shown") == 0)
        status = shown(d);
    else if (std::strcmp(argv[1], "free") == 0)
        status = free_to_grab(d);
    else if (std::strcmp(argv[1], "unfocus") == 0)
        status = unfocus(d);
    XCloseDisplay(d);
    return status;
}
