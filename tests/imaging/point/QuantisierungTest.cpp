/*
 * Checks the block filters BitmapBlocken03S and BitmapBlocken05S and their source forms: every
 * pixel of a block takes the value of one source pixel, the block centre for full blocks and a
 * column picked by a mirror table for a partial block at the edge. The counter images encode each
 * pixel's position in its value, so an expectation names the pixel it came from.
 */
#include "imaging/point/Quantisierung.h"

#include <gtest/gtest.h>

#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;

namespace {

// Each sample holds 10 * y + x + c for pixel column x and channel c, so a grey value of 42 names
// pixel (2, 4).
TIEBitmap Zaehler(int w, int h, TIEPixelFormat f = ie8g) {
    TIEBitmap b(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < Kanaele(f); ++c) Setze(b, x * Kanaele(f) + c, y, 10 * y + x + c);
    return b;
}

}  // namespace

TEST(Quantisierung, Blocks) {
    TIEBitmap a = Bild(ie8g, 3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    BitmapBlocken03S(a);
    EXPECT_TRUE(Gleich(a, Bild(ie8g, 3, {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}})));
    TIEBitmap b = Bild(ie8g, 4, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    BitmapBlocken03S(b);
    EXPECT_TRUE(Gleich(b, Bild(ie8g, 4, {{6, 6, 6, 8}, {6, 6, 6, 8}, {6, 6, 6, 8}})));
}

TEST(Quantisierung, PartialBlocksFollowTheMirrorTable) {
    // Value 10 y + x: the block's source pixel can be read back from every output pixel.
    TIEBitmap c = Zaehler(6, 6);
    BitmapBlocken05S(c);
    EXPECT_EQ(Wert(c, 0, 0), 22);  // (2, 2)
    EXPECT_EQ(Wert(c, 5, 3), 24);  // column 5 of rows 0..4: (4, 2)
    EXPECT_EQ(Wert(c, 1, 5), 42);  // row 5: (2, 4)
    EXPECT_EQ(Wert(c, 5, 5), 44);
    // Last-block column for each W mod b: b = 5, W mod 5 = 0..4 -> W-3, W-2, W-1, W-1, W-2.
    struct Case {
        int b, w, column;
    };
    // For b = 3 the rule reads W mod 3 = 0..2 -> W-2, W-1, W-1, as in 9 -> 7, 10 -> 9 and 11 ->
    // 10.
    const Case cases[] = {{5, 10, 7},  {5, 11, 9}, {5, 12, 11}, {5, 13, 12},
                          {5, 14, 12}, {3, 9, 7},  {3, 10, 9},  {3, 11, 10}};
    for (const Case& k : cases) {
        TIEBitmap img = Zaehler(k.w, 5, ie48RGB);
        (k.b == 3 ? BitmapBlocken03S : BitmapBlocken05S)(img);
        // Sample (W-1) * 3 + 1 is the green channel of the last pixel in row 0. It comes from row
        // b / 2, and the +1 is the channel offset, so b = 5, W = 10 expects 20 + 7 + 1 = 28.
        EXPECT_EQ(Wert(img, (k.w - 1) * 3 + 1, 0), 10 * (k.b / 2) + k.column + 1)
            << k.b << " " << k.w;
    }
}

TEST(Quantisierung, SourceFormsAndOtherFormats) {
    const TIEBitmap src = Zaehler(7, 7, ie32f);
    TIEBitmap out;
    BitmapBlocken03(src, out);
    EXPECT_EQ(Wert(src, 0, 0), 0);  // source untouched
    EXPECT_EQ(Wert(out, 0, 0), 11);
    TIEBitmap img;
    img.Assign(src);
    BitmapBlocken03S(img);
    EXPECT_TRUE(Gleich(img, out));
    TIEBitmap g(7, 7, ie1g), ref;
    g.Fill(1);
    g.Pixels_ie1g(3, 3, false);
    ref.Assign(g);
    BitmapBlocken05S(g);
    EXPECT_TRUE(Gleich(g, ref));
    TIEBitmap thin = Zaehler(1, 1), thinRef = Zaehler(1, 1);
    BitmapBlocken05S(thin);
    EXPECT_TRUE(Gleich(thin, thinRef));
}
