// The reference for scripts/bench: the least an SDL2 program must do to show a 640 x 400
// picture the way ktd does. It opens a window of 640 x 400 times --scale (default 2, as
// ktd), draws one frame through the window surface (no renderer), presents it, and then
// sleeps in SDL_WaitEvent until the window is closed; an exposed window is drawn again.
// With KTD_FIRST_FRAME_FD=N it writes "first-frame NS" (CLOCK_MONOTONIC) to descriptor N
// after the first present, as ktd does.
#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void draw(SDL_Window* w, int scale) {
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (!s) return;
    // Sixteen colour bands, each picture pixel a scale x scale block, written straight into
    // the surface as ktd does.
    auto colour = [&](int x, int y) {
        const int band = (x / 40 + y / 25) % 16;
        return SDL_MapRGB(s->format, static_cast<Uint8>(17 * band),
                          static_cast<Uint8>(255 - 17 * band), static_cast<Uint8>((x ^ y) & 0xFF));
    };
    if (s->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(s)) {
        for (int y = 0; y < 400 * scale && y < s->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < 640 * scale && x < s->w; ++x) row[x] = colour(x / scale, y / scale);
        }
    } else {
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                SDL_Rect r{x * scale, y * scale, scale, scale};
                SDL_FillRect(s, &r, colour(x, y));
            }
    }
    SDL_UpdateWindowSurface(w);
}

void report_first_frame() {
    const char* v = std::getenv("KTD_FIRST_FRAME_FD");
    if (!v) return;
    const int fd = std::atoi(v);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[48];
    const int n = std::snprintf(line, sizeof line, "first-frame %lld\n",
                                static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    if (n > 0 && ::write(fd, line, static_cast<std::size_t>(n)) < 0) std::perror("reference");
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    int scale = 2;
    if (argc == 3 && std::strcmp(argv[1], "--scale") == 0) scale = std::atoi(argv[2]);
    if (scale < 1 || scale > 16) scale = 2;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "reference: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* w = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     640 * scale, 400 * scale, 0);
    if (!w) {
        std::fprintf(stderr, "reference: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    draw(w, scale);
    report_first_frame();
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
        if (e.type == SDL_QUIT) break;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) draw(w, scale);
    }
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
