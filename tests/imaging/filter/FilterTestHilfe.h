#pragma once
// Test helpers of the filter tests: small fixtures, sample access, comparison, and a plain
// mirror canvas built step by step like the library's four-sided mirror border.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"
#include "support/BitmapVergleich.h"
#include "support/TestBilder.h"

namespace filter_test {

using brivel_test::Kanaele;
// Sample i (channel-interleaved) of row y, and its store.
inline constexpr auto& Wert = brivel_test::Probe;
inline constexpr auto& Setze = brivel_test::ProbeSetzen;

// A w x h image of format f with every sample v.
inline TIEBitmap Feld(TIEPixelFormat f, int w, int h, double v) {
    return brivel_test::Flach(w, h, f, v);
}

// Image from rows of values (every channel of a pixel listed).
inline TIEBitmap Bild(TIEPixelFormat f, int w,
                      std::initializer_list<std::initializer_list<double>> rows) {
    TIEBitmap b(w, static_cast<int>(rows.size()), f);
    int y = 0;
    for (const auto& r : rows) {
        int i = 0;
        for (double v : r) Setze(b, i++, y, v);
        ++y;
    }
    return b;
}

inline TIEBitmap Zufall(int w, int h, TIEPixelFormat f, unsigned seed, int maxValue = -1) {
    TIEBitmap b(w, h, f);
    std::mt19937 rng(seed);
    const int C = Kanaele(f);
    const int top = maxValue >= 0 ? maxValue : (f == ie8g || f == ie24RGB) ? 255 : 65535;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * C; ++i) {
            if (f == ie32f)
                Setze(b, i, y, std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng));
            else
                Setze(b, i, y, static_cast<double>(rng() % (static_cast<unsigned>(top) + 1)));
        }
    return b;
}

inline bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
    return brivel_test::BitmapsGleich(a, b);
}

// Four-sided mirror border of width n built as the library describes it: zero-filled
// canvas, source at (n, n), rows mirrored first, then columns over every row.
inline TIEBitmap Leinwand(const TIEBitmap& s, int n) {
    const int W = s.Width(), H = s.Height(), C = Kanaele(s.PixelFormat());
    TIEBitmap c(W + 2 * n, H + 2 * n, s.PixelFormat());
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < W * C; ++i) Setze(c, (n * C) + i, y + n, Wert(s, i, y));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < c.Width() * C; ++k) {
            Setze(c, k, i, Wert(c, k, 2 * n - i));
            Setze(c, k, H + 2 * n - 1 - i, Wert(c, k, H - 1 + i));
        }
    for (int y = 0; y < c.Height(); ++y)
        for (int k = 0; k < n; ++k)
            for (int ch = 0; ch < C; ++ch) {
                Setze(c, k * C + ch, y, Wert(c, (2 * n - k) * C + ch, y));
                Setze(c, (W + 2 * n - 1 - k) * C + ch, y, Wert(c, (W - 1 + k) * C + ch, y));
            }
    return c;
}

// Crops n pixels from every side.
inline TIEBitmap Beschnitten(const TIEBitmap& c, int n) {
    TIEBitmap out(c.Width() - 2 * n, c.Height() - 2 * n, c.PixelFormat());
    c.CopyRectTo(out, n, n, 0, 0, out.Width(), out.Height());
    return out;
}

}  // namespace filter_test
