/*
 * Checks the table-driven blends, in which a float table indexed by the source brightness gives
 * the source weight and the table's complement weights the destination. They come in plain,
 * weight-plane and in-place forms, alongside the constant-factor Z and Q blends. The table must
 * have 256 entries for 8-bit formats and 65536 for 16-bit ones, float and bit formats are refused,
 * and a refused call leaves the destination as it was. The weight-plane forms keep a running float
 * weight per pixel in a separate ie32f plane, which must be at least the source's size.
 */
#include "imaging/twoimage/BildZweiTabelle.h"

#include <gtest/gtest.h>

#include "BildZweiTestHilfen.h"
#include "foundation/Konstanten.h"

using namespace zwei_test;

TEST(BildZweiTabelle, TableLengthsAndFormats) {
    const std::vector<float> t255(255, 1.0f), t256(256, 1.0f), t65535(65535, 1.0f),
        t65536(65536, 1.0f);
    struct Case {
        TIEPixelFormat f;
        const std::vector<float>* table;
        int expected;
    };
    // Lengths go by sample depth: ie16g with 256 entries and ie24RGB with 255 are both refused,
    // and ie32f and ie1g are refused whatever the length.
    const Case cases[] = {
        {ie48RGB, &t65535, ERR_FILTERARRAYDIMENSIONFALSCH},
        {ie48RGB, &t65536, 0},
        {ie16g, &t256, ERR_FILTERARRAYDIMENSIONFALSCH},
        {ie24RGB, &t255, ERR_FILTERARRAYDIMENSIONFALSCH},
        {ie24RGB, &t256, 0},
        {ie8g, &t256, 0},
        {ie32f, &t65536, ERR_TABELLENFORMAT},
        {ie1g, &t65536, ERR_TABELLENFORMAT},
    };
    for (const auto& c : cases) {
        TIEBitmap s = Flach(2, 2, c.f, 1), d = Flach(2, 2, c.f, 0);
        TIEBitmap z = Flach(2, 2, ie32f, 1);
        EXPECT_EQ(BitmapsMittelnMitArrayQ(s, d, *c.table), c.expected) << c.f;
        EXPECT_EQ(BitmapsMittelnMitArrayQZ(s, d, z, *c.table, 1.0f), c.expected) << c.f;
        // A refused call must leave the destination all zero, as it was built.
        if (c.expected != 0) {
            EXPECT_TRUE(Gleich(d, Flach(2, 2, c.f, 0))) << c.f;
        }
    }
    // The per-depth operations hand other depths on, and leave unhandled formats alone.
    TIEBitmap s = Flach(1, 1, ie24RGB, 100), d = Flach(1, 1, ie24RGB, 50);
    // The 16-bit entry point hands ie24RGB on and blends: with all entries 1, 100 and 50 give 75.
    // An ie32f pair returns 0 and keeps its 0.
    EXPECT_EQ(BitmapsMittelnMitArrayQ16(s, d, t256), 0);
    EXPECT_EQ(Samples(d)[0], 75);
    TIEBitmap f = Flach(1, 1, ie32f, 1), fd = Flach(1, 1, ie32f, 0);
    EXPECT_EQ(BitmapsMittelnMitArrayQ16(f, fd, t65536), 0);
    EXPECT_EQ(Samples(fd)[0], 0);
}

