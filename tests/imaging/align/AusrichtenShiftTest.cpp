/*
 * Checks the shift searches against shifts known by construction: both images are windows cut from
 * one Textur, so the offset between the window origins is the answer. The pyramid searches run in
 * both argument orders, where the result must flip sign, and again after noise is added to the
 * second image. Error codes are checked per search and pair. The exhaustive search runs on a
 * uniform 1-bit image, where every candidate ties, so its tie rule and its one host message per
 * candidate show.
 */
#include "imaging/align/AusrichtenShift.h"

#include <gtest/gtest.h>

#include "AusrichtenTestHilfen.h"
#include "foundation/Konstanten.h"
#include "imaging/align/Verschieben.h"

using namespace ausrichten_test;

namespace {

using Search = TDifferenzi (*)(const TIEBitmap&, const TIEBitmap&, int);

// Pairs cut from one texture: B shows A moved by (dx, dy).
TEST(AusrichtenShift, PyramidsFindKnownShiftsBothWaysAndWithNoise) {
    const TIEBitmap big = Textur(740, 580, 11);
    struct Case {
        int dx, dy;
    };
    const Case cases[] = {{0, 0}, {7, 0}, {-5, 3}, {12, -9}, {-31, -17}, {1, 1}};
    for (Search search : {BitmapsGetShiftPyrMTB, BitmapsGetShiftPyr}) {
        for (const auto& c : cases) {
            const TIEBitmap a = Ausschnitt(big, 50, 50, 640, 480);
            // B's window starts at (50 - dx, 50 - dy), so a point at column x of A sits at column
            // x + dx of B; for dx = 7, B starts at texture column 43 and A's column 0 appears at
            // B's column 7.
            TIEBitmap b = Ausschnitt(big, 50 - c.dx, 50 - c.dy, 640, 480);
            TDifferenzi r = search(a, b, 10);
            EXPECT_EQ(r.dx, c.dx);
            EXPECT_EQ(r.dy, c.dy);
            r = search(b, a, 10);
            EXPECT_EQ(r.dx, -c.dx);
            EXPECT_EQ(r.dy, -c.dy);
            // The noise goes into B only after the two exact checks, so it affects only the third
            // search of each case.
            Rauschen(b, 12, 5);
            r = search(a, b, 10);
            EXPECT_EQ(r.dx, c.dx) << "with noise";
            EXPECT_EQ(r.dy, c.dy) << "with noise";
        }
    }
}

TEST(AusrichtenShift, AppliedResultAlignsThePair) {
    const TIEBitmap big = Textur(300, 300, 4);
    TIEBitmap a = Ausschnitt(big, 40, 40, 200, 200);
    const TIEBitmap b = Ausschnitt(big, 34, 43, 200, 200);  // A moved by (6, -3)
    const TDifferenzi r = BitmapsGetShiftPyrMTB(a, b, 20);
    // Moving A by the found shift must reproduce B; the loop below leaves out a 10-pixel margin,
    // wider than the 6- and 3-pixel strips the shift uncovers.
    BitmapVerschiebenAS(a, r.dx, r.dy);
    for (int y = 10; y < 190; ++y)
        for (int x = 10; x < 190; ++x) ASSERT_EQ(a.ScanLine(y)[3 * x], b.ScanLine(y)[3 * x]);
}

// A range far beyond the small coarse level: candidates that leave most of the compared area
// unmoved must not tie with (0, 0) and win by scan order.
TEST(AusrichtenShift, IdenticalImagesGiveZeroForEveryMax) {
    for (Search search : {BitmapsGetShiftPyrMTB, BitmapsGetShiftPyr})
        for (int size : {80, 200, 320}) {
            // The height is three quarters of the side with a floor of 80: sizes 80, 200 and 320
            // give 80x80, 200x150 and 320x240.
            const TIEBitmap a = Textur(size, size * 3 / 4 < 80 ? 80 : size * 3 / 4, 2);
            for (int max : {2, 20, 90, 200}) {
                const TDifferenzi r = search(a, a, max);
                EXPECT_EQ(r.dx, 0) << size << " " << max;
                EXPECT_EQ(r.dy, 0) << size << " " << max;
                EXPECT_EQ(r.score, 0.0);
            }
        }
}

TEST(AusrichtenShift, IdenticalLargerImagesGiveZero) {
    const TIEBitmap a = Textur(640, 480, 2);
    for (int max : {2, 5, 12}) {
        const TDifferenzi r = BitmapsGetShiftPyrMTB(a, a, max);
        EXPECT_EQ(r.dx, 0);
        EXPECT_EQ(r.dy, 0);
        EXPECT_EQ(r.score, 0.0);
    }
}

TEST(AusrichtenShift, PyramidErrors) {
    // narrow is one column under 80 wide and gives ERR_BILDZUKLEIN; other is one row taller than
    // a, for the dimension check.
    const TIEBitmap a = Textur(100, 90, 1), narrow = Textur(79, 90, 1), other = Textur(100, 91, 1);
    TIEBitmap grey(100, 90, ie8g);
    struct Case {
        Search search;
        const TIEBitmap* a;
        const TIEBitmap* b;
        int code;
    };
    const Case cases[] = {
        {BitmapsGetMTBShiftPyr, &a, &grey, ERR_PIXELFORMATDIFFERENT},
        {BitmapsGetShiftPyr, &a, &grey, ERR_PIXELFORMATDIFFERENT},
        {BitmapsGetMTBShiftPyr, &narrow, &narrow, ERR_BILDZUKLEIN},
        {BitmapsGetShiftPyr, &narrow, &narrow, ERR_BILDZUKLEIN},
        {BitmapsGetShiftPyrMTB, &narrow, &narrow, ERR_BILDZUKLEIN},
        {BitmapsGetShiftPyrMTB, &a, &other, ERR_DIMENSIONENDIFFERENT},
        {BitmapsGetShiftPyr, &a, &other, ERR_DIMENSIONENDIFFERENT},
    };
    for (const auto& c : cases) {
        const TDifferenzi r = c.search(*c.a, *c.b, 30);
        EXPECT_EQ(r.dx, c.code);
        EXPECT_EQ(r.dy, c.code);
    }
    // The median-threshold form turns both into 1-bit images: no format error.
    const TDifferenzi r = BitmapsGetShiftPyrMTB(a, grey, 30);
    EXPECT_GT(r.dx, -99999);
}

TEST(AusrichtenShift, ExhaustiveSearchRulesAndMessages) {
    // Filled with ones, every shift scores the same, so only scan order and counting decide the
    // checks below.
    TIEBitmap u(40, 40, ie1g);
    u.Fill(1);
    ZaehlHost host;
    HostScope scope(&host);
    // A single candidate is not evaluated.
    TDifferenzi r = BitmapsGetMTBShiftvoll(u, u, 3, 3, 3, 3);
    EXPECT_EQ(r.score, 0.0);
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(host.messages, 0);
    // Equal scores everywhere: the smallest y wins, then the smallest x; one message each.
    r = BitmapsGetMTBShiftvoll(u, u, -2, 2, -1, 1);
    EXPECT_EQ(r.dx, -2);
    EXPECT_EQ(r.dy, -1);
    // The range spans 5 x values by 3 y values, 15 candidates.
    EXPECT_EQ(host.messages, 15);
    // A range with only y open is searched.
    r = BitmapsGetMTBShiftvoll(u, u, 1, 1, 0, 2);
    EXPECT_EQ(r.dx, 1);
    EXPECT_EQ(r.dy, 0);

    // Two 16-bit frames give ERR_PIXELFORMATFALSCH, an 8-bit and a 16-bit one
    // ERR_PIXELFORMATDIFFERENT, and frames one row apart in height ERR_DIMENSIONENDIFFERENT.
    TIEBitmap g16(40, 40, ie16g), g8(40, 40, ie8g), g8b(40, 41, ie8g);
    r = BitmapsGetShiftvoll(g16, g16, -1, 1, -1, 1);
    EXPECT_EQ(r.dx, ERR_PIXELFORMATFALSCH);
    r = BitmapsGetShiftvoll(g8, g16, -1, 1, -1, 1);
    EXPECT_EQ(r.dy, ERR_PIXELFORMATDIFFERENT);
    r = BitmapsGetMTBShiftvoll(g8, g8b, -1, 1, -1, 1);
    EXPECT_EQ(r.dx, ERR_DIMENSIONENDIFFERENT);
}

}  // namespace
