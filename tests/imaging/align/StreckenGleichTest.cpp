// The fast bilinear enlargement and content stretch against straightforward per-sample
// references on small random images of every sample format.
#include "imaging/align/Strecken.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/point/BildRaender.h"
#include "support/BitmapVergleich.h"

namespace {

// Fills each row's used bytes with random values; the 16-bit formats also get 65535 in the first
// sample of every second row, so the top of the range is exercised.
TIEBitmap Zufall(int w, int h, TIEPixelFormat f, unsigned seed) {
    TIEBitmap b(w, h, f);
    std::mt19937 rng(seed);
    const int bytes = (w * BitsPerPixel(f) + 7) / 8;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < bytes; ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(rng());
    if (f == ie16g || f == ie48RGB)  // some full-scale samples for the top of the range
        for (int y = 0; y < h; y += 2) b.Row<uint16_t>(y)[0] = 65535;
    return b;
}

// Sample i of a row as an integer, for either sample width.
int Sample(const TIEBitmap& b, int y, int i) {
    // Formats whose bits per pixel are a multiple of 16 hold 16-bit samples: ie16g and ie48RGB do,
    // ie8g (8) and ie24RGB (24) do not.
    return BitsPerPixel(b.PixelFormat()) % 16 == 0 ? b.Row<uint16_t>(y)[i] : b.ScanLine(y)[i];
}
void SetSample(TIEBitmap& b, int y, int i, int v) {
    if (BitsPerPixel(b.PixelFormat()) % 16 == 0)
        b.Row<uint16_t>(y)[i] = static_cast<uint16_t>(v);
    else
        b.ScanLine(y)[i] = static_cast<uint8_t>(v);
}

// Position k * (src - 1) / (dst - 1) in single precision, floor/ceil neighbours, floor of the
// weighted sum; the first and last pixel of each axis are copied (a single column takes the
// last, a single row the first).
struct RefTap {
    // Floor and ceiling of the source position, both clamped to the last index, and the fraction
    // between them.
    int i0, i1;
    float f;
};
RefTap TapAt(int k, int src, int dst) {
    // For src = 3 and dst = 5 the step is 0.5, so k = 3 gives position 1.5, taps 1 and 2, fraction
    // 0.5; a one-pixel target gets step 0.
    const float step =
        dst > 1 ? static_cast<float>(static_cast<double>(src - 1) / (dst - 1)) : 0.0f;
    const float x = static_cast<float>(k) * step;
    return {std::min(static_cast<int>(std::floor(x)), src - 1),
            std::min(static_cast<int>(std::ceil(x)), src - 1), x - std::floor(x)};
}
int RefLerp(int s0, int s1, float f) {
    // The float sum is floored, not rounded: samples 10 and 11 at fraction 0.5 give 10.5 and so
    // 10.
    return static_cast<int>(
        std::floor(static_cast<float>(s1) * f + static_cast<float>(s0) * (1.0f - f)));
}

TIEBitmap RefMagni(const TIEBitmap& s, int newW, int newH) {
    // C is the number of samples per pixel: 3 for both colour formats, 1 for both grey ones.
    const int W = s.Width(), H = s.Height(),
              C = BitsPerPixel(s.PixelFormat()) / 8 /
                  (BitsPerPixel(s.PixelFormat()) % 16 == 0 ? 2 : 1);
    // Two passes: each source row is widened into mid, then mid's columns are lengthened into out.
    TIEBitmap mid(newW, H, s.PixelFormat()), out(newW, newH, s.PixelFormat());
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < newW; ++k)
            for (int c = 0; c < C; ++c) {
                int v;
                if (k == newW - 1)
                    v = Sample(s, y, (W - 1) * C + c);
                else if (k == 0)
                    v = Sample(s, y, c);
                else {
                    const RefTap t = TapAt(k, W, newW);
                    v = RefLerp(Sample(s, y, t.i0 * C + c), Sample(s, y, t.i1 * C + c), t.f);
                }
                SetSample(mid, y, k * C + c, v);
            }
    for (int k = 0; k < newH; ++k)
        for (int i = 0; i < newW * C; ++i) {
            int v;
            if (k == 0)
                v = Sample(mid, 0, i);
            else if (k == newH - 1)
                v = Sample(mid, H - 1, i);
            else {
                const RefTap t = TapAt(k, H, newH);
                v = RefLerp(Sample(mid, t.i0, i), Sample(mid, t.i1, i), t.f);
            }
            SetSample(out, k, i, v);
        }
    return out;
}

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

