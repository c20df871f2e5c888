#include <gtest/gtest.h>

#include <string>

#include "imaging/measure/MessTestHilfe.h"
#include "imaging/measure/StreuKontrastPaare.h"

using namespace mess_test;

namespace {

using Ohne = TMittelMinMax (*)(const TIEBitmap&, TIEBitmap&);

TEST(StreuKontrastPaare, FlatImageGivesZero) {
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g}) {
        for (Ohne fn : {BitmapStreuKontrast3, BitmapStreuKontrast6, BitmapStreuKontrast7}) {
            TIEBitmap map;
            const TMittelMinMax r = fn(Flach(f, 12, 11, 99), map);
            ASSERT_EQ(map.PixelFormat(), ie16g);
            ASSERT_EQ(map.Width(), 12);
            ErwarteRinge(
                map, 0, 0, [](int) { return 0; }, "format " + std::to_string(f));
            ErwarteRecord(r, 0, 0, 0, "format " + std::to_string(f));
        }
    }
}

// Value of the 3 x 3 neighbourhood of a single bright pixel, by offset (dx, dy) of the output
// pixel from it; 0 elsewhere.
void ErwarteNachbarn(const TIEBitmap& map, int px, int py, const int (&want)[3][3],
                     const std::string& was) {
    for (int y = 0; y < map.Height(); ++y)
        for (int x = 0; x < map.Width(); ++x) {
            const int dx = x - px, dy = y - py;
            const int w = (std::abs(dx) <= 1 && std::abs(dy) <= 1) ? want[dy + 1][dx + 1] : 0;
            EXPECT_EQ(Wert(map, x, y), w) << was << " (" << dx << ", " << dy << ")";
        }
}

TEST(StreuKontrastPaare, SinglePixelCountsOnlyThePairsOfEachWindow) {
    TIEBitmap map;
    // Grey list: the pixel with L-C, C-R (2 each) and U-C, C-D; 255 per count.
    const TMittelMinMax r = BitmapStreuKontrast3(Punkt(ie8g, 9, 9, 4, 4, 1), map);
    ErwarteNachbarn(map, 4, 4, {{255, 1020, 255}, {1530, 1530, 1530}, {1020, 1020, 1020}},
                    "3 grey");
    EXPECT_EQ(r.Max, 1530);

    // Colour list, one channel set: the centre has 10 counts (the four diagonal centre pairs
    // too), the upper-left neighbour 3 (C-DR, UL-DR, R-DR); 85 per count.
    TIEBitmap farbe(9, 9, ie24RGB);
    Setze(farbe, 4, 4, 2, 1);
    BitmapStreuKontrast3(farbe, map);
    EXPECT_EQ(Wert(map, 4, 4), 850);
    EXPECT_EQ(Wert(map, 3, 3), 255);
    EXPECT_EQ(Wert(map, 2, 2), 0);

    // ie16g and ie48RGB divide by 3 and 4: 6 * 300 / 3, and 10 * 3 * 400 / 4.
    BitmapStreuKontrast3(Punkt(ie16g, 9, 9, 4, 4, 300), map);
    EXPECT_EQ(Wert(map, 4, 4), 600);
    BitmapStreuKontrast3(Punkt(ie48RGB, 9, 9, 4, 4, 400), map);
    EXPECT_EQ(Wert(map, 4, 4), 3000);
}

TEST(StreuKontrastPaare, SixAddsTheStrongestSobelResponse) {
    // ie8g 1 on black. Scatter part (grey list of 6): centre 14, left and right neighbours 7.
    // Edge part: the left neighbour sees the pixel on its right (orientation 0 weighs it 2),
    // the right neighbour only negative responses, the centre weight of every kernel is 0.
    // The edge image is widened to 16 bits (v * 257).
    TIEBitmap map;
    const TMittelMinMax r = BitmapStreuKontrast6(Punkt(ie8g, 9, 9, 4, 4, 1), map);
    EXPECT_EQ(Wert(map, 4, 4), 14);
    EXPECT_EQ(Wert(map, 3, 4), 7 + 2 * 257);
    EXPECT_EQ(Wert(map, 5, 4), 7);
    EXPECT_EQ(r.Max, 14);
}

TEST(StreuKontrastPaare, SixAndSevenAreTheSame) {
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g}) {
        const TIEBitmap src = Zufall(f, 13, 12, 17 + f);
        TIEBitmap a, b;
        const TMittelMinMax ra = BitmapStreuKontrast6(src, a);
        const TMittelMinMax rb = BitmapStreuKontrast7(src, b);
        EXPECT_TRUE(Gleich(a, b)) << f;
        ErwarteRecord(rb, ra.Mittel, ra.Min, ra.Max, "format " + std::to_string(f));
        EXPECT_GT(ra.Max, 0) << f;
        TIEBitmap s;
        s.Assign(src);
        BitmapStreuKontrast7S(s);
        EXPECT_TRUE(Gleich(s, a)) << f;
    }
}

TEST(StreuKontrastPaare, OtherFormats) {
    TIEBitmap src = Zufall(ie8g, 6, 5, 2);
    src.SetPixelFormat(ie32f);
    TIEBitmap map;
    ErwarteRecord(BitmapStreuKontrast3(src, map), 0, 65535, 0, "3");
    ASSERT_EQ(map.Width(), 6);
    ASSERT_EQ(map.PixelFormat(), ie16g);
    ErwarteRinge(
        map, 0, 0, [](int) { return 0; }, "3");
    // 6 keeps only the edge image; its record stays empty.
    ErwarteRecord(BitmapStreuKontrast6(src, map), 0, 65535, 0, "6");
    ASSERT_EQ(map.Width(), 6);
    ASSERT_EQ(map.PixelFormat(), ie16g);
}

}  // namespace
