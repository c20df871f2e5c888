/*
 * Checks the per-pixel two-image operations: Max and Min, the geometric mean, saturated and
 * normalised products, the bitwise operators, the brightness-difference paint and progress
 * reporting. Max and Min pick whole RGB pixels by a weighted brightness, compare each sample on
 * grey and float, and act as OR and AND on 1-bit rows. Most operations write into the second
 * image, which first takes the source's size and pixel format. The three-image BitmapsMulti1 and
 * BitmapsMulti3 write into a third image and leave both inputs unchanged.
 */
#include "imaging/twoimage/BildZweiLogik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BildZweiTestHilfen.h"

using namespace zwei_test;

namespace {
// One ie24RGB pixel from R, G, B (stored B, G, R).
TIEBitmap Rgb(int r, int g, int b) {
    // Reversing the arguments lets callers write R, G, B, while Samples reads the pixel back as B,
    // G, R.
    return Bild(1, 1, ie24RGB, {double(b), double(g), double(r)});
}
}  // namespace

// The brightness weights these cases imply are 11 for R, 59 for G and 30 for B, over 100 and
// truncated: Rgb(0, 0, 255) gives 30 * 255 / 100 = 76 and Rgb(255, 0, 0) gives 11 * 255 / 100 =
// 28.
TEST(BildZweiLogik, MaxMinOnColourTakeTheWholePixelByBrightness) {
    // Pure blue has brightness 76, pure red 28.
    TIEBitmap blue = Rgb(0, 0, 255);
    TIEBitmap d = Rgb(255, 0, 0);
    BitmapsMax(blue, d);
    EXPECT_EQ(Samples(d), Samples(blue));

    d = Rgb(255, 0, 0);
    BitmapsMin(blue, d);
    EXPECT_EQ(Samples(d), Samples(Rgb(255, 0, 0)));

    // Equal brightness (11*100/100 = 11 vs 30*... chosen equal): the destination stays.
    TIEBitmap s = Rgb(0, 0, 100);  // 30
    d = Rgb(0, 50, 4);             // (59*50 + 30*4)/100 = 30
    BitmapsMax(s, d);
    EXPECT_EQ(Samples(d), Samples(Rgb(0, 50, 4)));
    BitmapsMin(s, d);
    EXPECT_EQ(Samples(d), Samples(Rgb(0, 50, 4)));

    // 48-bit: the brighter whole pixel wins, and Min keeps the darker one.
    TIEBitmap s48 = Bild(1, 1, ie48RGB, {0, 0, 65535});
    TIEBitmap d48 = Bild(1, 1, ie48RGB, {65535, 0, 0});
    BitmapsMax(s48, d48);
    EXPECT_EQ(Samples(d48), (std::vector<double>{0, 0, 65535}));
    d48 = Bild(1, 1, ie48RGB, {65535, 0, 0});
    BitmapsMin(s48, d48);
    EXPECT_EQ(Samples(d48), (std::vector<double>{65535, 0, 0}));
}

TEST(BildZweiLogik, MaxMinOnGreyAndFloatSamples) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        TIEPixelFormat f;
        double s, d, max, min;
    };
    const Case cases[] = {
        {ie8g, 10, 200, 200, 10},
        {ie8g, 200, 10, 200, 10},
        {ie16g, 65535, 1, 65535, 1},
        {ie32f, -0.5, 0.25, 0.25, -0.5},
    };
    // Grey and float samples are compared one by one, and the two ie8g cases swap sides to show
    // that the result does not depend on which image holds the larger value.
    for (const auto& c : cases) {
        TIEBitmap s = Flach(2, 2, c.f, c.s);
        TIEBitmap d = Flach(2, 2, c.f, c.d);
        BitmapsMax(s, d);
        EXPECT_EQ(Samples(d)[3], c.max) << c.f;
        d = Flach(2, 2, c.f, c.d);
        BitmapsMin(s, d);
        EXPECT_EQ(Samples(d)[3], c.min) << c.f;
    }
    // A float that is not a number never wins.
    TIEBitmap s = Flach(1, 1, ie32f, nan);
    TIEBitmap d = Flach(1, 1, ie32f, 0.5);
    // A NaN compares false with 0.5, so neither Max nor Min takes the source.
    BitmapsMax(s, d);
    EXPECT_EQ(Samples(d)[0], 0.5);
    BitmapsMin(s, d);
    EXPECT_EQ(Samples(d)[0], 0.5);
}

