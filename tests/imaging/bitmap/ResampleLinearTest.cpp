/*
 * Tests the Linear filter of TIEBitmap::Resample. When reducing, it reaches over enough taps that
 * every source pixel counts. Constant images keep their value, and enlarging agrees with the
 * Bilinear filter to within 1.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/bitmap/TIEBitmap.h"

namespace {

// Writes 16-bit values for ie16g and one byte per value for any other format.
TIEBitmap Zeile(TIEPixelFormat f, std::initializer_list<int> werte) {
    TIEBitmap b(static_cast<int>(werte.size()), 1, f);
    int x = 0;
    for (int v : werte) {
        if (f == ie16g)
            b.Row<uint16_t>(0)[x++] = static_cast<uint16_t>(v);
        else
            b.Row<uint8_t>(0)[x++] = static_cast<uint8_t>(v);
    }
    return b;
}

TEST(ResampleLinear, HalvingWeighsFourSourcePixels) {
    // Output i lies at 2i + 0.5; the tent of half width 2 gives the taps 2i - 1 .. 2i + 2 the
    // weights 1/8, 3/8, 3/8, 1/8 (the edge tap clamped).
    TIEBitmap b = Zeile(ie8g, {0, 0, 0, 0, 255, 255, 255, 255});
    b.Resample(4, 1, TResampleFilter::Linear);
    ASSERT_EQ(b.Width(), 4);
    const int want[4] = {0, 32, 223, 255};  // 255 / 8 = 31.9; 255 * 7 / 8 = 223.1
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.ScanLine(0)[x], want[x]) << x;
}

// A single bright pixel at each of the 12 diagonal positions must leave a nonzero sum after the
// reduction from 12 to 3, so no source pixel falls between taps.
TEST(ResampleLinear, EverySourcePixelCountsWhenReducing) {
    for (TIEPixelFormat f : {ie8g, ie16g}) {
        for (int p = 0; p < 12; ++p) {
            TIEBitmap b(12, 12, f);
            if (f == ie16g)
                b.Row<uint16_t>(p)[p] = 60000;
            else
                b.ScanLine(p)[p] = 255;
            b.Resample(3, 3, TResampleFilter::Linear);
            int summe = 0;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    summe += f == ie16g ? b.Row<uint16_t>(y)[x] : b.ScanLine(y)[x];
            EXPECT_GT(summe, 0) << "impulse at " << p << " format " << f;
        }
    }
}

TEST(ResampleLinear, FlatStaysFlatAndEnlargingMatchesBilinear) {
    TIEBitmap flach(9, 7, ie48RGB);
    // The lowest colour byte lands in the first channel, and each byte is scaled by 257 into 16
    // bits: 0x40 gives 0x4040.
    flach.Fill(0x203040);
    flach.Resample(4, 3, TResampleFilter::Linear);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(flach.Row<uint16_t>(y)[i], (i % 3 == 0   ? 0x40
                                                  : i % 3 == 1 ? 0x30
                                                               : 0x20) *
                                                     257);

    TIEBitmap a = Zeile(ie8g, {0, 100, 40, 200, 7});
    TIEBitmap b = Zeile(ie8g, {0, 100, 40, 200, 7});
    a.Resample(13, 3, TResampleFilter::Linear);
    // The same 5-pixel row is enlarged both ways, and the two results may differ by at most 1 per
    // pixel.
    b.Resample(13, 3, TResampleFilter::Bilinear);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_NEAR(a.ScanLine(y)[x], b.ScanLine(y)[x], 1) << x;

    TIEBitmap g(8, 8, ie32f);  // float keeps the exact mean of a reduced constant
    g.Fill(0.25);
    g.Resample(3, 2, TResampleFilter::Linear);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_FLOAT_EQ(g.Row<float>(y)[x], 0.25f);
}

}  // namespace
