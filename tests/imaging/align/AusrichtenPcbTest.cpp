// Two neighbouring frames of the real focus series: the searches repeat exactly and their
// results bring the pair closer; a frame moved or stretched by a known amount is found again.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "imaging/align/AusrichtenMTB.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Strecken.h"
#include "imaging/align/Verschieben.h"
#include "imaging/io/BildDatei.h"
#include "support/TestSupport.h"

namespace {

class AusrichtenPcb : public ::testing::Test {
protected:
    void SetUp() override {
        BRIVEL_BEISPIELDATEN_NOETIG();
        const auto dir = brivel_test::dataDir() / "pcb";
        std::string error;
        ASSERT_TRUE(LoadImageFile(dir / "pcb_003.jpg", a_, error)) << error;
        ASSERT_TRUE(LoadImageFile(dir / "pcb_004.jpg", b_, error)) << error;
    }

    // Differing median-threshold bits of the pair.
    static int MtbDiff(const TIEBitmap& a, const TIEBitmap& b) {
        TIEBitmap ma, mb;
        BitmapMTBBinaer(a, ma);
        BitmapMTBBinaer(b, mb);
        return getdiffNumber1g11(ma, mb);
    }

    TIEBitmap a_, b_;
};

TEST_F(AusrichtenPcb, ShiftIsRepeatableAndReducesTheDifference) {
    const TDifferenzi r1 = BitmapsGetShiftPyrMTB(a_, b_, 30);
    const TDifferenzi r2 = BitmapsGetShiftPyrMTB(a_, b_, 30);
    ASSERT_GT(r1.dx, -99999);
    EXPECT_EQ(r1.dx, r2.dx);
    EXPECT_EQ(r1.dy, r2.dy);
    EXPECT_EQ(r1.score, r2.score);
    const TDifferenzi back = BitmapsGetShiftPyrMTB(b_, a_, 30);
    EXPECT_NEAR(back.dx, -r1.dx, 1);
    EXPECT_NEAR(back.dy, -r1.dy, 1);
    TIEBitmap moved;
    BitmapVerschiebenA(a_, moved, r1.dx, r1.dy);
    if (r1.dx != 0 || r1.dy != 0) EXPECT_LT(MtbDiff(moved, b_), MtbDiff(a_, b_));

    // A frame moved by a known amount: the search names that move (a search that answers
    // (0,0) whatever it gets fails here).
    for (auto [dx, dy] : {std::pair{7, -4}, std::pair{-12, 9}}) {
        TIEBitmap known;
        BitmapVerschiebenA(a_, known, dx, dy);
        const TDifferenzi r = BitmapsGetShiftPyrMTB(a_, known, 30);
        EXPECT_EQ(r.dx, dx) << dx << "," << dy;
        EXPECT_EQ(r.dy, dy) << dx << "," << dy;
    }
}

TEST_F(AusrichtenPcb, ScaleIsRepeatableAndReducesTheDifference) {
    const TDifferenzi r1 = BitmapsGetScaleDiffi4Pyr(a_, b_);
    const TDifferenzi r2 = BitmapsGetScaleDiffi4Pyr(a_, b_);
    ASSERT_GT(r1.dx, -99999);
    EXPECT_EQ(r1.dx, r2.dx);
    EXPECT_EQ(r1.dy, r2.dy);
    EXPECT_EQ(r1.score, r2.score);
    TIEBitmap stretched;
    BitmapStretchContent(a_, stretched, r1.dx, r1.dy);
    EXPECT_LE(MtbDiff(stretched, b_), MtbDiff(a_, b_));

    // A frame stretched by a known amount: the search names that stretch.
    TIEBitmap known;
    BitmapStretchContent(a_, known, 24, 18);
    const TDifferenzi r = BitmapsGetScaleDiffi4Pyr(a_, known);
    EXPECT_NEAR(r.dx, 24, 2);
    EXPECT_NEAR(r.dy, 18, 2);
}

}  // namespace