// Two 8-bit and two 16-bit formats, so both the _08 and the _16 enlargement are compared.
const TIEPixelFormat kFormate[] = {ie8g, ie24RGB, ie16g, ie48RGB};

TEST(StreckenGleich, MagniMatchesReferenceOnRandomImages) {
    struct Fall {
        int w, h, nw, nh;
    };
    // The cases enlarge, shrink down to 1x1, keep one axis at a single pixel or change a side by
    // one.
    const Fall faelle[] = {{1, 1, 3, 2},    {2, 2, 5, 5},     {3, 3, 4, 7}, {7, 5, 11, 9},
                           {13, 4, 29, 5},  {9, 9, 1, 1},     {8, 6, 2, 1}, {6, 8, 1, 12},
                           {17, 11, 9, 6},  {64, 33, 77, 40}, {5, 1, 9, 1}, {31, 17, 33, 18},
                           {200, 7, 203, 9}};
    unsigned seed = 1;
    for (const TIEPixelFormat f : kFormate)
        for (const Fall& c : faelle) {
            SCOPED_TRACE(testing::Message() << "format " << f << " " << c.w << "x" << c.h << " -> "
                                            << c.nw << "x" << c.nh);
            const TIEBitmap src = Zufall(c.w, c.h, f, seed++);
            TIEBitmap out;
            if (f == ie8g || f == ie24RGB)
                BitmapMagni_08Bilin(src, out, c.nw, c.nh);
            else
                BitmapMagni_16Bilin(src, out, c.nw, c.nh);
            EXPECT_TRUE(Gleich(out, RefMagni(src, c.nw, c.nh)));
        }
}

TEST(StreckenGleich, EnlargingStretchIsTheCentredWindowOfTheReference) {
    struct Fall {
        int w, h, dx, dy;
    };
    const Fall faelle[] = {{1, 1, 1, 1},   {3, 3, 1, 2},    {7, 5, 4, 3},
                           {10, 13, 5, 7}, {33, 20, 12, 9}, {6, 40, 1, 30}};
    unsigned seed = 100;
    for (const TIEPixelFormat f : kFormate)
        for (const Fall& c : faelle) {
            SCOPED_TRACE(testing::Message() << "format " << f << " " << c.w << "x" << c.h << " by "
                                            << c.dx << "," << c.dy);
            const TIEBitmap src = Zufall(c.w, c.h, f, seed++);
            // An enlarging stretch is the enlargement to (w + dx) x (h + dy) cut back at (dx / 2,
            // dy / 2): 7x5 by (4, 3) becomes 11x8 read from column 2, row 1.
            const TIEBitmap big = RefMagni(src, c.w + c.dx, c.h + c.dy);
            TIEBitmap want(c.w, c.h, f);
            big.CopyRectTo(want, c.dx / 2, c.dy / 2, 0, 0, c.w, c.h);
            // The destination starts as a 4x4 float image, so the stretch must set its size and
            // format itself.
            TIEBitmap out = Zufall(4, 4, ie32f, 7);  // a used destination of another shape
            BitmapStretchContent(src, out, c.dx, c.dy);
            EXPECT_TRUE(Gleich(out, want));
            // seed - 1 is the seed src was made with, so the in-place copy starts equal to src.
            TIEBitmap inPlace = Zufall(c.w, c.h, f, seed - 1);
            BitmapStretchContentS(inPlace, c.dx, c.dy);
            EXPECT_TRUE(Gleich(inPlace, want));
        }
}

