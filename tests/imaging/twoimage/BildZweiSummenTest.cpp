/*
 * Checks the sum and difference operations on pairs of images. The tests cover clamped in-place
 * sums, differences and scaled sums in every sample format, and the three-image forms. They also
 * cover the modular detail pair, which stores one image's difference from another around 128 and
 * adds it back, the colour and brightness transfers, and the signed difference map into ie48RGB.
 * The checking forms return an error code, and the tests confirm that a size or format mismatch is
 * reported before the destination is written. The last test records progress to check that a
 * report comes every two hundred rows.
 */
#include "imaging/twoimage/BildZweiSummen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BildZweiTestHilfen.h"
#include "foundation/Konstanten.h"

using namespace zwei_test;

namespace {
// Builds a 1 x 1 ie24RGB image; the bytes lie in memory order B, G, R, so the arguments are passed
// reversed.
TIEBitmap Rgb(int r, int g, int b) {
    return Bild(1, 1, ie24RGB, {double(b), double(g), double(r)});
}
}  // namespace

TEST(BildZweiSummen, ClampedSumsAndDifferences) {
    using Op = std::function<void(const TIEBitmap&, TIEBitmap&)>;
    const Op add = [](const TIEBitmap& s, TIEBitmap& d) { BitmapsAdd(s, d); };
    const Op sub1 = BitmapsSub1m2, sub2 = BitmapsSub2m1, abs = BitmapsDiff_Abs;
    const Op plus = [](const TIEBitmap& s, TIEBitmap& d) { BitmapsDiff_plus(s, d); };
    const Op half = [](const TIEBitmap& s, TIEBitmap& d) { BitmapsAddFaktor(s, d, 0.5f); };
    const Op minus = [](const TIEBitmap& s, TIEBitmap& d) { BitmapsAddFaktor(s, d, -2.0f); };
    struct Case {
        const char* name;
        Op op;
        TIEPixelFormat f;
        double s, d, expected;
    };
    // Byte and word sums clamp at the top, for example 200 + 100 gives 255. Floats clamp at 1.0
    // but not at 0, so -0.5 + 0.2 stays -0.3. The factor cases add s x factor to d: 255 x 0.5 =
    // 127.5 truncates to 127, and 50 - 2 x 100 floors at 0. Diff_plus gives s - d plus a mid value
    // (127, 32767 or 0.5), clamped at both ends: 10 - 200 + 127 gives 0. Sub2m1 gives d - s, so
    // 1.0 - (-1.0) = 2 clamps to 1.0.
    const Case cases[] = {
        {"add bytes", add, ie8g, 200, 100, 255},
        {"add rgb", add, ie24RGB, 20, 100, 120},
        {"add words", add, ie48RGB, 60000, 6000, 65535},
        {"add float top", add, ie32f, 0.7, 0.6, 1.0},
        {"add float no floor", add, ie32f, -0.5, 0.2, -0.3},
        {"factor", half, ie8g, 255, 0, 127},
        {"factor top", half, ie16g, 65535, 65000, 65535},
        {"factor float", half, ie32f, 0.5, 0.25, 0.5},
        {"negative factor floors at 0", minus, ie8g, 100, 50, 0},
        {"sub1m2", sub1, ie8g, 10, 200, 0},
        {"sub1m2 positive", sub1, ie16g, 300, 200, 100},
        {"sub1m2 words rgb", sub1, ie48RGB, 300, 200, 100},
        {"sub1m2 float", sub1, ie32f, 0.25, 0.5, 0.0},
        {"sub2m1", sub2, ie8g, 10, 200, 190},
        {"sub2m1 float", sub2, ie32f, -1.0, 1.0, 1.0},
        {"abs", abs, ie24RGB, 10, 200, 190},
        {"abs float", abs, ie32f, 0.25, 0.75, 0.5},
        {"plus equal bytes", plus, ie8g, 77, 77, 127},
        {"plus low", plus, ie8g, 10, 200, 0},
        {"plus high", plus, ie24RGB, 255, 0, 255},
        {"plus equal words", plus, ie48RGB, 4000, 4000, 32767},
        {"plus words high", plus, ie16g, 65535, 0, 65535},
        {"plus float equal", plus, ie32f, 0.3, 0.3, 0.5},
        {"plus float low", plus, ie32f, 0.0, 0.9, 0.0},
    };
    for (const auto& c : cases) {
        TIEBitmap s = Flach(2, 2, c.f, c.s);
        TIEBitmap d = Flach(2, 2, c.f, c.d);
        c.op(s, d);
        // The float comparison tolerates rounding in ie32f results such as -0.3.
        for (double v : Samples(d)) EXPECT_FLOAT_EQ(v, c.expected) << c.name;
    }
}

