#pragma once
// Fixtures of the measure tests: flat images with one pixel set, map samples, and maps
// described by the Chebyshev distance to a pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/measure/MittelMinMax.h"

namespace mess_test {

inline int Kanaele(TIEPixelFormat f) { return (f == ie24RGB || f == ie48RGB) ? 3 : 1; }

// Sample c of pixel (x, y) of an integer or float image.
inline double Wert(const TIEBitmap& b, int x, int y, int c = 0) {
    const int i = x * Kanaele(b.PixelFormat()) + c;
    switch (b.PixelFormat()) {
        case ie8g:
        case ie24RGB:
            return b.Row<uint8_t>(y)[i];
        case ie16g:
        case ie48RGB:
            return b.Row<uint16_t>(y)[i];
        case ie32f:
            return b.Row<float>(y)[i];
        default:
            return -1;
    }
}

inline void Setze(TIEBitmap& b, int x, int y, int c, double v) {
    const int i = x * Kanaele(b.PixelFormat()) + c;
    switch (b.PixelFormat()) {
        case ie8g:
        case ie24RGB:
            b.Row<uint8_t>(y)[i] = static_cast<uint8_t>(v);
            break;
        case ie16g:
        case ie48RGB:
            b.Row<uint16_t>(y)[i] = static_cast<uint16_t>(v);
            break;
        case ie32f:
            b.Row<float>(y)[i] = static_cast<float>(v);
            break;
        default:
            break;
    }
}

// w x h image of the format, every sample `grund`, and pixel (x, y) with value v in every
// channel.
inline TIEBitmap Punkt(TIEPixelFormat f, int w, int h, int x, int y, double v, double grund = 0) {
    TIEBitmap b(w, h, f);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            for (int c = 0; c < Kanaele(f); ++c) Setze(b, xx, yy, c, grund);
    for (int c = 0; c < Kanaele(f); ++c) Setze(b, x, y, c, v);
    return b;
}

inline TIEBitmap Flach(TIEPixelFormat f, int w, int h, double v) {
    return Punkt(f, w, h, 0, 0, v, v);
}

inline TIEBitmap Zufall(TIEPixelFormat f, int w, int h, unsigned seed) {
    TIEBitmap b(w, h, f);
    std::mt19937 rng(seed);
    const int top = (f == ie8g || f == ie24RGB) ? 255 : 65535;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < Kanaele(f); ++c)
                Setze(b, x, y, c, static_cast<double>(rng() % static_cast<unsigned>(top + 1)));
    return b;
}

// Expects map(x, y) == want(max(|x - px|, |y - py|)) for every pixel.
inline void ErwarteRinge(const TIEBitmap& map, int px, int py,
                         const std::function<double(int)>& want, const std::string& was) {
    for (int y = 0; y < map.Height(); ++y)
        for (int x = 0; x < map.Width(); ++x) {
            const int d = std::max(std::abs(x - px), std::abs(y - py));
            EXPECT_EQ(Wert(map, x, y), want(d)) << was << " at (" << x << ", " << y << ")";
        }
}

inline bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < a.RowLen(); ++i)
            if (a.ScanLine(y)[i] != b.ScanLine(y)[i]) return false;
    return true;
}

inline void ErwarteRecord(const TMittelMinMax& r, int mittel, int min, int max,
                          const std::string& was) {
    EXPECT_EQ(r.Mittel, mittel) << was;
    EXPECT_EQ(r.Min, min) << was;
    EXPECT_EQ(r.Max, max) << was;
}

}  // namespace mess_test
