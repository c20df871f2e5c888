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
#include "support/BitmapVergleich.h"
#include "support/TestBilder.h"

namespace mess_test {

using brivel_test::Kanaele;
using brivel_test::Setze;
using brivel_test::Wert;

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
    return brivel_test::BitmapsGleich(a, b);
}

inline void ErwarteRecord(const TMittelMinMax& r, int mittel, int min, int max,
                          const std::string& was) {
    EXPECT_EQ(r.Mittel, mittel) << was;
    EXPECT_EQ(r.Min, min) << was;
    EXPECT_EQ(r.Max, max) << was;
}

}  // namespace mess_test
