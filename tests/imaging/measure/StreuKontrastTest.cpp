/*
 * Checks the scatter-contrast measures BitmapStreuKontrast1 and 2, the members 2A to 2D and 2_8g
 * that take a divisor n and a threshold t, and their in-place S twins. Most measures write an
 * ie16g map; 2_8g writes ie8g. Each measure returns a TMittelMinMax record. Single-pixel and flat
 * sources keep the expected values traceable by hand: by distance, across formats, under negative
 * thresholds and after spreading. Shared case tables such as kMitSchwelle let the same check run
 * over every member with the (source, map, n, t) signature.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imaging/measure/MessTestHilfe.h"
#include "imaging/measure/StreuKontrast.h"

using namespace mess_test;

namespace {

using Mit = TMittelMinMax (*)(const TIEBitmap&, TIEBitmap&, int, float);
using Ohne = TMittelMinMax (*)(const TIEBitmap&, TIEBitmap&);

// Wraps BitmapStreuKontrast2_8g in a plain function of the Mit signature, so it can sit in the
// tables beside the other members.
TMittelMinMax K2_8g(const TIEBitmap& s, TIEBitmap& d, int n, float t) {
    return BitmapStreuKontrast2_8g(s, d, n, t);
}

struct Member {
    const char* name;
    Mit fn;
};
// The five members that take a divisor n and a threshold t. Several tests loop over them.
const Member kMitSchwelle[] = {{"2A", BitmapStreuKontrast2A},
                               {"2B", BitmapStreuKontrast2B},
                               {"2C", BitmapStreuKontrast2C},
                               {"2D", BitmapStreuKontrast2D},
                               {"2_8g", K2_8g}};

TEST(StreuKontrast, FlatImageGivesZeroEverywhere) {
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g}) {
        // 140 is used for the 8-bit formats and 30000 for the 16-bit formats.
        const TIEBitmap src = Flach(f, 12, 11, f == ie8g || f == ie24RGB ? 140 : 30000);
        const std::string fmt = " format " + std::to_string(f);
        for (Ohne fn : {BitmapStreuKontrast1, BitmapStreuKontrast2}) {
            TIEBitmap map;
            const TMittelMinMax r = fn(src, map);
            ASSERT_EQ(map.Width(), 12);
            ASSERT_EQ(map.Height(), 11);
            ASSERT_EQ(map.PixelFormat(), ie16g);
            ErwarteRinge(
                map, 0, 0, [](int) { return 0; }, "1/2" + fmt);
            ErwarteRecord(r, 0, 0, 0, "1/2" + fmt);
        }
        for (const Member& m : kMitSchwelle) {
            TIEBitmap map;
            // n = 1 and t = 0, so neither the divisor nor the threshold shifts the zero result.
            const TMittelMinMax r = m.fn(src, map, 1, 0.0f);
            ErwarteRinge(
                map, 0, 0, [](int) { return 0; }, m.name + fmt);
            ErwarteRecord(r, 0, 0, 0, m.name + fmt);
        }
    }
}

TEST(StreuKontrast, SinglePixelOnBlack) {
    // ie8g, one pixel on black; the map by the distance to that pixel (0, 1, 2, farther).
    struct Fall {
        const char* name;
        double wert;
        std::function<TMittelMinMax(const TIEBitmap&, TIEBitmap&)> fn;
        int d0, d1, d2;
        int max;
    };
    // A d1 of -1 marks measure 1, whose ring is not uniform. 2B shows spreading: its d1 equals its
    // d0, and its d2 equals the ring value of 2A.
    const Fall faelle[] = {
        {"1", 100, [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast1(s, d); },
         34000, -1, 0, 34000},
        {"2", 50, [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast2(s, d); },
         34000, 4250, 0, 34000},
        {"2A", 10,
         [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast2A(s, d, 1, 0.0f); },
         61200, 7650, 0, 61200},
        {"2B", 10,
         [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast2B(s, d, 1, 0.0f); },
         61200, 61200, 7650, 61200},
    };
    for (const Fall& f : faelle) {
        TIEBitmap map;
        const TMittelMinMax r = f.fn(Punkt(ie8g, 9, 9, 4, 4, f.wert), map);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const int dx = std::abs(x - 4), dy = std::abs(y - 4), d = std::max(dx, dy);
                int want = d == 0 ? f.d0 : d == 1 ? f.d1 : d == 2 ? f.d2 : 0;
                // The one-pixel value is 17000 at the four direct neighbours (dx + dy == 1) and 0
                // at the four diagonals.
                if (want < 0) want = dx + dy == 1 ? 17000 : 0;  // 1: direct 17000, diagonal 0
                EXPECT_EQ(Wert(map, x, y), want) << f.name << " (" << x << ", " << y << ")";
            }
        EXPECT_EQ(r.Max, f.max) << f.name;
        EXPECT_EQ(r.Min, 0) << f.name;
    }
}

TEST(StreuKontrast, ScalesOfTheFormats) {
    // One pixel of value v (every channel) on black; centre and ring-1 values, and for the
    // spreading members the value at distance 2.
    struct Fall {
        const char* name;
        Mit fn;
        TIEPixelFormat format;
        double v;
        int n;
        float t;
        int d0, d1, d2;
    };
    // The lambda captures nothing, so it converts to a Mit pointer; it ignores n and t because
    // measure 2 takes neither.
    auto K2 = [](const TIEBitmap& s, TIEBitmap& d, int, float) {
        return BitmapStreuKontrast2(s, d);
    };
    // 2D spreads 2C: both have centre 10198, 2D copies it onto ring 1 and moves 2C's ring value
    // 1273 to distance 2.
    const Fall faelle[] = {
        {"2 48", K2, ie48RGB, 400, 1, 0.0f, 2400, 300, 0},   // S = 9600, 1200; / 4
        {"2 24", K2, ie24RGB, 10, 1, 0.0f, 20400, 2550, 0},  // 85 S
        {"2 16g", K2, ie16g, 300, 1, 0.0f, 800, 100, 0},     // S / 3
        {"2A 48 n 2", BitmapStreuKontrast2A, ie48RGB, 400, 2, 0.0f, 4800, 600, 0},
        // 128 trunc(0.0001 * 196605) = 2432
        {"2A 48 t", BitmapStreuKontrast2A, ie48RGB, 400, 1, 0.0001f, 7168, 0, 0},
        {"2A 24 t", BitmapStreuKontrast2A, ie24RGB, 10, 1, 0.01f, 19805, 1955, 0},  // 240-7, 30-7
        {"2B 24 t", BitmapStreuKontrast2B, ie24RGB, 10, 1, 0.01f, 18615, 18615, 765},  // 3 x 7
        {"2A 16g", BitmapStreuKontrast2A, ie16g, 300, 1, 0.0f, 7200, 900, 0},
        {"2C 16g t", BitmapStreuKontrast2C, ie16g, 300, 1, 0.01f, 6545, 245, 0},  // - 655
        {"2C 8g n 2 t", BitmapStreuKontrast2C, ie8g, 10, 2, 0.01f, 10198, 1273, 0},
        {"2D 8g n 2 t", BitmapStreuKontrast2D, ie8g, 10, 2, 0.01f, 10198, 10198, 1273},
        {"2C 48", BitmapStreuKontrast2C, ie48RGB, 400, 3, 0.0f, 3200, 400, 0},
        {"2C 24", BitmapStreuKontrast2C, ie24RGB, 10, 1, 0.0f, 20400, 2550, 0},
        {"8g 24", K2_8g, ie24RGB, 10, 1, 0.0f, 240, 30, 0},
        {"8g 24 limit", K2_8g, ie24RGB, 20, 1, 0.02f, 255, 45, 0},  // 480 - 15, 60 - 15
        {"8g 48", K2_8g, ie48RGB, 2550, 1, 0.0f, 240, 30, 0},       // 61200 / 255
        {"8g 16g n 2", K2_8g, ie16g, 2550, 2, 0.0f, 40, 5, 0},      // 20400 / 255 / 2
        {"8g 8g n 2", K2_8g, ie8g, 20, 2, 0.0f, 80, 10, 0},         // 160 / 2
    };
    for (const Fall& f : faelle) {
        TIEBitmap map;
        const TMittelMinMax r = f.fn(Punkt(f.format, 9, 9, 4, 4, f.v), map, f.n, f.t);
        // Cases named with the prefix "8g " belong to 2_8g and expect an ie8g map. All others
        // expect ie16g.
        ASSERT_EQ(map.PixelFormat(), std::string(f.name).rfind("8g ", 0) == 0 ? ie8g : ie16g)
            << f.name;
        ErwarteRinge(
            map, 4, 4, [&](int d) { return d == 0   ? f.d0
                                           : d == 1 ? f.d1
                                           : d == 2 ? f.d2
                                                    : 0; },
            f.name);
        // The centre is the largest value in every case, so it is also the record's maximum.
        EXPECT_EQ(r.Max, f.d0) << f.name;
    }
}

// Checks that 2B and 2D give, at each pixel, the largest value of 2A and 2C over the 3 x 3
// neighbourhood.
TEST(StreuKontrast, SpreadingTakesTheLargestValueOfTheNeighbourhood) {
    // Away from ie24RGB, 2B is 2A spread and 2D is 2C spread; the mirror band repeats the
    // values about the edge pixel, so at the edges the neighbourhood reads mirrored positions.
    auto spiegel = [](int i, int n) { return i < 0 ? -i : (i >= n ? 2 * (n - 1) - i : i); };
    // ie24RGB is left out, because there the spread members differ from their counterparts
    // (compare "2A 24 t" and "2B 24 t").
    for (TIEPixelFormat f : {ie48RGB, ie16g, ie8g}) {
        const TIEBitmap src = Zufall(f, 13, 12, 23 + f);
        const std::pair<Mit, Mit> paare[] = {{BitmapStreuKontrast2A, BitmapStreuKontrast2B},
                                             {BitmapStreuKontrast2C, BitmapStreuKontrast2D}};
        for (const auto& [punkt, breit] : paare) {
            TIEBitmap a, b;
            punkt(src, a, 3, 0.02f);
            breit(src, b, 3, 0.02f);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 13; ++x) {
                    // Starting at 0 is enough, because every map value is non-negative.
                    double m = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            m = std::max(m, Wert(a, spiegel(x + dx, 13), spiegel(y + dy, 12)));
                    ASSERT_EQ(Wert(b, x, y), m) << "format " << f << " (" << x << ", " << y << ")";
                }
        }
    }
}

TEST(StreuKontrast, NegativeThresholdRaisesEveryValue) {
    // Flat black 12 x 11: S = 0 everywhere; t = -0.01 gives trunc(-0.01 K).
    struct Fall {
        const char* name;
        Mit fn;
        TIEPixelFormat format;
        int wert;
    };
    const Fall faelle[] = {
        {"2A 8g", BitmapStreuKontrast2A, ie8g, 1530},  // q = 255 * 2, V = 3 q
        {"2B 8g", BitmapStreuKontrast2B, ie8g, 1530},
        {"2C 8g", BitmapStreuKontrast2C, ie8g, 2},       // X = 0 > -2
        {"2D 24", BitmapStreuKontrast2D, ie24RGB, 7},    // trunc(-7.65)
        {"2A 24", BitmapStreuKontrast2A, ie24RGB, 595},  // 85 * 7
        {"2_8g 16g", K2_8g, ie16g, 6},                   // g = 3 trunc(-2.55)
    };
    for (const Fall& f : faelle) {
        TIEBitmap map;
        // A black flat image with t = -0.01 on each member. Each case's value column gives the
        // constant every pixel must take, and it must also be the minimum.
        const TMittelMinMax r = f.fn(Flach(f.format, 12, 11, 0), map, 1, -0.01f);
        ErwarteRinge(
            map, 0, 0, [&](int) { return f.wert; }, f.name);
        EXPECT_EQ(r.Min, f.wert) << f.name;
    }
}

TEST(StreuKontrast, DivisorBelowOneCountsAsOne) {
    const TIEBitmap src = Zufall(ie24RGB, 8, 7, 11);
    for (const Member& m : kMitSchwelle) {
        TIEBitmap a, b;
        // n = 0 and n = 1 must match in both the map and the record's maximum.
        const TMittelMinMax ra = m.fn(src, a, 0, 0.05f);
        const TMittelMinMax rb = m.fn(src, b, 1, 0.05f);
        EXPECT_TRUE(Gleich(a, b)) << m.name;
        EXPECT_EQ(ra.Max, rb.Max) << m.name;
        // a is reused for n = -4, which must also equal the n = 1 map.
        m.fn(src, a, -4, 0.05f);
        EXPECT_TRUE(Gleich(a, b)) << m.name;
    }
}

TEST(StreuKontrast, MeanSumsInDoubleOverTheBorderedArea) {
    // ie16g checkerboard 0 / 30001 (the mirror border keeps the pattern): S = 4 * 30001 at
    // every computed pixel, written 40001 on the (Wb - 2) x (Hb - 2) inner bordered rows.
    // A single-precision sum drifts by far more than 1 over these 100000 samples.
    const int n = 300;
    TIEBitmap src(n, n, ie16g);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) Setze(src, x, y, 0, (x + y) % 2 ? 30001 : 0);
    TIEBitmap map;
    const TMittelMinMax r = BitmapStreuKontrast2(src, map);
    // The border adds 10 on each side, so the bordered side is 320. The mean is 40001 * 318 * 318
    // / (320 * 320) = 39502.
    const double b = n + 20;
    EXPECT_EQ(r.Mittel, static_cast<int>(40001.0 * (b - 2) * (b - 2) / (b * b)));
    EXPECT_EQ(r.Max, 40001);
    EXPECT_EQ(r.Min, 40001);

    // Colour divides by three times the area: ie24RGB 0 / 1 gives 85 * 12 = 1020.
    TIEBitmap farbe(12, 12, ie24RGB);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 3; ++c) Setze(farbe, x, y, c, (x + y) % 2);
    const TMittelMinMax rf = BitmapStreuKontrast2(farbe, map);
    // The colour mean is 1020 * 900 / 3072 = 298.
    EXPECT_EQ(rf.Mittel, static_cast<int>(1020.0 * 30 * 30 / (3.0 * 32 * 32)));
}

TEST(StreuKontrast, OtherFormatsGiveTheZeroMap) {
    TIEBitmap src = Zufall(ie8g, 6, 5, 1);
    src.SetPixelFormat(ie32f);
    TIEBitmap map;
    // ie32f is not handled. The record reports Min 65535 above Max 0, with a zero ie16g map of the
    // source's size.
    ErwarteRecord(BitmapStreuKontrast1(src, map), 0, 65535, 0, "1");
    ASSERT_EQ(map.PixelFormat(), ie16g);
    ASSERT_EQ(map.Width(), 6);
    ErwarteRinge(
        map, 0, 0, [](int) { return 0; }, "1");
    for (const Member& m : kMitSchwelle) {
        ErwarteRecord(m.fn(src, map, 1, 0.0f), 0, 65535, 0, m.name);
        // The height check confirms that each member resizes the reused map to the 6 x 5 source.
        ASSERT_EQ(map.Height(), 5) << m.name;
        ErwarteRinge(
            map, 0, 0, [](int) { return 0; }, m.name);
    }
}

TEST(StreuKontrast, InPlaceTwinsReplaceTheImageByItsMap) {
    const TIEBitmap src = Zufall(ie48RGB, 7, 6, 5);
    using S = TMittelMinMax (*)(TIEBitmap&, int, float);
    struct Fall {
        const char* name;
        Mit fn;
        S twin;
    };
    const Fall faelle[] = {{"2A", BitmapStreuKontrast2A, BitmapStreuKontrast2AS},
                           {"2B", BitmapStreuKontrast2B, BitmapStreuKontrast2BS},
                           {"2C", BitmapStreuKontrast2C, BitmapStreuKontrast2CS},
                           {"2D", BitmapStreuKontrast2D, BitmapStreuKontrast2DS},
                           {"2_8g", K2_8g, BitmapStreuKontrast2S_8g}};
    for (const Fall& f : faelle) {
        TIEBitmap want, bild;
        // The same n = 2 and t = 0.001 go to both forms, so the in-place result must equal the map
        // written to a separate destination, record included.
        const TMittelMinMax r = f.fn(src, want, 2, 0.001f);
        // Assign copies the constant source into the bitmap that the twin overwrites.
        bild.Assign(src);
        const TMittelMinMax s = f.twin(bild, 2, 0.001f);
        EXPECT_TRUE(Gleich(bild, want)) << f.name;
        ErwarteRecord(s, r.Mittel, r.Min, r.Max, f.name);
    }
    using T = TMittelMinMax (*)(TIEBitmap&);
    const std::pair<Ohne, T> ohne[] = {{BitmapStreuKontrast1, BitmapStreuKontrast1S},
                                       {BitmapStreuKontrast2, BitmapStreuKontrast2S}};
    for (const auto& [fn, twin] : ohne) {
        TIEBitmap want, bild;
        fn(src, want);
        bild.Assign(src);
        twin(bild);
        EXPECT_TRUE(Gleich(bild, want));
    }
}

}  // namespace
