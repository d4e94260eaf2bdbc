/*
 * Converts between packed 32-bit pixels and PNG files through libpng. Both directions follow the
 * same order: open the file, create the libpng structures, set the jump target for errors, then
 * transfer the rows. Each failure is reported as false, after the structures created so far are
 * destroyed; the file closes itself through its owner.
 */
#include "host/headless/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace host {
namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

// px must hold w * h pixels, row after row from the top, without padding.
bool write_png(const std::string& path, const std::uint32_t* px, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by longjmp; nothing with a destructor is created after it.
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    // setjmp returns 0 when the target is set; a libpng error in the calls below comes back here
    // with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* src = px + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // 0x00FF8040 becomes the bytes FF, 80, 40; the casts drop the higher bits, so the top
            // byte has no effect.
            row[3 * x] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing brings out errors of data still buffered, such as a full disk, which the closer
    // would discard.
    return std::fflush(f.get()) == 0;
}

bool read_png(const std::string& path, std::vector<std::uint32_t>& px, int& w, int& h) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    png_byte sig[8];
    // Checked before any libpng structure exists, so there is nothing to destroy on this exit.
    if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Filled after the jump target, so a libpng error skips no destructor.
    std::vector<png_byte> pixels;
    std::vector<png_bytep> ptrs;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f.get());
    // The signature has already been read from the file, and libpng must be told not to expect it
    // again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // The conversions must be requested before png_read_update_info, so that the channel count and
    // row size queried afterwards describe the converted rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The buffer layout below relies on three channels. The limit on each side bounds it to 16384
    // * 16384 * 3 bytes, 768 MiB.
    if (png_get_channels(png, info) != 3 || width == 0 || height == 0 || width > 16384 ||
        height > 16384) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    pixels.resize(static_cast<std::size_t>(width) * height * 3);
    ptrs.resize(height);
    // All rows lie in one buffer without gaps, which lets the loop after decoding address pixel i
    // at 3 * i.
    for (png_uint_32 y = 0; y < height; ++y)
        ptrs[y] = &pixels[static_cast<std::size_t>(y) * width * 3];
    png_read_image(png, ptrs.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const png_byte* p = &pixels[3 * i];
        out[i] = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    // The caller's variables change only here, so a failed read leaves them as they were.
    px = std::move(out);
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

} // namespace host
