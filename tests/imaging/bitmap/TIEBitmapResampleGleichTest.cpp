// Resample's fast paths against per-pixel references on small random images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "imaging/bitmap/TIEBitmap.h"
#include "support/BitmapVergleich.h"

namespace {

TIEBitmap Zufall(int w, int h, TIEPixelFormat f, unsigned seed) {
    TIEBitmap b(w, h, f);
    std::mt19937 rng(seed);
    // Only the used bytes get random data; the padding is left as allocated.
    const int bytes = (w * BitsPerPixel(f) + 7) / 8;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < bytes; ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(rng());
    if (f == ie1g && (w & 7))  // keep the unused bits of the last byte clear
        for (int y = 0; y < h; ++y)
            b.ScanLine(y)[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (w & 7));
    return b;
}

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

// Centre-aligned bilinear taps with weights in 1/2048, rounded half up per sample.
struct Tap {
    // i0 and i1 are the two source indices, and f is the weight of i1 in units of 1/2048.
    int i0, i1;
    int64_t f;
};
Tap TapAt(int i, int src, int dst) {
    // Maps the output pixel's centre into source coordinates; for example, src 2, dst 4 and i = 1
    // give u = 0.25, so i0 = 0, i1 = 1 and f = 512. Positions outside the image clamp to the edge,
    // and f is 0 when both taps coincide.
    double u = (i + 0.5) * (static_cast<double>(src) / dst) - 0.5;
    u = std::clamp(u, 0.0, static_cast<double>(src - 1));
    const int i0 = static_cast<int>(std::floor(u)), i1 = std::min(i0 + 1, src - 1);
    return {i0, i1, i1 == i0 ? 0 : std::lround((u - i0) * 2048)};
}

TIEBitmap RefBilinear(const TIEBitmap& s, int nw, int nh) {
    const bool wide = s.PixelFormat() == ie16g || s.PixelFormat() == ie48RGB;
    // C counts 16-bit samples for ie16g and ie48RGB and bytes otherwise, so every byte of ie32RGB,
    // the fourth included, is interpolated.
    const int C = BitsPerPixel(s.PixelFormat()) / (wide ? 16 : 8);
    auto at = [&](int y, int i) -> int64_t {
        return wide ? s.Row<uint16_t>(y)[i] : s.ScanLine(y)[i];
    };
    TIEBitmap out(nw, nh, s.PixelFormat());
    for (int y = 0; y < nh; ++y) {
        const Tap ty = TapAt(y, s.Height(), nh);
        for (int x = 0; x < nw; ++x) {
            const Tap tx = TapAt(x, s.Width(), nw);
            for (int c = 0; c < C; ++c) {
                const int64_t top =
                    at(ty.i0, tx.i0 * C + c) * (2048 - tx.f) + at(ty.i0, tx.i1 * C + c) * tx.f;
                const int64_t bot =
                    at(ty.i1, tx.i0 * C + c) * (2048 - tx.f) + at(ty.i1, tx.i1 * C + c) * tx.f;
                // The horizontal and vertical weights multiply to 2048 * 2048 = 2^22, and adding
                // 2^21 before the shift rounds half up. 64-bit arithmetic is needed because 65535
                // * 2^22 exceeds 32 bits.
                const int64_t v = (top * (2048 - ty.f) + bot * ty.f + (int64_t{1} << 21)) >> 22;
                if (wide)
                    out.Row<uint16_t>(y)[x * C + c] = static_cast<uint16_t>(v);
                else
                    out.ScanLine(y)[x * C + c] = static_cast<uint8_t>(v);
            }
        }
    }
    return out;
}

// Nearest neighbour: column floor((2x + 1) * W / (2 nw)), rows alike.
TIEBitmap RefNearestBits(const TIEBitmap& s, int nw, int nh) {
    TIEBitmap out(nw, nh, ie1g);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            // The source column is the output pixel centre's position rounded down; W = 4 and nw =
            // 2 give columns 1 and 3. The 64-bit products keep the multiplication from overflowing
            // int.
            const int sx = static_cast<int>((2 * int64_t{x} + 1) * s.Width() / (2 * int64_t{nw}));
            const int sy = static_cast<int>((2 * int64_t{y} + 1) * s.Height() / (2 * int64_t{nh}));
            out.Pixels_ie1g(x, y, s.Pixel_ie1g(sx, sy));
        }
    return out;
}

TEST(ResampleGleich, BilinearIntegerSamplesMatchReference) {
    struct Fall {
        int w, h, nw, nh;
    };
    // Sizes include 1 x 1 sources, shrinking, growing, and mixed directions per axis.
    const Fall faelle[] = {{1, 1, 3, 2},   {2, 3, 1, 1},     {5, 4, 3, 7},   {7, 7, 10, 4},
                           {13, 9, 11, 9}, {40, 21, 37, 19}, {31, 3, 62, 6}, {9, 30, 20, 13}};
    const TIEPixelFormat formate[] = {ie8g, ie24RGB, ie32RGB, ie16g, ie48RGB};
    unsigned seed = 1;
    for (const TIEPixelFormat f : formate)
        for (const Fall& c : faelle) {
            SCOPED_TRACE(testing::Message() << "format " << f << " " << c.w << "x" << c.h << " -> "
                                            << c.nw << "x" << c.nh);
            // The seed advances for each case, so every case uses a different image.
            TIEBitmap b = Zufall(c.w, c.h, f, seed++);
            const TIEBitmap want = RefBilinear(b, c.nw, c.nh);
            b.Resample(c.nw, c.nh, TResampleFilter::Bilinear);
            EXPECT_TRUE(Gleich(b, want));
        }
}

TEST(ResampleGleich, NearestBitsMatchReferenceForHalvingsAndOtherSizes) {
    struct Fall {
        int w, h, nw, nh;
    };
    // Covers exact halvings, odd widths and one upscale, with widths that cross byte boundaries of
    // the 1-bit rows.
    const Fall faelle[] = {{2, 2, 1, 1},   {3, 3, 1, 1},   {9, 5, 4, 2},   {16, 4, 8, 2},
                           {17, 6, 8, 3},  {64, 9, 32, 4}, {71, 8, 35, 4}, {100, 3, 50, 1},
                           {33, 7, 20, 5}, {8, 8, 16, 16}, {127, 5, 63, 2}};
    unsigned seed = 50;
    for (const Fall& c : faelle) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh);
        TIEBitmap b = Zufall(c.w, c.h, ie1g, seed++);
        const TIEBitmap want = RefNearestBits(b, c.nw, c.nh);
        b.Resample(c.nw, c.nh, TResampleFilter::NearestNeighbour);
        EXPECT_TRUE(Gleich(b, want));
    }
}

}  // namespace
