#pragma once
// Small fixtures for the detail-map tests.
#include <cstdint>
#include <initializer_list>

#include "imaging/bitmap/TIEBitmap.h"
#include "support/BitmapVergleich.h"
#include "support/TestBilder.h"

namespace detailtest {

constexpr int kNull = 0x7FFF;

// ie48RGB (or ie24RGB) image with every sample v.
inline TIEBitmap Flach(int w, int h, int v, TIEPixelFormat f = ie48RGB) {
    return brivel_test::Flach(w, h, f, v);
}

// Sample c (memory order) of pixel (x, y).
inline int S(const TIEBitmap& b, int x, int y, int c = 0) {
    return static_cast<int>(brivel_test::Wert(b, x, y, c));
}

using brivel_test::Setze;

// A deterministic textured ie48RGB (or ie24RGB) image.
inline TIEBitmap Muster(int w, int h, TIEPixelFormat f = ie48RGB, uint32_t seed = 7) {
    TIEBitmap b(w, h, f);
    uint32_t z = seed;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) {
            z = z * 1664525u + 1013904223u;
            const int v = static_cast<int>((z >> 8) & 0xFFFF);
            if (f == ie48RGB)
                b.Row<uint16_t>(y)[i] = static_cast<uint16_t>(v);
            else
                b.Row<uint8_t>(y)[i] = static_cast<uint8_t>(v >> 8);
        }
    return b;
}

inline bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
    return brivel_test::BitmapsGleich(a, b);
}

}  // namespace detailtest
