/*
 * Checks TIEBitmap::Resample on tiny images with known answers. It covers nearest-neighbour column
 * choice, centre-aligned bilinear values in 8-bit, 16-bit-per-channel and float formats, 1-bit
 * rows with zero padding, and the same-size and zero-size cases.
 */
#include <gtest/gtest.h>

#include "imaging/bitmap/TIEBitmap.h"

namespace {

TEST(Resample, NearestHalvingTakesTheOddColumnsAndRows) {
    TIEBitmap b(4, 4, ie8g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(10 * y + x);
    // Columns are floor((2x + 1) * 4 / 4) = 1 and 3, and rows follow the same rule, giving 11, 13
    // and 33.
    b.Resample(2, 2, TResampleFilter::NearestNeighbour);
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(b.ScanLine(0)[0], 11);
    EXPECT_EQ(b.ScanLine(0)[1], 13);
    EXPECT_EQ(b.ScanLine(1)[1], 33);
}

TEST(Resample, BilinearAlignsPixelCentresAndRounds) {
    // 2 x 1 row (0, 100) to 4 x 1: positions -0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
    TIEBitmap g(2, 1, ie8g);
    g.ScanLine(0)[1] = 100;
    g.Resample(4, 1, TResampleFilter::Bilinear);
    const int want[4] = {0, 25, 75, 100};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(g.ScanLine(0)[x], want[x]);

    TIEBitmap c(2, 1, ie48RGB);  // channels interpolate separately
    uint16_t* r = c.Row<uint16_t>(0);
    r[0] = 0;
    r[1] = 1000;
    r[2] = 65535;
    r[3] = 400;
    r[4] = 1000;
    r[5] = 0;
    c.Resample(4, 1, TResampleFilter::Bilinear);
    // R goes from 0 to 400 across the two pixels, so at position 0.25 it is 100.
    EXPECT_EQ(c.Row<uint16_t>(0)[3], 100);    // R at 0.25
    EXPECT_EQ(c.Row<uint16_t>(0)[4], 1000);   // G constant
    EXPECT_EQ(c.Row<uint16_t>(0)[5], 49151);  // B: 65535 * 0.75 = 49151.25

    TIEBitmap f(2, 1, ie32f);
    f.Row<float>(0)[1] = 1.0f;
    f.Resample(4, 1, TResampleFilter::Bilinear);
    EXPECT_FLOAT_EQ(f.Row<float>(0)[1], 0.25f);
}

TEST(Resample, OneBitKeepsBitsAndZeroPadding) {
    TIEBitmap b(20, 2, ie1g);
    for (int x = 0; x < 20; x += 2) b.Pixels_ie1g(x + 1, 1, true);  // odd columns of row 1
    TIEBitmap n;
    n.Assign(b);
    // Source row 1 is chosen and the source columns 2x + 1 are all odd, so every output bit is
    // set.
    n.Resample(10, 1, TResampleFilter::NearestNeighbour);
    for (int x = 0; x < 10; ++x) EXPECT_TRUE(n.Pixel_ie1g(x, 0));
    // Width 10 uses the top 2 bits of byte 1, so its low 6 bits must stay zero.
    EXPECT_EQ(n.ScanLine(0)[1] & 0x3F, 0);  // bits past width 10
    b.Fill(1);
    b.Resample(13, 3, TResampleFilter::Bilinear);
    for (int x = 0; x < 13; ++x) EXPECT_TRUE(b.Pixel_ie1g(x, 2));
    // 13 = 8 + 5 leaves the low 3 bits of byte 1 unused.
    EXPECT_EQ(b.ScanLine(2)[1] & 0x07, 0);
}

TEST(Resample, SameSizeKeepsAndZeroSizeEmpties) {
    TIEBitmap b(3, 3, ie8g);
    b.Fill(7);
    b.Resample(3, 3, TResampleFilter::Bilinear);
    EXPECT_EQ(b.ScanLine(2)[2], 7);
    // A zero width empties the bitmap but keeps its format.
    b.Resample(0, 5, TResampleFilter::Bilinear);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.PixelFormat(), ie8g);
}

}  // namespace