TEST(BildZweiTabelle, WeightsComeFromTheSourceBrightnessAndTheComplement) {
    // t[i] = i / 255: complement c[i] = 1 - t[i] (max 1, min 0).
    std::vector<float> t(256);
    for (int i = 0; i < 256; ++i) t[i] = i / 255.0f;
    TIEBitmap s = Bild(2, 1, ie24RGB, {255, 255, 255, 0, 0, 0});
    TIEBitmap d = Bild(2, 1, ie24RGB, {0, 100, 200, 10, 20, 30});
    ASSERT_EQ(BitmapsMittelnMitArrayQ(s, d, t), 0);
    // White reads t[255] = 1 (source only); black reads t[0] = 0 (destination only).
    EXPECT_EQ(Samples(d), (std::vector<double>{255, 255, 255, 10, 20, 30}));

    // 48-bit white reads the last of 65536 entries.
    std::vector<float> t16(65536, 0.0f);
    t16[65535] = 1.0f;
    TIEBitmap s48 = Flach(1, 1, ie48RGB, 65535), d48 = Flach(1, 1, ie48RGB, 5);
    ASSERT_EQ(BitmapsMittelnMitArrayQ(s48, d48, t16), 0);
    EXPECT_EQ(Samples(d48), (std::vector<double>{65535, 65535, 65535}));

    // Grey images use t[0] and its complement everywhere.
    std::vector<float> g(256, 0.0f);
    g[0] = 0.25f;
    g[200] = 1.0f;  // max 1, min 0: c[0] = 0.75
    TIEBitmap sg = Bild(2, 1, ie8g, {200, 100}), dg = Bild(2, 1, ie8g, {0, 0});
    ASSERT_EQ(BitmapsMittelnMitArrayQ(sg, dg, g), 0);
    // 200 x 0.25 + 0 x 0.75 = 50 and 100 x 0.25 = 25, even though g[200] is 1: a grey source's own
    // value does not pick the entry.
    EXPECT_EQ(Samples(dg), (std::vector<double>{50, 25}));

    // All entries 1: the floored mean; source and destination may be one bitmap.
    TIEBitmap a = Bild(2, 1, ie16g, {3, 65535}), b = Bild(2, 1, ie16g, {4, 0});
    ASSERT_EQ(BitmapsMittelnMitArrayQ(a, b, std::vector<float>(65536, 1.0f)), 0);
    // floor((3 + 4) / 2) = 3 and floor(65535 / 2) = 32767; blending a with itself then leaves 3
    // and 65535.
    EXPECT_EQ(Samples(b), (std::vector<double>{3, 32767}));
    ASSERT_EQ(BitmapsMittelnMitArrayQ(a, a, std::vector<float>(65536, 1.0f)), 0);
    EXPECT_EQ(Samples(a), (std::vector<double>{3, 65535}));
}

TEST(BildZweiTabelle, ZeroWeightSumsKeepTheDestination) {
    TIEBitmap s = Flach(2, 1, ie24RGB, 200), d = Flach(2, 1, ie24RGB, 40);
    ASSERT_EQ(BitmapsMittelnMitArrayQ(s, d, std::vector<float>(256, 0.0f)), 0);
    EXPECT_TRUE(Gleich(d, Flach(2, 1, ie24RGB, 40)));
    // A table of -1 everywhere also leaves the weight sum non-positive, so d keeps its 40s.
    ASSERT_EQ(BitmapsMittelnMitArrayQ(s, d, std::vector<float>(256, -1.0f)), 0);
    EXPECT_TRUE(Gleich(d, Flach(2, 1, ie24RGB, 40)));
    for (float f : {-1.0f, -2.0f}) {
        EXPECT_EQ(BitmapsMittelnZFaktor(s, d, f), 0);
        EXPECT_EQ(BitmapsMittelnQFaktor(s, d, f), 0);
        EXPECT_TRUE(Gleich(d, Flach(2, 1, ie24RGB, 40)));
    }
}

