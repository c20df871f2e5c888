/*
 * Tests isolated-pixel removal with BitmapRemoveIsoPix1, BitmapRemoveIsoPix2 and the in-place form
 * over the grey, colour and float formats. A lone bright pixel is cleared by both. A two-pixel
 * pair survives Pix1 but not Pix2. Pix2 keeps a pixel only while its neighbours are bright enough.
 * Border pixels, images under 3 pixels high and ie1g input stay unchanged.
 */
#include "imaging/filter/PixelEntfernen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;

namespace {

// Writes v to every channel of the pixel, so colour and grey images hold the same pattern.
void SetzePixel(TIEBitmap& b, int x, int y, double v) {
    for (int c = 0; c < Kanaele(b.PixelFormat()); ++c)
        Setze(b, x * Kanaele(b.PixelFormat()) + c, y, v);
}

}  // namespace

TEST(PixelEntfernen, SingleAndPairs) {
    for (TIEPixelFormat f : {ie8g, ie16g, ie24RGB, ie48RGB, ie32f}) {
        TIEBitmap one = Feld(f, 5, 5, 0), out;
        SetzePixel(one, 2, 2, 200);
        BitmapRemoveIsoPix1(one, out);
        EXPECT_EQ(Wert(out, 2 * Kanaele(f), 2), 0) << f;
        BitmapRemoveIsoPix2(one, out);
        EXPECT_EQ(Wert(out, 2 * Kanaele(f), 2), 0) << f;
        TIEBitmap two = Feld(f, 6, 5, 0);
        SetzePixel(two, 2, 2, 200);
        SetzePixel(two, 3, 2, 200);
        BitmapRemoveIsoPix1(two, out);
        EXPECT_TRUE(Gleich(out, two)) << f;
        BitmapRemoveIsoPix2(two, out);  // each: n = 200 < 400, tested on the source
        EXPECT_TRUE(Gleich(out, Feld(f, 6, 5, 0))) << f;
    }
}

TEST(PixelEntfernen, SurroundThresholdAndBorders) {
    // v survives as long as 8 u >= 2 v.
    struct Case {
        double u, v;
        bool survives;
    };
    // At u = 10, 8 * 10 = 80 covers 2 * 40 but not 2 * 41 = 82; a zero surround removes any value.
    const Case cases[] = {{10, 40, true}, {10, 41, false}, {0, 5, false}};
    for (const Case& c : cases) {
        TIEBitmap img = Feld(ie16g, 3, 3, c.u), out;
        SetzePixel(img, 1, 1, c.v);
        BitmapRemoveIsoPix2(img, out);
        EXPECT_EQ(Wert(out, 1, 1), c.survives ? c.v : 0) << c.v;
    }
    // Colour values are channel sums: a pixel (0, 0, 90) among neighbours of (10, 0, 0).
    TIEBitmap rgb = Feld(ie24RGB, 3, 3, 0), out;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) Setze(rgb, 3 * x, y, 10);
    Setze(rgb, 3, 1, 0);
    Setze(rgb, 5, 1, 90);  // c = 90, n = 80 < 180
    BitmapRemoveIsoPix2(rgb, out);
    EXPECT_EQ(Wert(out, 5, 1), 0);
    // Border pixels never change; images lower or narrower than 3 are copies.
    TIEBitmap edge = Feld(ie8g, 4, 4, 0);
    SetzePixel(edge, 0, 1, 99);
    BitmapRemoveIsoPix1(edge, out);
    EXPECT_TRUE(Gleich(out, edge));
    TIEBitmap flat = Feld(ie8g, 5, 2, 0);
    SetzePixel(flat, 2, 1, 50);
    BitmapRemoveIsoPix2(flat, out);
    EXPECT_TRUE(Gleich(out, flat));
    TIEBitmap g1(5, 5, ie1g), ref;
    // A set ie1g pixel is left as it is.
    g1.Pixels_ie1g(2, 2, true);
    ref.Assign(g1);
    BitmapRemoveIsoPix1S(g1);
    EXPECT_TRUE(Gleich(g1, ref));
    // A black pixel stays black; NaN counts as non-zero.
    TIEBitmap f = Feld(ie32f, 3, 3, 0);
    f.Row<float>(1)[1] = std::nanf("");
    BitmapRemoveIsoPix1S(f);
    EXPECT_EQ(Wert(f, 1, 1), 0);
}
