/*
 * Checks the Skalierung downscaling and upscaling functions against hand-computed pixels on small
 * counter and pattern images. Reductions by 4, 9, 16, 25, 49, 64 and 81 are tested for means,
 * per-channel max and min, and one-pixel subsamples, and the in-place S variants are compared with
 * their copying forms. Upscaling is tested for output size and for which output pixels receive
 * source values.
 */
#include "imaging/bitmap/Skalierung.h"

#include <gtest/gtest.h>

#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;

namespace {

// Values 1 .. W*H row by row.
TIEBitmap Zaehler(int w, int h, TIEPixelFormat f = ie8g) {
    // Sample c of pixel (x, y) gets y * w + x + 1 + c, so each value tells its position; in a 5 x
    // 3 image row 1 starts at 6.
    TIEBitmap b(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < Kanaele(f); ++c) Setze(b, x * Kanaele(f) + c, y, y * w + x + 1 + c);
    return b;
}

}  // namespace

TEST(Skalierung, QuarterMean) {
    TIEBitmap out;
    BitmapEin04tel(Zaehler(5, 3), out);  // column 4 and row 2 take no part
    // Output is 2 x 1; the two blocks sum to 16 and 24, giving 4 and 6.
    EXPECT_TRUE(Gleich(out, Bild(ie8g, 2, {{(1 + 2 + 6 + 7) / 4, (3 + 4 + 8 + 9) / 4}})));
    // 5 / 4 = 1.25 truncates to 1 in integer formats, while the float case below keeps 2.5.
    BitmapEin04tel(Bild(ie8g, 2, {{1, 1}, {1, 2}}), out);
    EXPECT_EQ(Wert(out, 0, 0), 1);
    BitmapEin04tel(Bild(ie32f, 2, {{1, 2}, {3, 4}}), out);
    EXPECT_EQ(Wert(out, 0, 0), 2.5);
    // Red sums to 4 * 65535, beyond 16 bits, yet averages back to 65535; green 11 / 4 truncates to
    // 2 and blue 1 / 4 to 0.
    BitmapEin04tel(Bild(ie48RGB, 2, {{65535, 1, 0, 65535, 2, 0}, {65535, 3, 0, 65535, 5, 1}}), out);
    EXPECT_TRUE(Gleich(out, Bild(ie48RGB, 1, {{65535, 2, 0}})));
    // Same bitmap as source and destination.
    TIEBitmap img = Zaehler(6, 4, ie24RGB), expect;
    BitmapEin04tel(img, expect);
    BitmapEin04telS(img);
    EXPECT_TRUE(Gleich(img, expect));
    TIEBitmap one(1, 4, ie16g);
    BitmapEin04tel(one, out);
    EXPECT_EQ(out.Width(), 0);
    TIEBitmap g1(9, 5, ie1g);
    BitmapEin04tel(g1, out);
    EXPECT_EQ(out.PixelFormat(), ie1g);
    EXPECT_EQ(out.Width(), 4);
    EXPECT_EQ(out.Height(), 2);
}

TEST(Skalierung, MaxMinAndSubsample) {
    TIEBitmap out;
    const TIEBitmap px = Bild(ie24RGB, 2, {{10, 200, 30, 90, 20, 40}, {0, 0, 0, 0, 0, 0}});
    // Max and min work per channel: red and blue come from the right pixel, green from the left
    // one.
    BitmapEin04telMax(px, out);
    EXPECT_TRUE(Gleich(out, Bild(ie24RGB, 1, {{90, 200, 40}})));
    BitmapEin04telMin(px, out);
    EXPECT_TRUE(Gleich(out, Bild(ie24RGB, 1, {{0, 0, 0}})));
    const TIEBitmap z = Zaehler(5, 5);
    // 25tel and 81tel pick the block centre, while 04tel and 16tel pick its top-left corner.
    BitmapEin25telEinfach(z, out);
    EXPECT_TRUE(Gleich(out, Bild(ie8g, 1, {{13}})));  // pixel (2, 2)
    BitmapEin04telEinfach(z, out);
    EXPECT_TRUE(Gleich(out, Bild(ie8g, 2, {{1, 3}, {11, 13}})));
    BitmapEin16telEinfach(Zaehler(9, 8), out);
    EXPECT_TRUE(Gleich(out, Bild(ie8g, 2, {{1, 5}, {37, 41}})));  // pixels (4x, 4y)
    BitmapEin81telEinfach(Zaehler(9, 9), out);
    EXPECT_TRUE(Gleich(out, Bild(ie8g, 1, {{41}})));
}

TEST(Skalierung, FactorThreeWritesEveryPixel) {
    const TIEBitmap z = Zaehler(9, 9);
    TIEBitmap out;
    // Output pixel i reads source rows and columns 3i - 1 .. 3i + 1, so output 0 reaches one pixel
    // past the edge.
    BitmapEin09tel(z, out);
    ASSERT_EQ(out.Width(), 3);
    // Pixel (1, 1): columns and rows 2 .. 4; pixel (2, 2): 5 .. 7.
    EXPECT_EQ(Wert(out, 1, 1), 31);
    EXPECT_EQ(Wert(out, 2, 2), 61);
    // Row and column 0: row and column -1 are read as 1: rows 1, 0, 1 and columns 1, 0, 1.
    EXPECT_EQ(Wert(out, 0, 0), (11 + 10 + 11 + 2 + 1 + 2 + 11 + 10 + 11) / 9);
    BitmapEin09telEinfach(z, out);
    EXPECT_EQ(Wert(out, 1, 1), 21);  // pixel (2, 2)
    EXPECT_EQ(Wert(out, 0, 0), 11);  // pixel (-1, -1) read as (1, 1)
    // Over rows and columns 2 .. 4 the max is (4, 4) = 41 and the min (2, 2) = 21.
    BitmapEin09telMax(z, out);
    EXPECT_EQ(Wert(out, 1, 1), 41);
    BitmapEin09telMin(z, out);
    EXPECT_EQ(Wert(out, 1, 1), 21);
}

