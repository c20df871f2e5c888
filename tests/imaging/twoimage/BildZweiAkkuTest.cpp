/*
 * Checks the accumulators of BildZweiAkku, which add an ie24RGB image into an ie48RGB sum of the
 * same size. The addition can be plain, scaled by a factor, or weighted from 256-entry tables read
 * at each pixel's brightness. It can also use a used plane that holds the weight already added, or
 * a focus plane. Sums saturate at 0 and 65535. Each refusal checked here leaves the sum and the
 * planes unchanged, and progress is reported every 200 rows.
 */
#include "imaging/twoimage/BildZweiAkku.h"

#include <gtest/gtest.h>

#include <functional>

#include "BildZweiTestHilfen.h"
#include "foundation/Konstanten.h"

using namespace zwei_test;

namespace {
// One ie24RGB pixel from R, G, B and one ie48RGB sum pixel.
TIEBitmap Rgb(int r, int g, int b) {
    // ie24RGB samples lie in B, G, R order, so they are reversed here. The ie48RGB sum takes R, G,
    // B as given, which is how the channels line up in the expectations.
    return Bild(1, 1, ie24RGB, {double(b), double(g), double(r)});
}
TIEBitmap Summe(double r, double g, double b) { return Bild(1, 1, ie48RGB, {r, g, b}); }
}  // namespace

TEST(BildZweiAkku, UnweightedAndFactorSumsSaturate) {
    TIEBitmap sum = Summe(65500, 10, 0);
    // 65500 + 100 saturates at 65535.
    ASSERT_EQ(BitmapsAdd24zu48(Rgb(100, 20, 3), sum), 0);
    EXPECT_EQ(Samples(sum), (std::vector<double>{65535, 30, 3}));

    sum = Summe(0, 0, 0);
    // 255 * 0.5 = 127.5 truncates to 127, and 1 * 0.5 truncates to 0.
    ASSERT_EQ(BitmapsAdd24zu48Faktor(Rgb(255, 1, 0), sum, 0.5f), 0);
    EXPECT_EQ(Samples(sum), (std::vector<double>{127, 0, 0}));

    // A negative factor never takes the sum below 0.
    sum = Summe(10, 10, 10);
    ASSERT_EQ(BitmapsAdd24zu48Faktor(Rgb(100, 2, 0), sum, -1.0f), 0);
    EXPECT_EQ(Samples(sum), (std::vector<double>{0, 8, 10}));
}

TEST(BildZweiAkku, TableWeights) {
    const TIEBitmap src = Bild(2, 1, ie24RGB, {10, 20, 30, 200, 100, 50});
    // Table all 1.0: the same as the unweighted sum.
    TIEBitmap a = Flach(2, 1, ie48RGB, 7), b = Flach(2, 1, ie48RGB, 7);
    ASSERT_EQ(BitmapsAdd24zu48(src, a, std::vector<float>(256, 1.0f)), 0);
    ASSERT_EQ(BitmapsAdd24zu48(src, b), 0);
    EXPECT_TRUE(Gleich(a, b));

    // Weights all 0, offsets all 1: every channel gains 128.
    TIEBitmap c = Flach(2, 1, ie48RGB, 1);
    ASSERT_EQ(
        BitmapsAdd24zu48(src, c, std::vector<float>(256, 0.0f), std::vector<float>(256, 1.0f)), 0);
    for (double v : Samples(c)) EXPECT_EQ(v, 129);

    // The weight is read at the pixel's brightness (11 R + 59 G + 30 B) / 100 and floored.
    std::vector<float> t(256, 0.0f);
    t[(11 * 30 + 59 * 20 + 30 * 10) / 100] = 1.5f;  // 18
    TIEBitmap d = Flach(2, 1, ie48RGB, 0);
    ASSERT_EQ(BitmapsAdd24zu48(src, d, t), 0);
    // The first pixel (R 30, G 20, B 10) at weight 1.5 adds 45, 30 and 15. The second pixel has
    // brightness (11 * 50 + 59 * 100 + 30 * 200) / 100 = 124, where the table holds 0.
    EXPECT_EQ(Samples(d), (std::vector<double>{45, 30, 15, 0, 0, 0}));
}

