/*
 * Tests BitmapsGetShiftW. It measures the shift between two same-sized images of one format over
 * the whole image, the centre, four tiles and four strips. It then reports statistics over those
 * ten results (median, mean, mode and the mode's count), a combined shift, an agreement value and
 * confidences. Test images are Textur images and cut-outs of a larger one, so a known offset
 * between two cut-outs is the expected shift. Input errors come back in failed and code, and
 * regions too small to measure hold ERR_BILDZUKLEIN as their dx.
 */
#include "imaging/align/AusrichtenRegional.h"

#include <gtest/gtest.h>

#include "AusrichtenTestHilfen.h"
#include "foundation/Konstanten.h"

using namespace ausrichten_test;

namespace {

TEST(AusrichtenRegional, IdenticalImagesAgreeWithoutConfidence) {
    const TIEBitmap a = Textur(800, 600, 21);
    const TShiftWErgebnis r = BitmapsGetShiftW(a, a);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.code, 0);
    for (const TDifferenzi* d :
         {&r.whole, &r.centre, &r.leftTile, &r.rightTile, &r.topTile, &r.bottomTile, &r.leftStrip,
          &r.rightStrip, &r.topStrip, &r.bottomStrip}) {
        EXPECT_EQ(d->dx, 0);
        EXPECT_EQ(d->dy, 0);
    }
    // The tile size is a quarter of each side: 800 / 4 = 200 and 600 / 4 = 150.
    EXPECT_EQ(r.tileWidth, 200);
    EXPECT_EQ(r.tileHeight, 150);
    EXPECT_EQ(r.agreementV, 120.0);  // 40 equal pairs, four zero products
    EXPECT_EQ(r.shiftConfidence, 0.0);
    EXPECT_EQ(r.magConfidence, 0.0);
    EXPECT_EQ(r.magX, -9999);
    EXPECT_EQ(r.magY, -9999);
}

TEST(AusrichtenRegional, PureShiftIsRecognised) {
    const TIEBitmap big = Textur(820, 620, 22);
    const TIEBitmap a = Ausschnitt(big, 10, 10, 800, 600);
    // Cutting B 5 pixels further left in the big image puts A's content 5 pixels further right in
    // B.
    const TIEBitmap b = Ausschnitt(big, 5, 10, 800, 600);  // A moved right by 5
    // The shift results must be the same whether or not the magnification measure runs.
    for (bool withMag : {true, false}) {
        const TShiftWErgebnis r = BitmapsGetShiftW(a, b, withMag);
        EXPECT_EQ(r.whole.dx, 5);
        EXPECT_EQ(r.leftStrip.dx, 5);
        EXPECT_EQ(r.bottomTile.dy, 0);
        EXPECT_EQ(r.shiftDx, 5);
        EXPECT_EQ(r.shiftDy, 0);
        EXPECT_EQ(r.medianDx, 5);
        // All ten regions agree on dx.
        EXPECT_EQ(r.modeCountDx, 10);
        EXPECT_EQ(r.agreementV, 180.0);  // two dy products of 0
        EXPECT_EQ(r.shiftConfidence, 1.0);
        EXPECT_EQ(r.magX, -9999);
    }
}

TEST(AusrichtenRegional, InputChecks) {
    // A width of 119 is refused as too small, while 200 by 150 is accepted.
    const TIEBitmap a = Textur(200, 150, 1), narrow = Textur(119, 150, 1),
                    other = Textur(200, 151, 1);
    TIEBitmap grey(200, 150, ie8g);
    struct Case {
        const TIEBitmap* a;
        const TIEBitmap* b;
        int code;
    };
    for (const Case& c :
         {Case{&a, &grey, ERR_PIXELFORMATDIFFERENT}, Case{&a, &other, ERR_DIMENSIONENDIFFERENT},
          Case{&narrow, &narrow, ERR_BILDZUKLEIN}}) {
        const TShiftWErgebnis r = BitmapsGetShiftW(*c.a, *c.b);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.code, c.code);
    }
}

// Small images: the tiles and the centre are too small to measure and the strips are wider
// than the image. Unmeasured regions stay out of the statistics; strips are cut to the image.
TEST(AusrichtenRegional, SmallImagesUseOnlyMeasuredRegions) {
    const TIEBitmap big = Textur(170, 170, 23);
    const TIEBitmap a = Ausschnitt(big, 10, 10, 150, 150);
    const TIEBitmap b = Ausschnitt(big, 7, 10, 150, 150);  // A moved right by 3
    const TShiftWErgebnis r = BitmapsGetShiftW(a, b);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.leftTile.dx, ERR_BILDZUKLEIN);
    EXPECT_EQ(r.centre.dx, ERR_BILDZUKLEIN);
    // With those regions left out, the median, mean and mode of the five measured regions are all
    // 3.
    EXPECT_EQ(r.whole.dx, 3);
    EXPECT_EQ(r.rightStrip.dx, 3);
    EXPECT_EQ(r.medianDx, 3);
    EXPECT_EQ(r.meanDx, 3);
    EXPECT_EQ(r.modeDx, 3);
    EXPECT_EQ(r.modeCountDx, 5);  // whole and the four strips
    EXPECT_EQ(r.shiftDx, 3);
    EXPECT_EQ(r.shiftDy, 0);
}

}  // namespace
