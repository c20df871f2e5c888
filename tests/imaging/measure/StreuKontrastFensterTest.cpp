/*
 * Checks the window measures: BitmapStreuKontrast4, with a chosen window size, divisor n and
 * threshold t, and BitmapStreuKontrast5, a 3 x 3 standard deviation. Their in-place twins 4S and
 * 5S are checked too. Both write an ie16g map and return a TMittelMinMax record. Single-pixel and
 * checkerboard sources make the expected values traceable by hand, as the case comments show.
 * ie32f input yields a zero map.
 */
#include <gtest/gtest.h>

#include <string>

#include "imaging/measure/MessTestHilfe.h"
#include "imaging/measure/StreuKontrastFenster.h"

using namespace mess_test;

namespace {

TEST(StreuKontrastFenster, FlatImageGivesZero) {
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g}) {
        for (int wert : {10, 200}) {  // dark windows take the gain path
            // The 16-bit formats get the value times 257, so 10 and 200 mean the same level in
            // every format.
            const double v = (f == ie48RGB || f == ie16g) ? wert * 257.0 : wert;
            const TIEBitmap src = Flach(f, 12, 11, v);
            const std::string was =
                "format " + std::to_string(f) + " value " + std::to_string(wert);
            TIEBitmap map;
            // The size-only overload uses the default n and t.
            ErwarteRecord(BitmapStreuKontrast4(src, map, 5), 0, 0, 0, "4 " + was);
            ASSERT_EQ(map.PixelFormat(), ie16g);
            ASSERT_EQ(map.Width(), 12);
            ErwarteRinge(
                map, 0, 0, [](int) { return 0; }, "4 " + was);
            ErwarteRecord(BitmapStreuKontrast5(src, map), 0, 0, 0, "5 " + was);
            ErwarteRinge(
                map, 0, 0, [](int) { return 0; }, "5 " + was);
        }
    }
}

// reichweite is the Chebyshev radius of the windows that still contain the pixel: 1 for the 3 x 3
// window used by sizes 1 to 3, and 2 for the 5 x 5 window of size 4.
TEST(StreuKontrastFenster, WindowDeviationOfASinglePixel) {
    // One bright pixel on black; every window that holds it gets the same value, the others 0.
    struct Fall {
        const char* name;
        TIEPixelFormat format;
        double v;
        int size, n;
        float t;
        int reichweite, wert;
    };
    const Fall faelle[] = {
        // m = 20 per channel, s = 60: deviation 3 (160 + 8 * 20) = 960; 85 * 960 / 2.
        {"24", ie24RGB, 180, 3, 2, 0.0f, 1, 40800},
        {"48", ie48RGB, 180 * 257, 3, 2, 0.0f, 1, 40800},
        {"24 size 1", ie24RGB, 180, 1, 2, 0.0f, 1, 40800},
        // m = 10, gain (37 - 10) / 9 + 1 = 4: |40 - 360| + 8 * 40 = 640; 255 * 640 / 10 - 6553.
        {"8g gain", ie8g, 90, 3, 10, 0.1f, 1, 9767},
        {"16g gain", ie16g, 90 * 257, 2, 10, 0.1f, 1, 9767},
        // Size 4: a 5 x 5 window with area 16: m = 15, s = 45; 3 (235 + 24 * 15) = 1785.
        {"24 size 4", ie24RGB, 250, 4, 4, 0.0f, 2, 37931},
    };
    for (const Fall& f : faelle) {
        TIEBitmap map;
        const TMittelMinMax r =
            BitmapStreuKontrast4(Punkt(f.format, 9, 9, 4, 4, f.v), map, f.size, f.n, f.t);
        ErwarteRinge(
            map, 4, 4, [&](int d) { return d <= f.reichweite ? f.wert : 0; }, f.name);
        // Every window holding the pixel gets the same value, so that value is the record's
        // maximum, and windows without it give the minimum 0.
        EXPECT_EQ(r.Max, f.wert) << f.name;
        EXPECT_EQ(r.Min, 0) << f.name;
    }
}

TEST(StreuKontrastFenster, SmallSizesShareTheThreeByThreeWindow) {
    const TIEBitmap src = Zufall(ie24RGB, 12, 12, 4);
    TIEBitmap a, b, c, d, e;
    // Sizes 1, 2 and 3 must give identical maps, since all three use the 3 x 3 window.
    BitmapStreuKontrast4(src, a, 1, 3, 0.0f);
    BitmapStreuKontrast4(src, b, 2, 3, 0.0f);
    BitmapStreuKontrast4(src, c, 3, 3, 0.0f);
    // n = 0 must match n = 1.
    BitmapStreuKontrast4(src, d, 3, 0, 0.0f);  // n below 1 counts as 1
    BitmapStreuKontrast4(src, e, 3, 1, 0.0f);
    EXPECT_TRUE(Gleich(a, b));
    EXPECT_TRUE(Gleich(a, c));
    EXPECT_TRUE(Gleich(d, e));
    TIEBitmap s;
    // Assign copies the source first, because the in-place twin overwrites its argument with the
    // map.
    s.Assign(src);
    BitmapStreuKontrast4S(s, 3, 3, 0.0f);
    EXPECT_TRUE(Gleich(s, c));
}

