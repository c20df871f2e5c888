/*
 * Tests the median-threshold routines. BitmapMTBBinaer and its in-place twin BitmapMTBBinaerS turn
 * grey or colour images into 1-bit maps. BitmapMTBGrau and BitmapMTBGraulokal give 0/255 grey maps
 * with a global or a neighbourhood threshold. The difference counters compare only an inner area
 * of two maps and return error codes as floats for mismatched input. Grau fills an 8-bit image in
 * reading order, and Bits reads a 1-bit map back the same way.
 */
#include "imaging/align/AusrichtenMTB.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/Konstanten.h"

namespace {

TIEBitmap Grau(int w, int h, const std::vector<int>& v) {
    TIEBitmap b(w, h, ie8g);
    // v must hold at least w * h values; index i goes to row i / w, column i % w.
    for (int i = 0; i < w * h; ++i) b.ScanLine(i / w)[i % w] = static_cast<uint8_t>(v[i]);
    return b;
}

std::vector<bool> Bits(const TIEBitmap& b) {
    std::vector<bool> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) v.push_back(b.Pixel_ie1g(x, y));
    return v;
}

TEST(AusrichtenMTB, ThresholdLiesAboveMedianPlusOne) {
    struct Case {
        int w, h;
        std::vector<int> in;
        std::vector<bool> want;
    };
    // Take the third case: nine pixels give a half of 4, and the running count reaches 5 at level
    // 10. So m is 10 and only values above 11 are set, which are the four 200s. The fourth case
    // has the same m, so the 11s stay 0 and only the 12s are set. In the second case the count of
    // 2 at level 10 does not exceed half of four. It passes only at 200, and nothing lies above
    // 201.
    const Case cases[] = {
        {2, 2, {100, 100, 100, 100}, {false, false, false, false}},  // uniform
        {4, 1, {10, 10, 200, 200}, {false, false, false, false}},    // sum hits Half exactly at 10
        {3, 3, {10, 10, 10, 10, 10, 200, 200, 200, 200}, {0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {3, 3, {10, 10, 10, 10, 10, 11, 11, 12, 12}, {0, 0, 0, 0, 0, 0, 0, 1, 1}},  // m + 1 gives 0
        {2, 1, {255, 255}, {false, false}},  // no level up to 254
    };
    for (const auto& c : cases) {
        TIEBitmap out;
        BitmapMTBBinaer(Grau(c.w, c.h, c.in), out);
        ASSERT_EQ(out.PixelFormat(), ie1g);
        EXPECT_EQ(Bits(out), c.want);
    }
}

TEST(AusrichtenMTB, ColourImagesUseTheirGreyAndTheTwinWorksInPlace) {
    TIEBitmap c(3, 1, ie24RGB);  // B, G, R: grey (11 R + 59 G + 30 B) / 100
    uint8_t* r = c.ScanLine(0);
    r[0] = 0;
    r[1] = 0;
    r[2] = 0;  // 0
    r[3] = 0;
    r[4] = 0;
    r[5] = 200;  // 22
    r[6] = 200;
    r[7] = 0;
    r[8] = 0;  // 60
    // The grey levels are 0, 22 and 60. With three pixels half is 1, and the count first exceeds
    // it at 22, so only 60 lies above 23.
    BitmapMTBBinaerS(c);
    ASSERT_EQ(c.PixelFormat(), ie1g);
    EXPECT_EQ(Bits(c), (std::vector<bool>{false, false, true}));  // median 22
}

TEST(AusrichtenMTB, GreyMtbUsesMidRangeForExtremeMedians) {
    TIEBitmap out;
    BitmapMTBGrau(Grau(3, 1, {100, 254, 254}), out);  // median 254 -> (100 + 254) / 2 = 177
    // The output is grey: 0 at or below the threshold and 255 above it.
    EXPECT_EQ(out.ScanLine(0)[0], 0);
    EXPECT_EQ(out.ScanLine(0)[1], 255);
    BitmapMTBGrau(Grau(3, 1, {1, 1, 9}), out);  // median 1 -> 5
    EXPECT_EQ(out.ScanLine(0)[1], 0);
    EXPECT_EQ(out.ScanLine(0)[2], 255);
    BitmapMTBGrau(Grau(3, 1, {50, 60, 70}), out);  // v > m (not m + 1)
    EXPECT_EQ(out.ScanLine(0)[1], 0);
    EXPECT_EQ(out.ScanLine(0)[2], 255);
}

TEST(AusrichtenMTB, LocalThresholdComparesWithTheNeighbourhoodMedian) {
    TIEBitmap src = Grau(5, 5, std::vector<int>(25, 100));
    src.ScanLine(2)[2] = 99;   // below its neighbourhood median
    src.ScanLine(0)[0] = 5;    // under the lower bound
    src.ScanLine(4)[4] = 250;  // over the upper bound
    TIEBitmap out;
    BitmapMTBGraulokal(src, out, 10, 240, 3);
    ASSERT_EQ(out.Width(), 5);
    EXPECT_EQ(out.ScanLine(2)[2], 0);
    // A pixel equal to its neighbourhood median of 100 is set to 255.
    EXPECT_EQ(out.ScanLine(1)[1], 255);
    // Outside the bounds 10 and 240 the result is fixed: 5 gives 0 and 250 gives 255.
    EXPECT_EQ(out.ScanLine(0)[0], 0);
    EXPECT_EQ(out.ScanLine(4)[4], 255);
    BitmapMTBGraulokal(src, out, 10, 240, 2);  // n < 3: a copy
    EXPECT_EQ(out.ScanLine(2)[2], 99);
}

TEST(AusrichtenMTB, BitCountCoversTheInnerRowsAndBytes) {
    TIEBitmap a(320, 100, ie1g), b(320, 100, ie1g);  // RowLen 40: bytes 1..36, rows 3..96
    b.Fill(1);
    EXPECT_EQ(getdiffNumber1g11(a, a), 0);
    EXPECT_EQ(getdiffNumber1g11(a, b), 94 * 37 * 8);
    EXPECT_EQ(getdiffNumber1g14(a, b), 24 * 10 * 8);
    a.Pixels_ie1g(0, 50, true);   // byte 0 lies outside
    a.Pixels_ie1g(100, 2, true);  // row 2 lies outside
    a.Pixels_ie1g(100, 50, true);
    TIEBitmap z(320, 100, ie1g);
    // Of the three set bits, only the one at (100, 50) lies inside the counted area.
    EXPECT_EQ(getdiffNumber1g11(a, z), 1);
    TIEBitmap grey(320, 100, ie8g);  // converted to 1 bit first: all white
    grey.Fill(255);
    EXPECT_EQ(getdiffNumber1g11(grey, b), 0);
    // The float variant gives the same count as getdiffNumber1g11 for the same pair.
    EXPECT_EQ(BitmapsPixelMTBDifferenz01(z, b), 94.0f * 37 * 8);
    // An error comes back as the error constant cast to float, here for an 8-bit map against a
    // 1-bit map.
    EXPECT_EQ(BitmapsPixelMTBDifferenz04(grey, z), static_cast<float>(ERR_PIXELFORMATDIFFERENT));
}

TEST(AusrichtenMTB, PixelDifferenceSumsDifferencesAboveThresholdInTheInnerArea) {
    TIEBitmap a(10, 10, ie8g), b(10, 10, ie8g);  // area: rows and columns 2..7
    a.Fill(100);
    b.Fill(100);
    b.ScanLine(2)[2] = 104;  // counted: 4 > round(2.55) = 3
    b.ScanLine(7)[7] = 96;   // counted
    b.ScanLine(5)[5] = 103;  // 3: not above the threshold
    b.ScanLine(1)[1] = 150;  // margin
    b.ScanLine(8)[8] = 150;  // margin
    // The sum is 4 from (2,2) plus 4 from (7,7). The 3 at (5,5) and the margin pixels add nothing.
    EXPECT_EQ(BitmapsPixelDifferenz01(a, b, 0.01f), 8.0f);
    EXPECT_EQ(BitmapsPixelDifferenz04(a, b, 0.01f), 4.0f);  // rows and columns 2 and 6

    TIEBitmap c(10, 10, ie24RGB), d(10, 10, ie24RGB);  // channel sum 3 x 2 = 6 > 3
    // Pixel (4,4) gets 2 in each of its three channels. No single channel exceeds 3, but their sum
    // of 6 does.
    for (int i = 0; i < 3; ++i) d.ScanLine(4)[3 * 4 + i] = 2;
    EXPECT_EQ(BitmapsPixelDifferenz01(c, d, 0.01f), 6.0f);

    TIEBitmap e(3, 3, ie16g), f(3, 3, ie16g);  // no margin on 3 x 3; T = 655
    f.Row<uint16_t>(0)[0] = 656;
    // 0.01 of 65535 is 655.35, rounded to 655. 656 lies above it and counts in full, while 655
    // does not.
    f.Row<uint16_t>(2)[2] = 655;
    EXPECT_EQ(BitmapsPixelDifferenz01(e, f, 0.01f), 656.0f);
}

TEST(AusrichtenMTB, PixelDifferenceReportsErrors) {
    TIEBitmap a(4, 4, ie8g), b(4, 5, ie8g), c(4, 4, ie16g), f1(4, 4, ie32f), f2(4, 4, ie32f);
    EXPECT_EQ(BitmapsPixelDifferenz01(a, b, 0.01f), static_cast<float>(ERR_DIMENSIONENDIFFERENT));
    EXPECT_EQ(BitmapsPixelDifferenz01(a, c, 0.01f), static_cast<float>(ERR_PIXELFORMATDIFFERENT));
    // Two 32-bit float images have the same format and size but are still refused by format.
    EXPECT_EQ(BitmapsPixelDifferenz04(f1, f2, 0.01f), static_cast<float>(ERR_PIXELFORMATFALSCH));
}

}  // namespace
