#include "imaging/point/Histogramm.h"

#include <gtest/gtest.h>

TEST(Histogramm256, BinsByFormat) {
    // 24-bit: one pixel (R 200, G 100, B 0) on a black 3 x 3 image.
    TIEBitmap c(3, 3, ie24RGB);
    uint8_t* p = c.ScanLine(1) + 3;
    p[0] = 0;
    p[1] = 100;
    p[2] = 200;
    Histogramm256 h = getHistogramm256(c);
    EXPECT_EQ(h[200].rot, 1u);
    EXPECT_EQ(h[100].gruen, 1u);
    EXPECT_EQ(h[0].blau, 9u);
    EXPECT_EQ(h[81].grau, 1u);  // (11 * 200 + 59 * 100) / 100
    EXPECT_EQ(h[0].grau, 8u);

    // 48-bit: the high byte; grey from the 16-bit brightness.
    TIEBitmap d(2, 1, ie48RGB);
    uint16_t* q = d.Row<uint16_t>(0);
    q[0] = 0xFFFF;
    q[1] = 0x0100;
    q[2] = 0x01FF;
    h = getHistogramm256(d);
    EXPECT_EQ(h[255].rot, 1u);
    EXPECT_EQ(h[1].gruen, 1u);
    EXPECT_EQ(h[1].blau, 1u);
    EXPECT_EQ(h[(11 * 0xFFFF + 59 * 0x100 + 30 * 0x1FF) / 100 >> 8].grau, 1u);

    // Grey formats count in every channel.
    TIEBitmap g(3, 1, ie16g);
    g.Row<uint16_t>(0)[2] = 0x7F80;
    h = getHistogramm256(g);
    EXPECT_EQ(h[0x7F].grau, 1u);
    EXPECT_EQ(h[0x7F].rot, 1u);
    EXPECT_EQ(h[0].grau, 2u);

    // Large images: counts over every row band add up.
    TIEBitmap big(7, 1000, ie8g);
    big.Fill(9);
    EXPECT_EQ(getHistogramm256(big)[9].grau, 7000u);

    TIEBitmap leer;
    EXPECT_EQ(getHistogramm256(leer)[0].grau, 0u);
}