TEST(Skalierung, NestedAndDirectMeans) {
    TIEBitmap out;
    TIEBitmap z(20, 20, ie8g);
    BitmapEin64tel(z, out);
    EXPECT_EQ(out.Width(), 2);
    EXPECT_EQ(out.Height(), 2);
    // Each level truncates its own 2 x 2 mean. In every 4 x 4 tile three 2 x 2 blocks hold
    // (10, 10, 10, 13) and one (13, 13, 13, 16): the first level gives 10, 10, 10, 13, the
    // second 10; the direct 4 x 4 mean is 11.5.
    TIEBitmap b(8, 8, ie8g);
    // The loop overwrites every pixel: 10, or 13 in the bottom-right 2 x 2 of each 4 x 4 tile,
    // plus 3 where x and y are both odd.
    b.Fill(10);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool blockBR = (x % 4) >= 2 && (y % 4) >= 2;
            b.Row<uint8_t>(y)[x] =
                static_cast<uint8_t>((blockBR ? 13 : 10) + ((x % 2 == 1 && y % 2 == 1) ? 3 : 0));
        }
    BitmapEin64tel(b, out);
    EXPECT_EQ(Wert(out, 0, 0), 10);
    // 16tel sums all 16 pixels at once: (3 * 43 + 55) / 16 = 184 / 16 truncates to 11.
    BitmapEin16tel(b, out);
    EXPECT_TRUE(Gleich(out, Bild(ie8g, 2, {{11, 11}, {11, 11}})));
    TIEBitmap twice;
    // Two quarter steps truncate twice, like the nested 64tel, so they give 10 where 16tel gives
    // 11.
    BitmapEin04tel(b, twice);
    BitmapEin04telS(twice);
    EXPECT_TRUE(Gleich(twice, Bild(ie8g, 2, {{10, 10}, {10, 10}})));
    BitmapEin25tel(Zaehler(5, 5), out);
    EXPECT_EQ(Wert(out, 0, 0), 13);
    BitmapEin49tel(Zaehler(7, 7, ie32f), out);
    EXPECT_FLOAT_EQ(Wert(out, 0, 0), 25.0f);
}

TEST(Skalierung, Upscaling) {
    TIEBitmap out;
    BitmapEin04tel(Bild(ie16g, 1, {{7}}), out);
    Bitmap04fachEinfach(Bild(ie16g, 1, {{7}}), out);
    EXPECT_TRUE(Gleich(out, Bild(ie16g, 2, {{7, 7}, {7, 7}})));
    // Each source pixel becomes a 2 x 2 block; source (2, 1) channel 1 holds 3 + 2 + 1 + 1 = 7.
    const TIEBitmap z = Zaehler(3, 2, ie48RGB);
    Bitmap04fachEinfach(z, out);
    ASSERT_EQ(out.Width(), 6);
    ASSERT_EQ(out.Height(), 4);
    for (int y = 2; y < 4; ++y)
        for (int x = 4; x < 6; ++x)
            EXPECT_EQ(Wert(out, 3 * x + 1, y), 7);  // source (2, 1), channel 1
    // Centre members: 4 x 4 -> 12 x 12 with only source (0..1, 0..1) at the centres.
    const TIEBitmap q = Zaehler(4, 4);
    Bitmap09fachsimpel(q, out);
    ASSERT_EQ(out.Width(), 12);
    int nonzero = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) nonzero += Wert(out, x, y) != 0;
    EXPECT_EQ(nonzero, 4);
    // Output (3i + 1, 3j + 1) holds source (i, j): 1, 2, 5 and 6.
    EXPECT_EQ(Wert(out, 1, 1), 1);
    EXPECT_EQ(Wert(out, 4, 1), 2);
    EXPECT_EQ(Wert(out, 1, 4), 5);
    EXPECT_EQ(Wert(out, 4, 4), 6);
    // Source (0, 0) lands at the block centre (3, 3), while (10, 3), the next block's centre,
    // stays zero.
    Bitmap49fachEinfach(Zaehler(5, 5), out);
    ASSERT_EQ(out.Width(), 35);
    EXPECT_EQ(Wert(out, 3, 3), 1);
    EXPECT_EQ(Wert(out, 10, 3), 0);
    // Block members fill every output pixel, the last source column and row included.
    for (auto fn : {Bitmap09fach, Bitmap25fach, Bitmap49fach}) {
        TIEBitmap s = Zaehler(2, 2, ie24RGB), r;
        fn(s, r);
        // f is 3, 5 or 7, and red at (x, y) must equal source (x / f, y / f)'s counter; for
        // example, f = 3, x = 4, y = 1 gives 0 * 2 + 1 + 1 = 2.
        const int f = r.Width() / 2;
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x)
                EXPECT_EQ(Wert(r, 3 * x, y), (y / f) * 2 + (x / f) + 1) << f;
        TIEBitmap t;
        t.Assign(s);
        fn(t, t);  // same bitmap
        EXPECT_TRUE(Gleich(t, r));
    }
}
