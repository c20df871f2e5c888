/*
 * Checks that BitmapAddRGBtoFloat adds the three bytes of each 24-bit pixel into three float
 * planes. It also checks that BitmapRestoreRGBSummeFromFloat divides those sums by a count and
 * writes them back as 24-bit bytes. The remaining cases cover the error codes and what refused
 * calls leave behind.
 */
#include "imaging/twoimage/BildZweiFloat.h"

#include <gtest/gtest.h>

#include "BildZweiTestHilfen.h"
#include "foundation/Konstanten.h"

using namespace zwei_test;

TEST(BildZweiFloat, AddingKTimesAndRestoringGivesTheImageBack) {
    // Three columns: every column, the last included, is accumulated and restored.
    const TIEBitmap src =
        Bild(3, 2, ie24RGB, {1, 2, 3, 40, 50, 60, 255, 254, 253, 0, 0, 0, 7, 8, 9, 100, 0, 200});
    TIEBitmap r = Flach(3, 2, ie32f, 0), g = Flach(3, 2, ie32f, 0), b = Flach(3, 2, ie32f, 0);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(BitmapAddRGBtoFloat(src, r, g, b), 0);
    // Three passes over the first pixel's bytes 1, 2, 3 give red 3 + 3 + 3 = 9 and blue 1 + 1 + 1
    // = 3, so the first byte feeds b and the third feeds r.
    EXPECT_EQ(Samples(r)[0], 9.0);  // R is the third byte
    EXPECT_EQ(Samples(b)[0], 3.0);
    // Prefilled with a non-zero value, so the equality check proves that the restore wrote every
    // pixel.
    TIEBitmap out = Flach(3, 2, ie24RGB, 0x123456);
    ASSERT_EQ(BitmapRestoreRGBSummeFromFloat(out, r, g, b, 3), 0);
    EXPECT_TRUE(Gleich(out, src));
}

TEST(BildZweiFloat, RestoreTruncatesTheMean) {
    TIEBitmap r = Flach(1, 1, ie32f, 11), g = Flach(1, 1, ie32f, 5.9), b = Flach(1, 1, ie32f, 0);
    TIEBitmap out = Flach(1, 1, ie24RGB, 0);
    ASSERT_EQ(BitmapRestoreRGBSummeFromFloat(out, r, g, b, 2), 0);
    // Samples list B, G, R: 0 / 2 = 0, 5.9 / 2 = 2.95 truncates to 2, and 11 / 2 = 5.5 truncates
    // to 5.
    EXPECT_EQ(Samples(out), (std::vector<double>{0, 2, 5}));
}

TEST(BildZweiFloat, Errors) {
    TIEBitmap src = Flach(2, 2, ie24RGB, 5);
    TIEBitmap r = Flach(2, 2, ie32f, 1), g = Flach(2, 2, ie32f, 1), b = Flach(2, 2, ie32f, 1);
    TIEBitmap g16 = Flach(2, 2, ie16g, 1), small = Flach(2, 1, ie32f, 1);
    EXPECT_EQ(BitmapAddRGBtoFloat(Flach(2, 2, ie48RGB, 5), r, g, b), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(BitmapAddRGBtoFloat(src, r, g16, b), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(BitmapAddRGBtoFloat(src, r, g, small), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(Samples(r), (std::vector<double>{1, 1, 1, 1}));

    // A failed restore leaves a destination filled with 0.
    TIEBitmap grey = Flach(2, 2, ie8g, 9);
    EXPECT_EQ(BitmapRestoreRGBSummeFromFloat(grey, r, g, b, 1), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(Samples(grey), (std::vector<double>{0, 0, 0, 0}));
    TIEBitmap out = Flach(2, 2, ie24RGB, 0xFFFFFF);
    EXPECT_EQ(BitmapRestoreRGBSummeFromFloat(out, r, g, small, 1), ERR_DIMENSIONENDIFFERENT);
    for (int count : {0, -3}) {
        out = Flach(2, 2, ie24RGB, 0xFFFFFF);
        EXPECT_EQ(BitmapRestoreRGBSummeFromFloat(out, r, g, b, count), ERR_ZUWENIGEBILDER);
        for (double v : Samples(out)) EXPECT_EQ(v, 0);
    }
}
