#include "imaging/align/AusrichtenScale.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "AusrichtenTestHilfen.h"
#include "foundation/Konstanten.h"
#include "imaging/align/Strecken.h"
#include "imaging/bitmap/BildFilterBasis.h"

using namespace ausrichten_test;

namespace {

TIEBitmap Grau(const TIEBitmap& rgb) {
    TIEBitmap g(rgb.Width(), rgb.Height(), ie8g);
    for (int y = 0; y < rgb.Height(); ++y)
        for (int x = 0; x < rgb.Width(); ++x) g.ScanLine(y)[x] = rgb.ScanLine(y)[3 * x];
    return g;
}

// B is A's content enlarged by a known number of pixels: found exactly, both ways, with noise.
TEST(AusrichtenScale, PyramidFindsAKnownStretch) {
    const TIEBitmap a = Textur(480, 360, 31);
    struct Case {
        int dy;
    };  // candidates run on the shorter side (height); dx = round(dy * 4 / 3)
    for (const Case c : {Case{6}, Case{3}, Case{0}}) {
        const int dx = static_cast<int>(std::lround(c.dy * 480.0 / 360.0));
        TIEBitmap b;
        BitmapStretchContent(a, b, dx, c.dy);
        TDifferenzi r = BitmapsGetScaleDiffi4Pyr(a, b);
        EXPECT_EQ(r.dx, dx);
        EXPECT_EQ(r.dy, c.dy);
        r = BitmapsGetScaleDiffi4Pyr(b, a);
        EXPECT_EQ(r.dx, -dx) << "reverse";
        EXPECT_EQ(r.dy, -c.dy) << "reverse";
        Rauschen(b, 10, 9);
        r = BitmapsGetScaleDiffi4Pyr(a, b);
        EXPECT_EQ(r.dx, dx) << "noise";
        EXPECT_EQ(r.dy, c.dy) << "noise";
    }
}

TEST(AusrichtenScale, IdenticalImagesGiveZero) {
    const TIEBitmap a = Textur(300, 300, 5);
    const TDifferenzi r = BitmapsGetScaleDiffi4Pyr(a, a);
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(r.dy, 0);
    EXPECT_EQ(r.score, 0.0);
}

TEST(AusrichtenScale, CandidatePairsFollowTheAspectRatio) {
    const TIEBitmap a = Grau(Textur(40, 30, 6));
    struct Case {
        int dx, dy;
        bool flag;
        int from, to;
    };
    // i = 3 on the height of a 40 x 30 image gives (4, 3); i = 2 on the width gives (2, 2)
    // (1.5 rounds away from zero).
    for (const Case c : {Case{4, 3, false, 1, 5}, Case{2, 2, true, 1, 4}}) {
        TIEBitmap b;
        BitmapStretchContent(a, b, c.dx, c.dy);
        TDifferenzi r = BitmapsGetScaleDiff01(a, b, c.from, c.to, c.flag);
        EXPECT_EQ(r.dx, c.dx);
        EXPECT_EQ(r.dy, c.dy);
        EXPECT_EQ(r.score, 0.0);
        r = BitmapsGetScaleDiff01(b, a, -c.to, -c.from, c.flag);  // the second image is stretched
        EXPECT_EQ(r.dx, -c.dx);
        EXPECT_EQ(r.dy, -c.dy);
        EXPECT_EQ(r.score, 0.0);
    }
}

int scored = 0;
void ZaehleZeile(void*, void*, int) { ++scored; }

// Every scored candidate measures once with BitmapsPixelDifferenz01, which reports the rows 100,
// 200 and 300 of the inner area of a 500-row image: three progress calls per scored candidate.
TEST(AusrichtenScale, ScanStopsAboveTwiceTheBest) {
    const TIEBitmap a = Grau(Textur(500, 500, 7));
    TIEBitmap b;
    BitmapStretchContent(a, b, 2, 2);
    scored = 0;
    BildFilter_progressZeiger.method = ZaehleZeile;
    const TDifferenzi r = BitmapsGetScaleDiff01(a, b, -6, 10, true);
    BildFilter_progressZeiger.method = nullptr;
    EXPECT_EQ(r.dx, 2);
    EXPECT_EQ(r.score, 0.0);
    EXPECT_EQ(scored, 3 * 10);  // -6 .. 3: candidate 3 exceeds twice the best (0) and ends the scan
}

TEST(AusrichtenScale, ErrorsAndEmptyRanges) {
    const TIEBitmap a = Grau(Textur(60, 40, 8)), b = Grau(Textur(60, 41, 8));
    TDifferenzi r = BitmapsGetScaleDiff01(a, b, -3, 3, true);
    EXPECT_EQ(r.dx, ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(r.dy, ERR_DIMENSIONENDIFFERENT);
    r = BitmapsGetMTBScaleDiff01(a, a, 4, 4, true, 1);
    EXPECT_EQ(r.score, 0.0);
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(r.dy, 0);
    const TIEBitmap big = Textur(320, 320, 8);
    r = BitmapsGetScaleDiffi4Pyr(big, Grau(big));
    EXPECT_EQ(r.dx, ERR_PIXELFORMATDIFFERENT);
    EXPECT_EQ(r.dy, ERR_PIXELFORMATDIFFERENT);
    // A measure that cannot compare the images is an error, never a found candidate.
    TIEBitmap f1(60, 40, ie32f), f2(60, 40, ie32f), g16(60, 40, ie16g);
    for (const TIEBitmap* other : {&f2, &g16}) {
        r = BitmapsGetScaleDiff01(f1, *other, -3, 3, true);
        EXPECT_LT(r.dx, -99999);
        EXPECT_EQ(r.dx, r.dy);
    }
    r = BitmapsGetScaleDiffi4Pyr(f1, f2);  // under 300 pixels: the grey scan, with its error
    EXPECT_EQ(r.dx, ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(r.dy, ERR_PIXELFORMATFALSCH);
}

TEST(AusrichtenScale, WidthFactorSearch) {
    const TIEBitmap a = Textur(480, 360, 12);
    TIEBitmap b;
    BitmapStretchContent(a, b, 8, 6);
    const TScaleDiffdErgebnis r = BitmapsGetScaleDiffd(a, b);
    EXPECT_EQ(r.code, 0);
    EXPECT_NEAR(r.factor, 488.0 / 480.0, 2.0 / 480.0);
    EXPECT_EQ(BitmapsGetScaleDiffd(Textur(79, 200, 1), Textur(79, 200, 1)).code, ERR_BILDZUKLEIN);
    EXPECT_EQ(BitmapsGetScaleDiffd(a, Grau(a)).code, ERR_PIXELFORMATDIFFERENT);
}

}  // namespace