// Centre-aligned bilinear resampling with weights in 1/2048, rounded half up per sample.
TIEBitmap RefResample(const TIEBitmap& s, int nw, int nh) {
    const bool wide = s.PixelFormat() == ie16g || s.PixelFormat() == ie48RGB;
    const int C = BitsPerPixel(s.PixelFormat()) / (wide ? 16 : 8);
    struct T {
        int i0, i1;
        int64_t f;
    };
    // Centre-aligned position u = (i + 0.5) * src / dst - 0.5, clamped to the image: src 4, dst 8,
    // i = 3 gives u = 1.25, taps 1 and 2 and weight 512; at a clamped edge both taps are one pixel
    // and the weight is 0.
    auto tap = [](int i, int src, int dst) {
        double u = (i + 0.5) * (static_cast<double>(src) / dst) - 0.5;
        u = std::clamp(u, 0.0, static_cast<double>(src - 1));
        const int i0 = static_cast<int>(std::floor(u)), i1 = std::min(i0 + 1, src - 1);
        return T{i0, i1, i1 == i0 ? 0 : std::lround((u - i0) * 2048)};
    };
    // Each output sample is interpolated from the two row taps and two column taps of its own
    // position.
    TIEBitmap out(nw, nh, s.PixelFormat());
    for (int y = 0; y < nh; ++y) {
        const T ty = tap(y, s.Height(), nh);
        for (int x = 0; x < nw; ++x) {
            const T tx = tap(x, s.Width(), nw);
            for (int c = 0; c < C; ++c) {
                auto at = [&](int yy, int xx) -> int64_t { return Sample(s, yy, xx * C + c); };
                const int64_t top = at(ty.i0, tx.i0) * (2048 - tx.f) + at(ty.i0, tx.i1) * tx.f;
                const int64_t bot = at(ty.i1, tx.i0) * (2048 - tx.f) + at(ty.i1, tx.i1) * tx.f;
                // Each axis weighs in 2048ths, so the product is in 2^22ths; adding 2^21 before
                // the shift by 22 rounds halves up, and int64 holds 65535 * 2^22.
                SetSample(out, y, x * C + c,
                          static_cast<int>((top * (2048 - ty.f) + bot * ty.f + (1 << 21)) >> 22));
            }
        }
    }
    return out;
}

// Resampled to (W + dx) x (H + dy), then cut or mirror-padded back with the border functions.
TIEBitmap RefStretch(const TIEBitmap& s, int dx, int dy) {
    const int W = s.Width(), H = s.Height();
    TIEBitmap d = RefResample(s, W + dx, H + dy);
    // Growing cuts and shrinking pads with the same split: ex / 2 on the left and the rest on the
    // right, ey / 2 at the top and the rest at the bottom, so dy = -5 adds 2 rows above and 3
    // below; the rest is at least 1, and only the halves can be 0, hence their guards.
    const int ex = std::abs(dx), ey = std::abs(dy);
    if (dx > 0) {
        BitmapRemoveRandrS(d, ex - ex / 2);
        if (ex / 2 > 0) BitmapRemoveRandlS(d, ex / 2);
    } else if (dx < 0) {
        BitmapAddSpiegelRandrS(d, ex - ex / 2);
        if (ex / 2 > 0) BitmapAddSpiegelRandlS(d, ex / 2);
    }
    if (dy > 0) {
        if (ey / 2 > 0) BitmapRemoveRandoS(d, ey / 2);
        BitmapRemoveRanduS(d, ey - ey / 2);
    } else if (dy < 0) {
        if (ey / 2 > 0) BitmapAddSpiegelRandoS(d, ey / 2);
        BitmapAddSpiegelRanduS(d, ey - ey / 2);
    }
    return d;
}

TEST(StreckenGleich, ShrinkingStretchMatchesResampleWithMirroredBorders) {
    struct Fall {
        int w, h, dx, dy;
    };
    // Shrinking on either axis or both, mixed with growing and unchanged axes; small images
    // whose borders reach past the mirrored content.
    const Fall faelle[] = {{9, 7, -1, -1},  {9, 7, -4, -3},  {12, 10, -5, 0},   {12, 10, 0, -6},
                           {20, 15, 6, -5}, {20, 15, -7, 4}, {33, 21, -12, -9}, {4, 4, -3, -3},
                           {5, 3, -2, -2},  {7, 9, -6, 2},   {2, 2, -1, -1}};
    unsigned seed = 300;
    for (const TIEPixelFormat f : kFormate)
        for (const Fall& c : faelle) {
            SCOPED_TRACE(testing::Message() << "format " << f << " " << c.w << "x" << c.h << " by "
                                            << c.dx << "," << c.dy);
            const TIEBitmap src = Zufall(c.w, c.h, f, seed++);
            const TIEBitmap want = RefStretch(src, c.dx, c.dy);
            // A 3x5 grey destination unrelated to the source size and format.
            TIEBitmap out = Zufall(3, 5, ie8g, 9);
            BitmapStretchContent(src, out, c.dx, c.dy);
            EXPECT_TRUE(Gleich(out, want));
        }
}

}  // namespace