TEST(BildZweiAkku, UsedPlaneAddsOnlyTheRise) {
    TIEBitmap src = Rgb(10, 20, 30);
    TIEBitmap sum = Summe(0, 0, 0);
    TIEBitmap used = Flach(1, 1, ie32f, 0.0);
    const std::vector<float> t(256, 2.0f);
    // used starts at 0, so the full weight 2 is added and 2 is written back. The repeat call finds
    // no rise and leaves the sum as it is.
    ASSERT_EQ(BitmapsAdd24zu48(src, sum, used, t), 0);
    EXPECT_EQ(Samples(sum), (std::vector<double>{20, 40, 60}));
    EXPECT_EQ(Samples(used)[0], 2.0);
    ASSERT_EQ(BitmapsAdd24zu48(src, sum, used, t), 0);
    EXPECT_EQ(Samples(sum), (std::vector<double>{20, 40, 60}));

    // With a focus plane: t = (f * M / 3 + w) * 0.5, the plane keeps w alone.
    TIEBitmap focus = Flach(1, 1, ie32f, 3.0);
    sum = Summe(0, 0, 0);
    used = Flach(1, 1, ie32f, 0.0);
    ASSERT_EQ(BitmapsAdd24zu48(src, sum, focus, used, t), 0);  // (3 * 2 / 3 + 2) / 2 = 2
    EXPECT_EQ(Samples(sum), (std::vector<double>{20, 40, 60}));
    EXPECT_EQ(Samples(used)[0], 2.0);
}

TEST(BildZweiAkku, FocusWeight) {
    TIEBitmap src = Rgb(10, 20, 30);
    TIEBitmap sum = Summe(5, 5, 5);
    TIEBitmap focus = Flach(1, 1, ie32f, 0.0);
    // A focus of 0 and an all-zero table give weight 0, so the sum stays at 5.
    ASSERT_EQ(BitmapsAdd24zu48Fokus(src, sum, focus, std::vector<float>(256, 0.0f)), 0);
    EXPECT_EQ(Samples(sum), (std::vector<double>{5, 5, 5}));
    std::vector<float> t(256, 0.5f);
    t[255] = 2.0f;  // M = 2
    focus = Flach(1, 1, ie32f, 0.25);
    // The brightness (11 * 10 + 59 * 20 + 30 * 30) / 100 = 21 reads w = 0.5, so 10, 20 and 30 are
    // each added once.
    ASSERT_EQ(BitmapsAdd24zu48Fokus(src, sum, focus, t), 0);  // 0.25 * 2 + 0.5 = 1
    EXPECT_EQ(Samples(sum), (std::vector<double>{15, 25, 35}));
}

