// Median-threshold bits of colour and grey images against a per-pixel reference built on the
// bitmap's own grey conversion, on random images of awkward widths.
#include "imaging/align/AusrichtenMTB.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace {

TIEBitmap Zufall(int w, int h, TIEPixelFormat f, unsigned seed, int spread) {
    TIEBitmap b(w, h, f);
    std::mt19937 rng(seed);
    const int bytes = w * BitsPerPixel(f) / 8;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < bytes; ++i)
            b.ScanLine(y)[i] = static_cast<uint8_t>(128 - spread / 2 + rng() % (spread + 1));
    return b;
}

// Bit set where grey > m + 1, m the first level whose running count exceeds half the pixels.
TIEBitmap Referenz(const TIEBitmap& src) {
    TIEBitmap grey;
    grey.Assign(src);
    if (grey.PixelFormat() != ie8g) grey.SetPixelFormat(ie8g);
    std::array<int64_t, 256> hist{};
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x) ++hist[grey.ScanLine(y)[x]];
    int m = 255;
    int64_t run = 0;
    for (int v = 0; v <= 254; ++v) {
        run += hist[v];
        if (run > int64_t{grey.Width()} * grey.Height() / 2) {
            m = v;
            break;
        }
    }
    TIEBitmap out(grey.Width(), grey.Height(), ie1g);
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x) out.Pixels_ie1g(x, y, grey.ScanLine(y)[x] > m + 1);
    return out;
}

TEST(MTBGleich, BitsOfColourAndGreyMatchReference) {
    struct Fall {
        int w, h, spread;  // spread 0: one flat level (nothing above the threshold)
    };
    const Fall faelle[] = {{1, 1, 255}, {3, 2, 255},  {15, 3, 255}, {16, 4, 255},  {17, 5, 255},
                           {33, 7, 60}, {47, 9, 255}, {64, 3, 8},   {100, 6, 255}, {21, 4, 0}};
    unsigned seed = 1;
    for (const TIEPixelFormat f : {ie24RGB, ie8g})
        for (const Fall& c : faelle) {
            SCOPED_TRACE(testing::Message()
                         << "format " << f << " " << c.w << "x" << c.h << " spread " << c.spread);
            const TIEBitmap src = Zufall(c.w, c.h, f, seed++, c.spread);
            TIEBitmap out;
            BitmapMTBBinaer(src, out);
            const TIEBitmap want = Referenz(src);
            ASSERT_EQ(out.Width(), want.Width());
            ASSERT_EQ(out.Height(), want.Height());
            for (int y = 0; y < want.Height(); ++y)
                for (int k = 0; k < want.RowLen(); ++k)
                    ASSERT_EQ(out.ScanLine(y)[k], want.ScanLine(y)[k]) << y << " " << k;
        }
}

}  // namespace