TEST(BildZweiSummen, ThreeImageFormsLeaveTheirInputsAlone) {
    TIEBitmap a = Bild(2, 1, ie8g, {200, 10});
    TIEBitmap b = Bild(2, 1, ie8g, {100, 20});
    TIEBitmap r = Flach(4, 4, ie16g, 3);
    BitmapsAdd(a, b, r);
    EXPECT_EQ(r.PixelFormat(), ie8g);
    EXPECT_EQ(Samples(r), (std::vector<double>{255, 30}));
    BitmapsDiff_plus(a, b, r);
    // 200 - 100 + 127 = 227 and 10 - 20 + 127 = 117, written into r, which has already been set up
    // to a's 2 x 1 ie8g shape by the add.
    EXPECT_EQ(Samples(r), (std::vector<double>{227, 117}));
    EXPECT_EQ(Samples(a), (std::vector<double>{200, 10}));
    EXPECT_EQ(Samples(b), (std::vector<double>{100, 20}));
}

TEST(BildZweiSummen, ModularDetailRoundTrip) {
    TIEBitmap a = Bild(2, 2, ie24RGB, {0, 1, 2, 3, 250, 251, 128, 127, 0, 255, 17, 99});
    TIEBitmap b = Bild(2, 2, ie24RGB, {255, 0, 254, 3, 1, 200, 0, 255, 128, 17, 255, 0});
    TIEBitmap detail;
    detail.Assign(a);
    // detail := b - a + 128; adding it to a gives b back.
    ASSERT_EQ(BitmapsDiff_plusA(b, detail), 0);
    TIEBitmap back;
    back.Assign(a);
    ASSERT_EQ(BitmapsAdd_plusA(detail, back), 0);
    EXPECT_TRUE(Gleich(back, b));

    TIEBitmap d = Rgb(255, 255, 255);
    // 0 - 255 + 128 = -127, stored modulo 256 as 129 in each channel.
    ASSERT_EQ(BitmapsDiff_plusA(Rgb(0, 0, 0), d), 0);
    EXPECT_EQ(Samples(d), Samples(Rgb(129, 129, 129)));
    TIEBitmap q = Rgb(255, 255, 255);
    // 255 + 129 - 128 = 256 wraps to 0, so the add undoes the difference with no clamping.
    ASSERT_EQ(BitmapsAdd_plusA(d, q), 0);
    EXPECT_EQ(Samples(q), Samples(Rgb(0, 0, 0)));
}

TEST(BildZweiSummen, ModularDetailWithThreshold) {
    TIEBitmap d = Rgb(10, 20, 30);
    ASSERT_EQ(BitmapsAdd_plusA(Rgb(128, 128, 128), d, 0), 0);
    EXPECT_EQ(Samples(d), Samples(Rgb(10, 20, 30)));
    // (129, 128, 128) has a strength of 1, which is above 3 x 0, so d changes to (130, 128, 128).
    // The all-128 detail before it left d untouched.
    ASSERT_EQ(BitmapsAdd_plusA(Rgb(129, 128, 128), d, 0), 0);
    EXPECT_EQ(Samples(d), Samples(Rgb(130, 128, 128)));
    // Strength 3 is not above 3 x 1.
    d = Rgb(10, 20, 30);
    ASSERT_EQ(BitmapsAdd_plusA(Rgb(131, 128, 128), d, 1), 0);
    EXPECT_EQ(Samples(d), Samples(Rgb(10, 20, 30)));
}

TEST(BildZweiSummen, ColourAndBrightnessTransfer) {
    TIEBitmap d = Rgb(200, 100, 100);  // brightness 111
    ASSERT_EQ(BitmapsAddFarbe(Rgb(0, 0, 0), d), 0);
    // d keeps its offsets from its own brightness of 111, which here is 0: 200 - 111 = 89, and 100
    // - 111 clamps to 0.
    EXPECT_EQ(Samples(d), Samples(Rgb(89, 0, 0)));

    d = Rgb(200, 100, 100);
    ASSERT_EQ(BitmapsAddFarbe(Rgb(100, 100, 100), d), 0);  // + trunc(75.0)
    // With the added 75: 89 + 75 = 164, and -11 + 75 = 64.
    EXPECT_EQ(Samples(d), Samples(Rgb(164, 64, 64)));

    // Brightness: q + p - Y stored modulo 256.
    d = Rgb(200, 100, 100);
    ASSERT_EQ(BitmapsAddHelligkeit(Rgb(250, 0, 0), d), 0);
    EXPECT_EQ(Samples(d), Samples(Rgb((200 + 250 - 111) % 256, 256 - 11, 256 - 11)));

    // A grey destination is worked on in colour and given back in its own format.
    TIEBitmap g = Flach(2, 1, ie8g, 100);
    ASSERT_EQ(BitmapsAddFarbe(Bild(2, 1, ie24RGB, {0, 0, 0, 0, 0, 0}), g), 0);
    EXPECT_EQ(g.PixelFormat(), ie8g);
    EXPECT_EQ(Samples(g), (std::vector<double>{0, 0}));
}