TEST(BildZweiTabelle, DestinationMustMatchTheSource) {
    const std::vector<float> t(256, 1.0f);
    TIEBitmap s = Flach(3, 3, ie24RGB, 1);
    TIEBitmap small = Flach(2, 3, ie24RGB, 9), grey = Flach(3, 3, ie8g, 9), empty;
    TIEBitmap z = Flach(3, 3, ie32f, 0);
    EXPECT_EQ(BitmapsMittelnMitArrayQ(s, small, t), ERR_DIMENSIONENDIFFERENT);
    // An empty destination is reported as a format mismatch rather than a size mismatch.
    EXPECT_EQ(BitmapsMittelnMitArrayQ(s, empty, t), ERR_PIXELFORMATDIFFERENT);
    EXPECT_EQ(BitmapsMittelnMitArrayQZ(s, grey, z, t, 1.0f), ERR_PIXELFORMATDIFFERENT);
    EXPECT_TRUE(Gleich(small, Flach(2, 3, ie24RGB, 9)));
    // Weight planes smaller than the source or not float are refused.
    TIEBitmap d = Flach(3, 3, ie24RGB, 9);
    TIEBitmap zSmall = Flach(3, 2, ie32f, 0), z16 = Flach(3, 3, ie16g, 0);
    EXPECT_EQ(BitmapsMittelnMitArrayQZ(s, d, zSmall, t, 1.0f), ERR_DIMENSIONENDIFFERENT);
    // A 16-bit weight plane of the right size is refused for its format, and d stays unchanged
    // after both refusals.
    EXPECT_EQ(BitmapsMittelnMitArrayQZ(s, d, z16, t, 1.0f), ERR_PIXELFORMATFALSCH);
    EXPECT_TRUE(Gleich(d, Flach(3, 3, ie24RGB, 9)));
}

TEST(BildZweiTabelle, RunningBlendWithWeightPlane) {
    // ie24RGB: u = w * w * factor; v = floor((d z + s u) / (u + z)); Z keeps the largest w.
    std::vector<float> t(256, 2.0f);
    TIEBitmap s = Flach(1, 1, ie24RGB, 100), d = Flach(1, 1, ie24RGB, 10);
    TIEBitmap z = Flach(1, 1, ie32f, 4.0);
    ASSERT_EQ(BitmapsMittelnMitArrayQZ(s, d, z, t, 1.0f), 0);  // u = 4: (40 + 400) / 8 = 55
    EXPECT_EQ(Samples(d)[0], 55);
    EXPECT_EQ(Samples(z)[0], 4.0);

    // ie48RGB: u = w * factor.
    TIEBitmap s48 = Flach(1, 1, ie48RGB, 1000), d48 = Flach(1, 1, ie48RGB, 0);
    TIEBitmap z48 = Flach(1, 1, ie32f, 0.0);
    ASSERT_EQ(BitmapsMittelnMitArrayQZ(s48, d48, z48, std::vector<float>(65536, 3.0f), 0.5f), 0);
    EXPECT_EQ(Samples(d48)[0], 1000);  // z = 0: the source alone
    // u = 3 x 0.5 = 1.5 against z = 0 gives (0 + 1000 x 1.5) / 1.5 = 1000. The plane then takes 3,
    // the larger of 0 and w.
    EXPECT_EQ(Samples(z48)[0], 3.0);

    // u + z <= 0 leaves pixel and plane alone.
    TIEBitmap z0 = Flach(1, 1, ie32f, 0.0);
    d = Flach(1, 1, ie24RGB, 10);
    ASSERT_EQ(BitmapsMittelnMitArrayQZ(s, d, z0, std::vector<float>(256, 0.0f), 1.0f), 0);
    EXPECT_EQ(Samples(d)[0], 10);
    EXPECT_EQ(Samples(z0)[0], 0.0);

    // Grey: the same weighted mean with t[0].
    TIEBitmap sg = Flach(1, 1, ie8g, 90), dg = Flach(1, 1, ie8g, 0), zg = Flach(1, 1, ie32f, 1.0);
    ASSERT_EQ(BitmapsMittelnMitArrayQZ(sg, dg, zg, std::vector<float>(256, 2.0f), 1.0f), 0);
    // 60 = (0 x 1 + 90 x 2) / 3, so grey weights the source by w = 2, as ie48RGB does, rather than
    // by w squared. The plane becomes 2, the larger of 1 and 2.
    EXPECT_EQ(Samples(dg)[0], 60);
    EXPECT_EQ(Samples(zg)[0], 2.0);
}