TEST(BildZweiLogik, MaxMinOnBitImagesAreOrAnd) {
    TIEBitmap s(9, 1, ie1g), d(9, 1, ie1g);
    s.ScanLine(0)[0] = 0b10100000;
    d.ScanLine(0)[0] = 0b11000000;
    d.ScanLine(0)[1] = 0b10000000;
    TIEBitmap d2;
    d2.Assign(d);
    // On 1-bit rows Max is OR: 0b10100000 | 0b11000000 = 0b11100000, and the second byte, with no
    // source bits, stays 0b10000000.
    BitmapsMax(s, d);
    EXPECT_EQ(d.ScanLine(0)[0], 0b11100000);
    EXPECT_EQ(d.ScanLine(0)[1], 0b10000000);
    // Min is AND: 0b10100000 & 0b11000000 = 0b10000000, and the second byte becomes 0.
    BitmapsMin(s, d2);
    EXPECT_EQ(d2.ScanLine(0)[0], 0b10000000);
    EXPECT_EQ(d2.ScanLine(0)[1], 0);
}

TEST(BildZweiLogik, GeometricMean) {
    struct Case {
        TIEPixelFormat f;
        double s, d, expected;
    };
    // Each result is the square root of the product, truncated: sqrt(4 * 9) = 6, and sqrt(3 * 5) =
    // 3.87 gives 3. A zero on either side gives 0, the top of each range stays there, and the
    // negative float product -1 * 4 gives 0.
    const Case cases[] = {
        {ie8g, 4, 9, 6},
        {ie8g, 3, 5, 3},
        {ie8g, 0, 200, 0},
        {ie8g, 200, 0, 0},
        {ie8g, 255, 255, 255},
        {ie24RGB, 4, 9, 6},
        {ie16g, 65535, 65535, 65535},
        {ie48RGB, 65535, 65535, 65535},
        {ie48RGB, 100, 10000, 1000},
        {ie32f, -1.0, 4.0, 0.0},
        {ie32f, 4.0, 0.25, 1.0},
    };
    for (const auto& c : cases) {
        TIEBitmap s = Flach(2, 1, c.f, c.s);
        TIEBitmap d = Flach(2, 1, c.f, c.d);
        BitmapsMulti1(s, d);
        EXPECT_EQ(Samples(d).back(), c.expected) << c.f << " " << c.s << " " << c.d;
        TIEBitmap d2 = Flach(2, 1, c.f, c.d);
        BitmapsMulti(s, d2);
        EXPECT_TRUE(Gleich(d, d2));
    }
}

TEST(BildZweiLogik, GeometricMeanIntoAThirdImage) {
    TIEBitmap a = Bild(2, 1, ie48RGB, {4, 9, 16, 100, 0, 65535});
    TIEBitmap b = Bild(2, 1, ie48RGB, {9, 4, 1, 10000, 5, 65535});
    TIEBitmap aCopy, bCopy;
    aCopy.Assign(a);
    bCopy.Assign(b);
    TIEBitmap r = Flach(5, 5, ie8g, 7);
    // r takes a's width, height and ie48RGB format and drops its 5 x 5 ie8g content. Sample by
    // sample this gives sqrt(4 * 9) = 6, sqrt(16 * 1) = 4, sqrt(100 * 10000) = 1000, 0 * 5 gives
    // 0, and 65535 stays 65535.
    BitmapsMulti1(a, b, r);
    EXPECT_EQ(r.Width(), 2);
    EXPECT_EQ(r.Height(), 1);
    EXPECT_EQ(r.PixelFormat(), ie48RGB);
    EXPECT_EQ(Samples(r), (std::vector<double>{6, 6, 4, 1000, 0, 65535}));
    EXPECT_TRUE(Gleich(a, aCopy));
    EXPECT_TRUE(Gleich(b, bCopy));
}

