// The smallest Emscripten page the web page's start-up is measured against: one 640 x 400
// frame of palette colours, made in WebAssembly memory and put on the page's canvas once.
// The page around it (scripts/bench writes it) only holds the canvas and this module.
#include <emscripten.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 400;

// Puts the RGBA pixels at `pixels` on <canvas id="screen"> and notes the moment.
EM_JS(void, put_frame, (const std::uint8_t* pixels, int w, int h), {
    const canvas = document.getElementById("screen");
    const context = canvas.getContext("2d");
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
    context.putImageData(image, 0, 0);
    window.ktd.frames = (window.ktd.frames || 0) + 1;
    window.ktd.waiting = true;
    if (window.ktd.markReady) window.ktd.markReady();
});

}  // namespace

int main() {
    // Eight vertical bars of the PC-98's digital colours, like a plain first screen.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int colour = x * 8 / width;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = (colour & 2) ? 255 : 0;
            p[1] = (colour & 4) ? 255 : 0;
            p[2] = (colour & 1) ? 255 : 0;
            p[3] = 255;
        }
    }
    put_frame(rgba.data(), width, height);
    return 0;
}
