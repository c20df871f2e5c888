/*
 * Checks the 3 x 3 sharpness measures BitmapMSE33 and BitmapMCE33. These return an ie16g map and a
 * TMittelMinMax record. The file also covers the table-weighted overload, the normalised ie32f
 * variants, and the reduction factor k. Each test walks a case table and compares maps through
 * ErwarteRinge and records through ErwarteRecord. The expected numbers are traced in the comments
 * next to the cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/measure/MessTestHilfe.h"
#include "imaging/measure/Schaerfe33.h"

using namespace mess_test;

namespace {

using Mass = TMittelMinMax (*)(const TIEBitmap&, TIEBitmap&, int, float);

// Cases with x = 0 give 1 on a flat image. An offset of 1 / 65535, or x = 2, brings every sample
// to 0. The grey, colour, 48-bit and float formats all follow this.
TEST(Schaerfe33, FlatImageGivesOneMinusTheOffset) {
    struct Fall {
        const char* name;
        Mass mass;
        TIEPixelFormat format;
        double wert;
        int n;
        float x;
        int sample;
    };
    const Fall faelle[] = {
        {"MSE 8g", BitmapMSE33, ie8g, 77, 1, 0.0f, 1},
        {"MSE 24", BitmapMSE33, ie24RGB, 200, 0, 0.0f, 1},
        {"MSE 48 1/65535", BitmapMSE33, ie48RGB, 9000, 1, 1.0f / 65535.0f, 0},
        {"MSE 32f x>1", BitmapMSE33, ie32f, 0.5, 1, 2.0f, 0},
        {"MCE 16g", BitmapMCE33, ie16g, 1234, 5, 0.0f, 1},
        {"MCE 8g 1/65535", BitmapMCE33, ie8g, 3, 1, 1.0f / 65535.0f, 0},
    };
    for (const Fall& f : faelle) {
        // Larger than the 10-pixel border, so the whole bordered copy is flat.
        const TIEBitmap src = Flach(f.format, 12, 11, f.wert);
        TIEBitmap map;
        // n and x are passed straight through; the flat expectations here do not change with n (0,
        // 1 or 5).
        const TMittelMinMax r = f.mass(src, map, f.n, f.x);
        ASSERT_EQ(map.PixelFormat(), ie16g) << f.name;
        ASSERT_EQ(map.Width(), 12) << f.name;
        ASSERT_EQ(map.Height(), 11) << f.name;
        ErwarteRinge(
            map, 0, 0, [&](int) { return f.sample; }, f.name);
        // The mean divides by the bordered area, so a map of ones has mean 0.
        ErwarteRecord(r, 0, f.sample, f.sample, f.name);
    }
}

// With n = 0 the values match n = 1, and n = 4 halves them (1385 to 692, 489 to 244). For MCE, n =
// 5 gives the same values as n = 1.
TEST(Schaerfe33, BrightPixelRaisesItselfAndItsNeighbours) {
    // ie16g 100 on black: per channel d = 100. MSE: P = 8 (sum d^2); MCE: P = sum |d|^3.
    struct Fall {
        const char* name;
        Mass mass;
        int n;
        int mitte, ring;
    };
    const Fall faelle[] = {
        {"MSE", BitmapMSE33, 1, 1385, 489},  // sqrt(1.92e6), sqrt(2.4e5)
        {"MSE n 0", BitmapMSE33, 0, 1385, 489},  {"MSE n 4", BitmapMSE33, 4, 692, 244},
        {"MCE", BitmapMCE33, 1, 4898, 1732},  // sqrt(2.4e7), sqrt(3e6)
        {"MCE n 5", BitmapMCE33, 5, 4898, 1732},
    };
    for (const Fall& f : faelle) {
        TIEBitmap map;
        // The bright pixel sits at the centre (3, 3) of a 7 x 7 image, so its whole 3 x 3 ring is
        // inside the image.
        const TMittelMinMax r = f.mass(Punkt(ie16g, 7, 7, 3, 3, 100), map, f.n, 0.0f);
        // Pixels two or more steps away see no difference and keep the flat floor value of 1.
        ErwarteRinge(
            map, 3, 3, [&](int d) { return d == 0   ? f.mitte
                                           : d == 1 ? f.ring
                                                    : 1; }, f.name);
        EXPECT_EQ(r.Min, 1) << f.name;
        EXPECT_EQ(r.Max, f.mitte) << f.name;
    }
}

// Each reflected copy adds the centre's contribution again. The MSE ring value sqrt(2.4e5) = 489
// becomes sqrt(4.8e5) = 692 at an edge and sqrt(9.6e5) = 979 at a corner. MCE gives sqrt(6e6) =
// 2449 and sqrt(1.2e7) = 3464.
TEST(Schaerfe33, MirrorBorderCountsTheReflectedNeighbours) {
    // 3 x 3 with a bright centre: an edge pixel sees the centre twice (once reflected), a
    // corner pixel four times.
    struct Fall {
        const char* name;
        Mass mass;
        int mitte, kante, ecke;
    };
    const Fall faelle[] = {{"MSE", BitmapMSE33, 1385, 692, 979},
                           {"MCE", BitmapMCE33, 4898, 2449, 3464}};
    for (const Fall& f : faelle) {
        TIEBitmap map;
        // All three ie48RGB channels are set to 100, and the centre still gives 1385, the value of
        // the ie16g single-pixel case.
        TIEBitmap src(3, 3, ie48RGB);
        for (int c = 0; c < 3; ++c) Setze(src, 1, 1, c, 100);
        f.mass(src, map, 1, 0.0f);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                // Counts how many coordinates are off the centre: 0 is the centre, 1 an edge
                // pixel, 2 a corner.
                const int rand = (x != 1) + (y != 1);
                const int want = rand == 0 ? f.mitte : rand == 1 ? f.kante : f.ecke;
                EXPECT_EQ(Wert(map, x, y), want) << f.name << " (" << x << ", " << y << ")";
            }
    }
}

// The same flat image goes through tables that differ only in their weights, so any change in the
// map comes from the weight B.
TEST(Schaerfe33, BrightnessWeightedMeasure) {
    // Flat ie8g 128: words 32896, luminance index 128, D = 1.2.
    const TIEBitmap src = Flach(ie8g, 12, 12, 128);
    std::vector<float> halb(256, 0.0f);
    halb[128] = 0.5f;
    struct Fall {
        const char* name;
        std::vector<float> tabelle;
        int sample;
        TMittelMinMax record;
    };
    // With B = 0.5, 2 B (512 B + D) = 257.2 gives 257, and the mean is 257 * 841 / 1024 = 211. A
    // 255-entry table leaves a zero map whose record reports Min 65535 above Max 0. The 257-entry
    // table of ones is accepted.
    const Fall faelle[] = {
        // 2 B (512 B + D): B = 1 gives 1026.4; the mean spreads the 29 x 29 computed samples
        // over the 32 x 32 bordered map: 1026 * 841 / 1024 = 842.6.
        {"ones", std::vector<float>(257, 1.0f), 1026, {842, 1026, 1026}},
        {"half at 128", halb, 257, {211, 257, 257}},
        {"zeros", std::vector<float>(256, 0.0f), 0, {0, 0, 0}},
        {"short table", std::vector<float>(255, 1.0f), 0, {0, 65535, 0}},
    };
    for (const Fall& f : faelle) {
        TIEBitmap map;
        const TMittelMinMax r = BitmapMSE33(src, map, f.tabelle, 1, 0.0f);
        ASSERT_EQ(map.Width(), 12) << f.name;
        ASSERT_EQ(map.PixelFormat(), ie16g) << f.name;
        ErwarteRinge(
            map, 0, 0, [&](int) { return f.sample; }, f.name);
        ErwarteRecord(r, f.record.Mittel, f.record.Min, f.record.Max, f.name);
    }
    // The short table gives the zero float map too.
    TIEBitmap fl;
    // A 10-entry table is also too short for the float variant, which then writes zeros in ie32f.
    BitmapMSE33_f(src, fl, std::vector<float>(10, 1.0f), 1, 0.0f);
    ASSERT_EQ(fl.PixelFormat(), ie32f);
    ErwarteRinge(
        fl, 0, 0, [](int) { return 0.0; }, "short table float");
}

// Normalisation maps a raw value r to (r - 1) / (max - 1). The raw minimum 1 becomes 0 and the
// maximum becomes exactly 1.
TEST(Schaerfe33, NormalisedMapsSkipRowAndColumnZero) {
    // Bright pixel at (1, 1): the maximum 1385 there, the corner (0, 0) 979 before
    // normalising; row 0 and column 0 stay 0.
    using Norm = void (*)(const TIEBitmap&, TIEBitmap&, float);
    struct Fall {
        const char* name;
        Norm norm;
        int max, nachbar;
    };
    const Fall faelle[] = {
        {"MSE_f", static_cast<Norm>(BitmapMSE33_f), 1385, 489},
        {"MCE_f", BitmapMCE33_f, 4898, 1732},
    };
    for (const Fall& f : faelle) {
        TIEBitmap src(6, 6, ie48RGB);
        for (int c = 0; c < 3; ++c) Setze(src, 1, 1, c, 100);
        TIEBitmap out;
        // The MSE_f overload is picked by the static_cast, because the name also has other
        // overloads.
        f.norm(src, out, 0.0f);
        ASSERT_EQ(out.PixelFormat(), ie32f) << f.name;
        ASSERT_EQ(out.Width(), 6) << f.name;
        const float q = static_cast<float>(1.0 / (f.max - 1));
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Wert(out, i, 0), 0.0) << f.name;
            EXPECT_EQ(Wert(out, 0, i), 0.0) << f.name;
        }
        EXPECT_EQ(Wert(out, 1, 1), 1.0) << f.name;
        // (2, 2) is a ring neighbour with raw 489. For MSE it must read (489 - 1) / 1384.
        EXPECT_FLOAT_EQ(static_cast<float>(Wert(out, 2, 2)), static_cast<float>(f.nachbar - 1) * q)
            << f.name;
        // (4, 4) is out of reach of the bright pixel, so its raw value is the minimum and
        // normalises to 0.
        EXPECT_EQ(Wert(out, 4, 4), 0.0) << f.name;

        // With Max equal to Min, the normaliser would divide by zero. The expected result is a map
        // of zeros instead.
        f.norm(Flach(ie24RGB, 12, 12, 90), out, 0.0f);  // Max = Min: every sample 0
        ErwarteRinge(
            out, 0, 0, [](int) { return 0.0; }, f.name);
    }
}

// Checks the reduction factor k of BitmapMSE33_f on a 3 x 9 image.
TEST(Schaerfe33, ReductionFactorLeavesAtLeastOnePixel) {
    const TIEBitmap src = Zufall(ie24RGB, 3, 9, 7);
    TIEBitmap k3, k7, k2;
    BitmapMSE33_f(src, k3, 0.0f, 3);
    // The width is 3, so k = 7 gives the same map as k = 3 and still keeps the source's size.
    BitmapMSE33_f(src, k7, 0.0f, 7);  // limited to 3
    // This overload takes n = 1, then the offset, then k = 2. The output must stay inside the
    // normalised range [0, 1].
    BitmapMSE33_f(src, k2, 1, 0.0f, 2);
    ASSERT_EQ(k7.Width(), 3);
    ASSERT_EQ(k7.Height(), 9);
    EXPECT_TRUE(Gleich(k3, k7));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_GE(Wert(k2, x, y), 0.0);
            EXPECT_LE(Wert(k2, x, y), 1.0);
        }
    TIEBitmap k0, k1;  // k below 1 counts as 1
    // k = -2 must match the call without k, so any k below 1 behaves as 1.
    BitmapMSE33_f(src, k0, 1, 0.0f, -2);
    BitmapMSE33_f(src, k1, 1, 0.0f);
    EXPECT_TRUE(Gleich(k0, k1));
}

}  // namespace