TEST(BildZweiLogik, SaturatedProduct) {
    struct Case {
        TIEPixelFormat f;
        double s, d, expected;
    };
    // Products clamp at the format's maximum: 16 * 16 = 256 becomes 255, 300 * 300 = 90000 becomes
    // 65535, and 200 * 300 = 60000 fits. For float, 2 * 3 clamps to 1.0.
    const Case cases[] = {
        {ie8g, 16, 16, 255},
        {ie8g, 2, 3, 6},
        {ie24RGB, 16, 16, 255},
        {ie16g, 300, 300, 65535},
        {ie16g, 65535, 65535, 65535},
        {ie16g, 200, 300, 60000},
        {ie48RGB, 65535, 65535, 65535},
        {ie32f, 0.5, 0.5, 0.25},
        {ie32f, 2.0, 3.0, 1.0},
    };
    for (const auto& c : cases) {
        TIEBitmap s = Flach(1, 1, c.f, c.s);
        TIEBitmap d = Flach(1, 1, c.f, c.d);
        BitmapsMulti2(s, d);
        EXPECT_EQ(Samples(d).back(), c.expected) << c.f << " " << c.s << " " << c.d;
    }
}

TEST(BildZweiLogik, NormalisedProduct) {
    TIEBitmap white = Flach(3, 2, ie48RGB, 65535);
    TIEBitmap r;
    // 64879 is 99 % of 65535, truncated from 64879.65; all-white input maps every sample to it,
    // and all-black input stays 0.
    BitmapsMulti3(white, white, r);
    EXPECT_EQ(r.PixelFormat(), ie48RGB);
    for (double v : Samples(r)) EXPECT_EQ(v, 64879);

    TIEBitmap black = Flach(3, 2, ie48RGB, 0);
    BitmapsMulti3(black, black, r);
    for (double v : Samples(r)) EXPECT_EQ(v, 0);

    // The largest value maps to 99 % of the range, the others in proportion.
    TIEBitmap a = Bild(2, 1, ie48RGB, {100, 0, 0, 200, 0, 0});
    TIEBitmap aCopy;
    aCopy.Assign(a);
    // Sample 3, the largest square, reaches 64879, and sample 0 must match the scaled reference
    // within 1; a is passed as both inputs and must come back unchanged.
    BitmapsMulti3(a, a, r);
    const auto v = Samples(r);
    EXPECT_EQ(v[3], 64879);
    EXPECT_NEAR(v[0], 64879.0 * (100.0 * 100 / 201) / (200.0 * 200 / 401), 1.0);
    EXPECT_TRUE(Gleich(a, aCopy));
}

TEST(BildZweiLogik, BitwiseLogicOverWholeRows) {
    // ie1g rows are combined over the whole row length, padding bits included.
    TIEBitmap a(10, 3, ie1g);
    for (int y = 0; y < 3; ++y) {
        a.ScanLine(y)[0] = 0xA5;
        a.ScanLine(y)[1] = 0xC0;
    }
    TIEBitmap b;
    b.Assign(a);
    // XOR of an image with its own copy must zero every byte up to RowLen, including the padding
    // bits after the tenth pixel.
    BitmapsXor(a, b);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < b.RowLen(); ++i) EXPECT_EQ(b.ScanLine(y)[i], 0);

    struct Case {
        TIEPixelFormat f;
        double s, d, orV, andV, xorV;
    };
    // 16-bit formats combine all 16 bits: 0x1234 against 0x00FF gives OR 0x12FF, AND 0x0034 and
    // XOR 0x12CB.
    const Case cases[] = {
        {ie8g, 0x0F, 0x3C, 0x3F, 0x0C, 0x33},
        {ie24RGB, 0xF0, 0x0F, 0xFF, 0x00, 0xFF},
        {ie16g, 0xFF00, 0x0FF0, 0xFFF0, 0x0F00, 0xF0F0},
        {ie48RGB, 0x1234, 0x00FF, 0x12FF, 0x0034, 0x12CB},
    };
    for (const auto& c : cases) {
        TIEBitmap s = Flach(3, 2, c.f, c.s);
        TIEBitmap d1 = Flach(3, 2, c.f, c.d), d2 = Flach(3, 2, c.f, c.d),
                  d3 = Flach(3, 2, c.f, c.d);
        BitmapsOr(s, d1);
        BitmapsAnd(s, d2);
        BitmapsXor(s, d3);
        EXPECT_EQ(Samples(d1).back(), c.orV) << c.f;
        EXPECT_EQ(Samples(d2).back(), c.andV) << c.f;
        EXPECT_EQ(Samples(d3).back(), c.xorV) << c.f;
    }
    // Float images have no bitwise rule.
    TIEBitmap fs = Flach(2, 2, ie32f, 0.5), fd = Flach(2, 2, ie32f, 0.25);
    BitmapsXor(fs, fd);
    EXPECT_EQ(Samples(fd)[0], 0.25);
}

