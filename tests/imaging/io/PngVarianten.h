/*
 * Writes an 8-bit PNG with a tRNS chunk from a 24-bit bitmap, in one of three colour types, for
 * tests that need transparent PNGs. Every pixel is first turned into a row vector, and only then
 * is the file opened, so refusing a 257th palette colour leaves no file behind. The libpng write
 * then runs in a fixed order: header, palette and tRNS, rows, end. A setjmp handler frees the
 * structs and closes the file if libpng reports an error.
 */
#pragma once
// PNGs with a transparency table (tRNS), written through libpng from a 24-bit image: palette
// (the image's colours, at most 256; the first colour transparent), grey (the green channel;
// the grey of the first pixel transparent) or RGB (the colour of the first pixel transparent).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

namespace png_varianten {

enum class Art { Palette, Grau, Rgb };

inline const char* name(Art a) {
    return a == Art::Palette ? "palette" : a == Art::Grau ? "grey" : "rgb";
}

// Returns false for a bitmap that is not ie24RGB, a 257th distinct colour in palette mode, a file
// that cannot be opened or an error inside libpng; true only when fclose also succeeds.
inline bool mitTransparenz(const std::filesystem::path& p, Art art, const TIEBitmap& bild) {
    if (bild.PixelFormat() != ie24RGB) return false;
    const int w = bild.Width(), h = bild.Height();
    auto farbe = [&](int x, int y) {  // R, G, B of a pixel (the bitmap holds B, G, R)
        const uint8_t* q = bild.ScanLine(y) + 3 * x;
        return png_color{q[2], q[1], q[0]};
    };
    std::vector<png_color> palette;
    std::vector<std::vector<uint8_t>> zeilen(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const png_color c = farbe(x, y);
            auto& z = zeilen[static_cast<size_t>(y)];
            if (art == Art::Grau) {
                z.push_back(c.green);
            } else if (art == Art::Rgb) {
                z.insert(z.end(), {c.red, c.green, c.blue});
            } else {
                auto gleich = [&](const png_color& e) {
                    return e.red == c.red && e.green == c.green && e.blue == c.blue;
                };
                // Colours get their indices in the order they are met, so pixel (0, 0) always gets
                // index 0, the one entry the one-element alpha table below makes transparent; the
                // linear search costs up to 256 comparisons a pixel.
                auto it = std::find_if(palette.begin(), palette.end(), gleich);
                if (it == palette.end()) {
                    if (palette.size() == 256) return false;
                    palette.push_back(c);
                    it = palette.end() - 1;
                }
                z.push_back(static_cast<uint8_t>(it - palette.begin()));
            }
        }
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, after which both structs must be freed and the
    // file closed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    const int typ = art == Art::Palette ? PNG_COLOR_TYPE_PALETTE
                    : art == Art::Grau  ? PNG_COLOR_TYPE_GRAY
                                        : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, typ,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_byte alpha[1] = {0};
    png_color_16 transparent{};
    const png_color erste = farbe(0, 0);
    transparent.red = erste.red;
    // Grey rows hold the green channel, so the grey key is the first pixel's green and matches
    // exactly the pixels whose green equals it.
    transparent.green = transparent.gray = erste.green;
    transparent.blue = erste.blue;
    if (art == Art::Palette) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_set_tRNS(png, info, alpha, 1, nullptr);
    } else {
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    png_write_info(png, info);
    for (auto& z : zeilen) png_write_row(png, z.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace png_varianten
