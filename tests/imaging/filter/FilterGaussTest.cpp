/*
 * Tests the Gaussian blurs. BitmapFilterGauss builds an integer kernel and BitmapFilterGaussFlo a
 * float kernel, each with an in-place S form. The checks cover short lengths that copy, an even
 * length matching the next odd one, uniform images staying unchanged, and worked pixel values.
 * These values show the integer kernel truncating after each pass, while the float kernel stays
 * separable.
 */
#include "imaging/filter/FilterGauss.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;

TEST(FilterGauss, ShortLengths) {
    const TIEBitmap src = Zufall(9, 8, ie48RGB, 4);
    TIEBitmap img, out;
    img.Assign(src);
    BitmapFilterGaussS(img, 3);  // kernel {0, 1000, 0}
    EXPECT_TRUE(Gleich(img, src));
    BitmapFilterGaussS(img, 2);
    EXPECT_TRUE(Gleich(img, src));
    BitmapFilterGaussFloS(img, 2);
    EXPECT_TRUE(Gleich(img, src));
    BitmapFilterGauss(src, out, 2);
    EXPECT_TRUE(Gleich(out, src));
    BitmapFilterGaussFlo(src, out, 1);
    EXPECT_TRUE(Gleich(out, src));
    BitmapFilterGaussFloS(img, 3);
    EXPECT_FALSE(Gleich(img, src));
}

TEST(FilterGauss, EvenLengthEqualsNextOdd) {
    for (TIEPixelFormat f : {ie8g, ie24RGB, ie48RGB, ie32f}) {
        const TIEBitmap src = Zufall(12, 10, f, 9);
        TIEBitmap a, b;
        // Length 4 is expected to act as 5, for the plain form and for the region form with width
        // 0.7.
        BitmapFilterGauss(src, a, 4);
        BitmapFilterGauss(src, b, 5);
        EXPECT_TRUE(Gleich(a, b));
        BitmapFilterGaussFlo(src, a, 1, 2, 9, 8, 4, 0.7f);
        BitmapFilterGaussFlo(src, b, 1, 2, 9, 8, 5, 0.7f);
        EXPECT_TRUE(Gleich(a, b));
    }
}

TEST(FilterGauss, UniformStaysUniform) {
    TIEBitmap img(10, 9, ie16g), ref;
    img.Fill(40000);
    ref.Assign(img);
    BitmapFilterGaussS(img, 5);
    EXPECT_TRUE(Gleich(img, ref));
    BitmapFilterGaussFloS(img, 7);
    EXPECT_TRUE(Gleich(img, ref));
}

TEST(FilterGauss, IntegerKernelTruncatesEachPass) {
    // Kernel {0, 679, 1000, 679, 0}, sum 2358. Vertical: 1000 -> 0, 287, 424, 287, 0;
    // then horizontal on each row.
    TIEBitmap img(9, 9, ie16g);
    img.Row<uint16_t>(4)[4] = 1000;
    BitmapFilterGaussS(img, 5);
    // The vertical pass gives 1000 * 1000 / 2358 = 424.08, stored as 424. The horizontal pass then
    // gives 424 * 1000 / 2358 = 179.8, stored as 179.
    EXPECT_EQ(img.Row<uint16_t>(4)[4], 179);  // 424 * 1000 / 2358
    EXPECT_EQ(img.Row<uint16_t>(4)[5], 122);  // 424 * 679 / 2358
    EXPECT_EQ(img.Row<uint16_t>(3)[4], 121);  // 287 * 1000 / 2358
    EXPECT_EQ(img.Row<uint16_t>(3)[3], 82);   // 287 * 679 / 2358
    EXPECT_EQ(img.Row<uint16_t>(2)[4], 0);    // end taps are 0
    // Width 2.0: {0, 733, 1000, 733, 0}.
    TIEBitmap w(9, 9, ie16g);
    w.Row<uint16_t>(4)[4] = 1000;
    BitmapFilterGaussS(w, 5, 2.0f);
    // The sum is 2 * 733 + 1000 = 2466. The expression truncates left to right, as each pass does.
    EXPECT_EQ(w.Row<uint16_t>(3)[4], 1000 * 733 / 2466 * 1000 / 2466);
}

TEST(FilterGauss, FloatKernelWeights) {
    // n = 3: weights 1, e^-0.5, normalised by their sum, applied in both directions.
    TIEBitmap img(7, 7, ie32f);
    img.Row<float>(3)[3] = 1.0f;
    BitmapFilterGaussFloS(img, 3);
    const double g = std::exp(-0.5), s = 1 + 2 * g;
    // Both passes weight the centre by 1 / s, so it ends at 1 / s^2.
    EXPECT_NEAR(img.Row<float>(3)[3], 1 / (s * s), 1e-6);
    EXPECT_NEAR(img.Row<float>(2)[3], g / (s * s), 1e-6);
    EXPECT_NEAR(img.Row<float>(2)[2], g * g / (s * s), 1e-6);
    // Region form leaves the outside alone.
    TIEBitmap r(7, 7, ie8g), out;
    r.Row<uint8_t>(3)[3] = 200;
    BitmapFilterGaussFlo(r, out, 0, 0, 3, 0, 3);
    EXPECT_EQ(out.Row<uint8_t>(3)[3], 200);
    // Column 2 of row 3 picks up part of the 200 while column 3 keeps it, so with these arguments
    // column 3 is outside the region.
    EXPECT_GT(out.Row<uint8_t>(3)[2], 0);
}