TEST(BildZweiLogik, DestinationTakesTheSourcesSizeAndFormatFirst) {
    TIEBitmap s = Flach(3, 4, ie8g, 9);
    TIEBitmap empty;
    BitmapsMax(s, empty);
    EXPECT_EQ(empty.Width(), 3);
    EXPECT_EQ(empty.Height(), 4);
    EXPECT_EQ(empty.PixelFormat(), ie8g);
    EXPECT_EQ(Samples(empty), Samples(s));

    // A smaller destination keeps its overlapping corner; the added area is zero.
    TIEBitmap d = Flach(2, 2, ie8g, 20);
    // d grows from 2 x 2 to 3 x 3: the overlap gives 20 | 1 = 21 and the new area gives 0 | 1 = 1.
    BitmapsOr(Flach(3, 3, ie8g, 1), d);
    EXPECT_EQ(Samples(d), (std::vector<double>{21, 21, 1, 21, 21, 1, 1, 1, 1}));

    // A destination of another format is converted to the source's.
    TIEBitmap d16 = Flach(3, 4, ie16g, 0);
    // d16 becomes ie8g before the Max, so its zeros lose to 9 everywhere.
    BitmapsMax(s, d16);
    EXPECT_EQ(d16.PixelFormat(), ie8g);
    EXPECT_EQ(Samples(d16), Samples(s));
}

TEST(BildZweiLogik, DeltaRgbPaintsTheBrightnessDifference) {
    TIEBitmap s = Rgb(0, 0, 100);  // brightness 30
    TIEBitmap d = Rgb(0, 50, 4);   // brightness 30
    BitmapsDeltaRGB(s, d);
    EXPECT_EQ(Samples(d), Samples(Rgb(0, 255, 0)));

    d = Rgb(100, 0, 0);  // 11: source is brighter by 19 -> blue
    BitmapsDeltaRGB(s, d);
    EXPECT_EQ(Samples(d), Samples(Rgb(0, 0, 19)));

    d = Rgb(0, 100, 0);  // 59: darker source -> red 29
    BitmapsDeltaRGB(s, d);
    EXPECT_EQ(Samples(d), Samples(Rgb(29, 0, 0)));

    // An 8-bit grey image on either side changes nothing.
    TIEBitmap g = Flach(2, 2, ie8g, 5);
    d = Rgb(1, 2, 3);
    BitmapsDeltaRGB(g, d);
    EXPECT_EQ(Samples(d), Samples(Rgb(1, 2, 3)));
    BitmapsDeltaRGB(s, g);
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(Samples(g), Samples(Flach(2, 2, ie8g, 5)));
}

TEST(BildZweiLogik, ProgressEveryHundredRows) {
    TIEBitmap s = Flach(2, 250, ie8g, 1), d = Flach(2, 250, ie8g, 2);
    ProgressRecorder rec;
    // Reports come at rows 0, 100 and 200 of 250, as row * 100 / height: 0, 40 and 80.
    BitmapsXor(s, d);
    EXPECT_EQ(rec.percents, (std::vector<int>{0, 40, 80}));
}