TEST(BildZweiTabelle, InPlaceFormsBlendTheImageWithItself) {
    TIEBitmap img = Bild(2, 1, ie24RGB, {1, 2, 3, 250, 251, 252});
    std::vector<float> t(256);
    for (int i = 0; i < 256; ++i) t[i] = i / 255.0f;
    ASSERT_EQ(BitmapsMittelnArrayQS(img, t), 0);
    EXPECT_EQ(Samples(img), (std::vector<double>{1, 2, 3, 250, 251, 252}));

    TIEBitmap z = Flach(2, 1, ie32f, 0.0);
    ASSERT_EQ(BitmapsMittelnArrayQZS(img, z, std::vector<float>(256, 0.5f), 1.0f), 0);
    EXPECT_EQ(Samples(img), (std::vector<double>{1, 2, 3, 250, 251, 252}));
    // An image blended with itself stays the same, while the zero plane still rises to the table's
    // 0.5.
    EXPECT_EQ(Samples(z), (std::vector<double>{0.5, 0.5}));

    // A refused table keeps the image.
    EXPECT_EQ(BitmapsMittelnArrayQS(img, std::vector<float>(10, 1.0f)),
              ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(Samples(img), (std::vector<double>{1, 2, 3, 250, 251, 252}));
}

TEST(BildZweiTabelle, ConstantFactorBlends) {
    struct Case {
        TIEPixelFormat f;
        double s, d;
        float factor;
        double z, q;
    };
    // Z gives (s + f x d) / (1 + f) and Q gives (f x s + d) / (1 + f). With s = 65535, d = 0 and f
    // = 3, Z gives 65535 / 4 = 16383.75, truncated to 16383, and Q gives 196605 / 4 = 49151.25,
    // truncated to 49151. For floats with f = 2, Z gives 1/3 and Q gives 2/3.
    const Case cases[] = {
        {ie8g, 3, 4, 1.0f, 3, 3},             // truncated mean
        {ie24RGB, 200, 100, 0.0f, 200, 100},  // f = 0: Z gives the source, Q the destination
        {ie48RGB, 65535, 0, 3.0f, 16383, 49151},
        {ie16g, 10, 20, 1.0f, 15, 15},
        {ie32f, 0.25, 0.5, 1.0f, 0.375, 0.375},
        {ie32f, 1.0, 0.0, 2.0f, 1.0 / 3.0, 2.0 / 3.0},
    };
    for (const auto& c : cases) {
        TIEBitmap s = Flach(2, 2, c.f, c.s), dz = Flach(2, 2, c.f, c.d), dq = Flach(2, 2, c.f, c.d);
        ASSERT_EQ(BitmapsMittelnZFaktor(s, dz, c.factor), 0);
        ASSERT_EQ(BitmapsMittelnQFaktor(s, dq, c.factor), 0);
        for (double v : Samples(dz)) EXPECT_FLOAT_EQ(v, c.z) << c.f;
        for (double v : Samples(dq)) EXPECT_FLOAT_EQ(v, c.q) << c.f;
    }
    TIEBitmap s = Flach(2, 2, ie8g, 1);
    TIEBitmap other = Flach(2, 2, ie16g, 9), wide = Flach(3, 2, ie8g, 9),
              tall = Flach(2, 3, ie8g, 9);
    // A format mismatch and either dimension mismatch are refused, and the wider destination keeps
    // its samples.
    EXPECT_EQ(BitmapsMittelnZFaktor(s, other, 1.0f), ERR_PIXELFORMATDIFFERENT);
    EXPECT_EQ(BitmapsMittelnQFaktor(s, wide, 1.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsMittelnQFaktor(s, tall, 1.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_TRUE(Gleich(wide, Flach(3, 2, ie8g, 9)));
}