// Values run from 100 to 103, since (x * y) % 4 is 0 to 3. With t = 1, no window gets above the
// threshold, so every sample and the maximum are 0.
TEST(StreuKontrastFenster, FullThresholdLeavesOnlyValuesAboveTheRange) {
    TIEBitmap src(12, 12, ie8g);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) Setze(src, x, y, 0, 100 + (x * y) % 4);
    TIEBitmap map;
    const TMittelMinMax r = BitmapStreuKontrast4(src, map, 3, 1, 1.0f);
    ErwarteRinge(
        map, 0, 0, [](int) { return 0; }, "t = 1");
    EXPECT_EQ(r.Max, 0);
}

// Window size 25 on a 30 x 30 random grey image.
TEST(StreuKontrastFenster, WideWindowLeavesAnOuterBand) {
    // size 25: h = 12, two more than the border, so a 2-pixel band of the result stays 0.
    const TIEBitmap src = Zufall(ie8g, 30, 30, 9);
    TIEBitmap map;
    BitmapStreuKontrast4(src, map, 25);
    ASSERT_EQ(map.Width(), 30);
    int innen = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // The band is two pixels wide on each side (x or y below 2, or at least 28). Those
            // pixels must be 0.
            const bool band = x < 2 || y < 2 || x >= 28 || y >= 28;
            if (band)
                EXPECT_EQ(Wert(map, x, y), 0) << x << ", " << y;
            else
                innen += Wert(map, x, y) > 0;
        }
    // The inner pixels must not all be 0, so the band check cannot pass on an empty map.
    EXPECT_GT(innen, 0);
}

TEST(StreuKontrastFenster, StandardDeviationOfThreeByThree) {
    // One 9 among eight 0: m = 1, Q = 64 + 8 = 72, value 8 for every window holding it.
    struct Fall {
        TIEPixelFormat format;
        int kanal;
        double v;
    };
    const Fall faelle[] = {
        {ie8g, 0, 9}, {ie16g, 0, 9 * 256}, {ie24RGB, 1, 9}, {ie48RGB, 2, 9 * 256}};
    for (const Fall& f : faelle) {
        // Only one channel is set, so colour formats show that a single channel's deviation
        // reaches the map unchanged.
        TIEBitmap src(7, 7, f.format);
        Setze(src, 3, 3, f.kanal, f.v);
        TIEBitmap map;
        const TMittelMinMax r = BitmapStreuKontrast5(src, map);
        // Every 3 x 3 window holding the pixel is the one 9 among eight 0, so Chebyshev distance 1
        // or less gives 8.
        ErwarteRinge(
            map, 3, 3, [](int d) { return d <= 1 ? 8 : 0; }, "format " + std::to_string(f.format));
        EXPECT_EQ(r.Max, 8);
    }
    // Checkerboard 0 / 9: every window has Q = 180 per channel. Grey: 13; colour
    // floor(sqrt(540)) = 23, the mean over three times the bordered area.
    for (TIEPixelFormat f : {ie8g, ie24RGB}) {
        TIEBitmap src(12, 12, f);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                for (int c = 0; c < Kanaele(f); ++c) Setze(src, x, y, c, (x + y) % 2 ? 9 : 0);
        TIEBitmap map;
        const TMittelMinMax r = BitmapStreuKontrast5(src, map);
        const int wert = f == ie8g ? 13 : 23;
        ErwarteRinge(
            map, 0, 0, [&](int) { return wert; }, "checkerboard");
        // The bordered 12 x 12 image is 32 x 32, of which 30 x 30 is computed. Grey gives 13 * 900
        // / 1024 = 11 and colour gives 23 * 900 / 3072 = 6.
        EXPECT_EQ(r.Mittel, static_cast<int>(wert * 900.0 / (1024.0 * Kanaele(f)))) << f;
    }
}

// ie32f is not a handled format.
TEST(StreuKontrastFenster, OtherFormatsGiveTheZeroMap) {
    TIEBitmap src = Zufall(ie8g, 6, 5, 2);
    src.SetPixelFormat(ie32f);
    TIEBitmap map;
    // The record reports Min 65535 above Max 0, and the map is ie16g zeros of the source's size.
    ErwarteRecord(BitmapStreuKontrast4(src, map, 3), 0, 65535, 0, "4");
    ASSERT_EQ(map.Width(), 6);
    ASSERT_EQ(map.PixelFormat(), ie16g);
    ErwarteRinge(
        map, 0, 0, [](int) { return 0; }, "4");
    // The in-place twin replaces the source itself with such a zero map, changing its format to
    // ie16g.
    ErwarteRecord(BitmapStreuKontrast5S(src), 0, 65535, 0, "5S");
    ASSERT_EQ(src.PixelFormat(), ie16g);
    ErwarteRinge(
        src, 0, 0, [](int) { return 0; }, "5S");
}

}  // namespace
