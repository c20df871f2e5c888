#include "imaging/filter/FilterErosion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;

namespace {

// The scatter as defined: on the mirror canvas of width w + 5, every centre in raster
// order writes its value into the qualifying element neighbours.
TIEBitmap Streuung(const TIEBitmap& src, float x, int n, bool erosion, bool rund) {
    const float xs = std::min(1.0f, std::max(0.0f, x));
    const int w = n % 2 == 0 ? n + 1 : n, half = w / 2, rand = w + 5;
    const TIEBitmap c = Leinwand(src, rand);
    TIEBitmap d;
    d.Assign(c);
    const int C = Kanaele(src.PixelFormat());
    const bool f32 = src.PixelFormat() == ie32f;
    const int maxV = (src.PixelFormat() == ie8g || src.PixelFormat() == ie24RGB) ? 255 : 65535;
    const double A = f32 ? xs : static_cast<int>(xs * static_cast<float>(maxV));
    for (int y = half; y <= c.Height() - half - 2; ++y)
        for (int px = half; px <= c.Width() - half - 2; ++px)
            for (int ch = 0; ch < C; ++ch) {
                const double centre = Wert(c, px * C + ch, y);
                for (int dy = -half; dy <= half; ++dy)
                    for (int dx = -half; dx <= half; ++dx) {
                        if (rund && std::lround(std::sqrt(dx * dx + dy * dy)) > half) continue;
                        const double s = Wert(c, (px + dx) * C + ch, y + dy);
                        if (erosion ? (s > centre && s <= A) : (s < centre && s >= A))
                            Setze(d, (px + dx) * C + ch, y + dy, centre);
                    }
            }
    return Beschnitten(d, rand);
}

}  // namespace

TEST(FilterErosion, MatchesTheScatterDefinition) {
    for (TIEPixelFormat f : {ie8g, ie16g, ie24RGB, ie48RGB, ie32f}) {
        const TIEBitmap src = Zufall(19, 17, f, 30u + f);
        for (int n : {3, 4, 5}) {
            for (float x : {1.0f, 0.5f, 0.2f}) {
                TIEBitmap out;
                BitmapErosionq(src, out, x, n);
                EXPECT_TRUE(Gleich(out, Streuung(src, x, n, true, false)))
                    << f << " eq n=" << n << " x=" << x;
                if (f == ie48RGB) continue;
                BitmapDilatationq(src, out, x, n);
                EXPECT_TRUE(Gleich(out, Streuung(src, x, n, false, false)))
                    << f << " dq n=" << n << " x=" << x;
                BitmapErosionr(src, out, x, n);
                EXPECT_TRUE(Gleich(out, Streuung(src, x, n, true, n > 3)))
                    << f << " er n=" << n << " x=" << x;
                BitmapDilatationr(src, out, x, n);
                EXPECT_TRUE(Gleich(out, Streuung(src, x, n, false, n > 3)))
                    << f << " dr n=" << n << " x=" << x;
            }
        }
    }
}

TEST(FilterErosion, WorkedCases) {
    // The last qualifying centre in raster order wins: 50 (bottom right), not 10.
    TIEBitmap img = Feld(ie8g, 11, 11, 200), out;
    img.Row<uint8_t>(5)[5] = 100;
    img.Row<uint8_t>(4)[4] = 10;
    img.Row<uint8_t>(6)[6] = 50;
    BitmapErosionq(img, out, 1.0f, 3);
    EXPECT_EQ(Wert(out, 5, 5), 50);
    // Threshold 0.2 (A = 51): 100 stays; 40 next to a 10 becomes 10.
    TIEBitmap t = Feld(ie8g, 11, 11, 100);
    t.Row<uint8_t>(5)[5] = 10;
    t.Row<uint8_t>(5)[6] = 40;
    BitmapErosionq(t, out, 0.2f, 3);
    EXPECT_EQ(Wert(out, 4, 5), 100);
    EXPECT_EQ(Wert(out, 6, 5), 10);
    // Dilation with x = 1 changes only samples at the maximum: nothing.
    const TIEBitmap r = Zufall(13, 12, ie8g, 2);
    BitmapDilatationq(r, out, 1.0f, 3);
    EXPECT_TRUE(Gleich(out, r));
    // Round element of n = 5: a corner two columns and rows away is not reached.
    TIEBitmap c = Feld(ie16g, 15, 15, 1000);
    c.Row<uint16_t>(7)[7] = 5;
    BitmapErosionr(c, out, 1.0f, 5);
    EXPECT_EQ(out.Row<uint16_t>(9)[9], 1000);
    EXPECT_EQ(out.Row<uint16_t>(9)[8], 5);
    BitmapErosionq(c, out, 1.0f, 5);
    EXPECT_EQ(out.Row<uint16_t>(9)[9], 5);
    // ie32f with x = 0.5: only values <= 0.5 change.
    TIEBitmap f = Feld(ie32f, 12, 12, 0.8);
    f.Row<float>(6)[6] = 0.1f;
    f.Row<float>(6)[7] = 0.4f;
    BitmapErosionq(f, out, 0.5f, 3);
    EXPECT_FLOAT_EQ(Wert(out, 5, 6), 0.8f);
    EXPECT_FLOAT_EQ(Wert(out, 7, 6), 0.1f);
}

TEST(FilterErosion, CopiesAndPairs) {
    const TIEBitmap src = Zufall(12, 12, ie24RGB, 8, 200);
    TIEBitmap out;
    const TStat2 p = BitmapErosionq(src, out, 1.0f, 2);
    EXPECT_TRUE(Gleich(out, src));
    EXPECT_EQ(p, getStat2(src));
    // ie48RGB: only the square erosion (and the round one of n = 3) work on it.
    const TIEBitmap w = Zufall(14, 13, ie48RGB, 3);
    BitmapDilatationq(w, out, 0.0f, 3);
    EXPECT_TRUE(Gleich(out, w));
    BitmapErosionr(w, out, 1.0f, 5);
    EXPECT_TRUE(Gleich(out, w));
    BitmapErosionr(w, out, 1.0f, 3);
    EXPECT_FALSE(Gleich(out, w));
    TIEBitmap img;
    img.Assign(w);
    BitmapErosionrS(img, 1.0f, 3);
    EXPECT_TRUE(Gleich(img, out));
    // Uniform images stay unchanged; in place equals the two-image form.
    for (auto op : {BitmapErosionqS, BitmapDilatationqS, BitmapDilatationrS, BitmapErosionrS}) {
        TIEBitmap u = Feld(ie8g, 12, 12, 77), ref = Feld(ie8g, 12, 12, 77);
        op(u, 0.5f, 5);
        EXPECT_TRUE(Gleich(u, ref));
    }
    TIEBitmap a;
    a.Assign(src);
    BitmapDilatationrS(a, 0.3f, 5);
    BitmapDilatationr(src, out, 0.3f, 5);
    EXPECT_TRUE(Gleich(a, out));
}