TEST(BildZweiSummen, CheckingFormsRefuseBeforeWriting) {
    using Op = std::function<int(const TIEBitmap&, TIEBitmap&)>;
    const Op ops[] = {BitmapsDiff_plusA,
                      [](const TIEBitmap& s, TIEBitmap& d) { return BitmapsAdd_plusA(s, d); },
                      [](const TIEBitmap& s, TIEBitmap& d) { return BitmapsAdd_plusA(s, d, 2); },
                      BitmapsAddFarbe, BitmapsAddHelligkeit};
    // Each operation gets a 3 x 2 source and destinations one row taller or one column wider. Both
    // calls must fail, and the destinations must compare byte-equal to fresh copies.
    for (const auto& op : ops) {
        TIEBitmap s = Flach(3, 2, ie24RGB, 9);
        TIEBitmap taller = Flach(3, 3, ie24RGB, 50);
        TIEBitmap wider = Flach(4, 2, ie24RGB, 50);
        EXPECT_EQ(op(s, taller), ERR_DIMENSIONENDIFFERENT);
        EXPECT_EQ(op(s, wider), ERR_DIMENSIONENDIFFERENT);
        EXPECT_TRUE(Gleich(taller, Flach(3, 3, ie24RGB, 50)));
        EXPECT_TRUE(Gleich(wider, Flach(4, 2, ie24RGB, 50)));
    }
    // A grey and a colour image in either order give ERR_PIXELFORMATFALSCH, and the grey
    // destination keeps its samples.
    TIEBitmap g = Flach(3, 2, ie8g, 9), c = Flach(3, 2, ie24RGB, 9);
    EXPECT_EQ(BitmapsDiff_plusA(g, c), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(BitmapsDiff_plusA(c, g), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(Samples(g), Samples(Flach(3, 2, ie8g, 9)));
}

TEST(BildZweiSummen, SignedDifferenceMap) {
    TIEBitmap r;
    // 0 - 255 = -255, stored modulo 65536 as 0xFF01 and repeated in all three channels of the map.
    ASSERT_EQ(BitmapsDiff_48U(Flach(1, 1, ie8g, 0), Flach(1, 1, ie8g, 255), r), 0);
    EXPECT_EQ(r.PixelFormat(), ie48RGB);
    EXPECT_EQ(Samples(r), (std::vector<double>{0xFF01, 0xFF01, 0xFF01}));

    // Colour bytes B, G, R go to the words R, G, B by colour.
    ASSERT_EQ(BitmapsDiff_48U(Rgb(10, 20, 30), Rgb(0, 30, 0), r), 0);
    // R: 10 - 0 = 10; G: 20 - 30 = -10, which wraps to 65526; B: 30 - 0 = 30.
    EXPECT_EQ(Samples(r), (std::vector<double>{10, 65526, 30}));

    ASSERT_EQ(
        BitmapsDiff_48U(Bild(1, 1, ie48RGB, {0, 5, 65535}), Bild(1, 1, ie48RGB, {1, 5, 0}), r), 0);
    // 0 - 1 wraps to 65535, 5 - 5 gives 0, and 65535 - 0 gives 65535.
    EXPECT_EQ(Samples(r), (std::vector<double>{65535, 0, 65535}));

    ASSERT_EQ(BitmapsDiff_48U(Flach(1, 1, ie16g, 3), Flach(1, 1, ie16g, 1), r), 0);
    EXPECT_EQ(Samples(r), (std::vector<double>{2, 2, 2}));

    // Errors leave an all-zero map of the first image's size.
    EXPECT_EQ(BitmapsDiff_48U(Flach(2, 3, ie8g, 5), Flach(2, 3, ie16g, 1), r),
              ERR_PIXELFORMATDIFFERENT);
    EXPECT_EQ(r.Width(), 2);
    EXPECT_EQ(r.Height(), 3);
    for (double v : Samples(r)) EXPECT_EQ(v, 0);
    EXPECT_EQ(BitmapsDiff_48U(Flach(2, 3, ie8g, 5), Flach(2, 2, ie8g, 1), r),
              ERR_DIMENSIONENDIFFERENT);
    for (double v : Samples(r)) EXPECT_EQ(v, 0);
}

// 450 rows report at rows 0, 200 and 400: 200 x 100 / 450 = 44.4 truncates to 44, and 400 x 100 /
// 450 = 88.9 truncates to 88.
TEST(BildZweiSummen, CheckingFormsReportEveryTwoHundredRows) {
    TIEBitmap s = Flach(1, 450, ie24RGB, 1), d = Flach(1, 450, ie24RGB, 2);
    ProgressRecorder rec;
    ASSERT_EQ(BitmapsDiff_plusA(s, d), 0);
    EXPECT_EQ(rec.percents, (std::vector<int>{0, 44, 88}));
}