TEST(BildZweiAkku, ErrorsChangeNothing) {
    using Op = std::function<int(const TIEBitmap&, TIEBitmap&, TIEBitmap&, TIEBitmap&)>;
    const std::vector<float> t(256, 1.0f);
    // Every form gets the same signature so one loop can drive them all, and each form ignores the
    // planes it does not take.
    const Op ops[] = {
        [](const TIEBitmap& s, TIEBitmap& d, TIEBitmap&, TIEBitmap&) {
            return BitmapsAdd24zu48(s, d);
        },
        [](const TIEBitmap& s, TIEBitmap& d, TIEBitmap&, TIEBitmap&) {
            return BitmapsAdd24zu48Faktor(s, d, 1.0f);
        },
        [&](const TIEBitmap& s, TIEBitmap& d, TIEBitmap&, TIEBitmap&) {
            return BitmapsAdd24zu48(s, d, t);
        },
        [&](const TIEBitmap& s, TIEBitmap& d, TIEBitmap&, TIEBitmap&) {
            return BitmapsAdd24zu48(s, d, t, t);
        },
        [&](const TIEBitmap& s, TIEBitmap& d, TIEBitmap&, TIEBitmap& u) {
            return BitmapsAdd24zu48(s, d, u, t);
        },
        [&](const TIEBitmap& s, TIEBitmap& d, TIEBitmap& f, TIEBitmap& u) {
            return BitmapsAdd24zu48(s, d, f, u, t);
        },
        [&](const TIEBitmap& s, TIEBitmap& d, TIEBitmap& f, TIEBitmap&) {
            return BitmapsAdd24zu48Fokus(s, d, f, t);
        },
    };
    for (size_t k = 0; k < std::size(ops); ++k) {
        TIEBitmap src = Flach(2, 2, ie24RGB, 9), sum = Flach(2, 2, ie48RGB, 100);
        TIEBitmap focus = Flach(2, 2, ie32f, 1), used = Flach(2, 2, ie32f, 0);
        TIEBitmap small = Flach(2, 1, ie48RGB, 100);
        // small matches in format but not in size, so it gives ERR_DIMENSIONENDIFFERENT. A 48-bit
        // source or a 24-bit sum gives ERR_PIXELFORMATFALSCH.
        EXPECT_EQ(ops[k](src, small, focus, used), ERR_DIMENSIONENDIFFERENT) << k;
        TIEBitmap src48 = Flach(2, 2, ie48RGB, 9);
        EXPECT_EQ(ops[k](src48, sum, focus, used), ERR_PIXELFORMATFALSCH) << k;
        TIEBitmap sum24 = Flach(2, 2, ie24RGB, 100);
        EXPECT_EQ(ops[k](src, sum24, focus, used), ERR_PIXELFORMATFALSCH) << k;
        // After all three refusals the sums and the used plane still hold their fill values.
        EXPECT_TRUE(Gleich(sum, Flach(2, 2, ie48RGB, 100))) << k;
        EXPECT_TRUE(Gleich(sum24, Flach(2, 2, ie24RGB, 100))) << k;
        EXPECT_TRUE(Gleich(used, Flach(2, 2, ie32f, 0))) << k;
    }
    // Planes of another size or format.
    TIEBitmap src = Flach(2, 2, ie24RGB, 9), sum = Flach(2, 2, ie48RGB, 100);
    TIEBitmap used = Flach(2, 2, ie32f, 0), wrongSize = Flach(3, 2, ie32f, 0),
              wrongFormat = Flach(2, 2, ie16g, 0);
    EXPECT_EQ(BitmapsAdd24zu48(src, sum, wrongSize, t), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsAdd24zu48(src, sum, wrongFormat, t), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(BitmapsAdd24zu48(src, sum, wrongSize, used, t), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsAdd24zu48Fokus(src, sum, wrongFormat, t), ERR_PIXELFORMATFALSCH);
    // Tables shorter than the brightness range are refused.
    const std::vector<float> shortTable(255, 1.0f);
    // A table needs 256 entries, one per brightness level, so 255 entries are refused.
    EXPECT_EQ(BitmapsAdd24zu48(src, sum, shortTable), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapsAdd24zu48(src, sum, t, shortTable), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapsAdd24zu48(src, sum, used, shortTable), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapsAdd24zu48Fokus(src, sum, used, shortTable), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_TRUE(Gleich(sum, Flach(2, 2, ie48RGB, 100)));
}

TEST(BildZweiAkku, ProgressEveryTwoHundredRows) {
    TIEBitmap src = Flach(1, 400, ie24RGB, 1), sum = Flach(1, 400, ie48RGB, 0);
    ProgressRecorder rec;
    ASSERT_EQ(BitmapsAdd24zu48(src, sum), 0);
    // 400 rows report at rows 0 and 200, as 0 and 50 percent.
    EXPECT_EQ(rec.percents, (std::vector<int>{0, 50}));
}
