/*
 * Covers the numeric helpers: colour to grey, clamping to byte and word, a factorial that
 * saturates at FLT_MAX, sign and closeness predicates, turning relative levels into absolute ones,
 * and round-element distance tables.
 */
#include "imaging/bitmap/BildZahlen.h"

#include <gtest/gtest.h>

#include <cfloat>

TEST(BildZahlen, ColourGreys) {
    struct Case {
        TColor c;
        int grauByte, grauWord;
    };
    // White gives a word grey of 65025 = 255 * 255, not 65535.
    const Case cases[] = {
        {0x0000FF, 28, 7152}, {0xFF0000, 76, 19507}, {0xFFFFFF, 255, 65025}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColorinGrauByte(c.c), c.grauByte) << std::hex << c.c;
        EXPECT_EQ(ColorinGrauWord(c.c), c.grauWord) << std::hex << c.c;
        // The grey value repeats the grey byte in all three bytes; for example, 255 gives
        // 0xFFFFFF.
        EXPECT_EQ(ColorinGrauWert(c.c), c.grauByte * 0x010101);
    }
    // The highest byte of the colour goes to b and the lowest to r.
    const TPixel_24A p = ColorinTPixel_24A(0x123456);
    EXPECT_EQ(p.b, 0x12);
    EXPECT_EQ(p.g, 0x34);
    EXPECT_EQ(p.r, 0x56);
}

TEST(BildZahlen, LimitsAndFactorial) {
    EXPECT_EQ(bytelimit(-5), 0);
    EXPECT_EQ(bytelimit(300), 255);
    EXPECT_EQ(bytelimit(17), 17);
    EXPECT_EQ(wordlimit(70000), 65535);
    EXPECT_EQ(wordlimit(-1), 0);
    // 34! is about 2.95e38, still below FLT_MAX (about 3.4e38). 35! and above return FLT_MAX, and
    // 0 and negative arguments give 1.
    EXPECT_EQ(fakult(5), 120.0f);
    EXPECT_GT(fakult(34), 2.95e38f);  // 34! still fits
    EXPECT_LT(fakult(34), FLT_MAX);
    EXPECT_EQ(fakult(35), FLT_MAX);
    EXPECT_EQ(fakult(40), FLT_MAX);
    EXPECT_EQ(fakult(0), 1.0f);
    EXPECT_EQ(fakult(-3), 1.0f);
}

TEST(BildZahlen, Predicates) {
    // The signs count as equal when no two nonzero arguments have opposite signs; zeros match
    // either sign.
    EXPECT_TRUE(vorzeichengleich4(0, 0, 0, 0));
    EXPECT_TRUE(vorzeichengleich4(1, 0, 2, 3));
    EXPECT_TRUE(vorzeichengleich4(-1, 0, -2, -3));
    EXPECT_FALSE(vorzeichengleich4(1, 0, -1, 0));
    // aehnlich01 to aehnlich04 accept a difference of at most 1, 2, 3 or 4 in either direction.
    EXPECT_TRUE(aehnlich01(5, 6));
    EXPECT_FALSE(aehnlich01(5, 7));
    EXPECT_TRUE(aehnlich02(5, 7));
    EXPECT_FALSE(aehnlich02(5, 8));
    EXPECT_TRUE(aehnlich03(8, 5));
    EXPECT_FALSE(aehnlich03(9, 5));
    EXPECT_TRUE(aehnlich04(-2, 2));
    EXPECT_FALSE(aehnlich04(-3, 2));
    // Within 5 percent of 100, 95 counts, but a zero percentage rejects even equal values and a
    // negative reference rejects its own value.
    EXPECT_TRUE(aehnlichf(100, 104.9, 5));
    EXPECT_FALSE(aehnlichf(100, 105.1, 5));
    EXPECT_TRUE(aehnlichf(100, 95, 5));
    EXPECT_FALSE(aehnlichf(100, 100, 0));
    EXPECT_FALSE(aehnlichf(-100, -100, 5));
}

TEST(BildZahlen, RelativeLevels) {
    struct Case {
        TIEPixelFormat f;
        float v;
        int abs, abs1;
    };
    // The fraction times the format maximum is truncated: 0.5 * 65535 = 32767.5 gives 32767. The
    // second form raises 0 to 1 except for float, where both give 0.
    const Case cases[] = {
        {ie16g, 0.5f, 32767, 32767}, {ie16g, 0.00001f, 0, 1}, {ie48RGB, 1.0f, 65535, 65535},
        {ie8g, 0.5f, 127, 127},      {ie24RGB, 0.0f, 0, 1},   {ie32f, 0.5f, 0, 0},
        {ie1g, 0.5f, 0, 1},          {ienull, 0.5f, 0, 1},
    };
    for (const auto& c : cases) {
        TIEBitmap b(1, 1, c.f);
        EXPECT_EQ(rel2abs(b, c.v), c.abs) << c.f << " " << c.v;
        EXPECT_EQ(rel2abs1(b, c.v), c.abs1) << c.f << " " << c.v;
    }
}

TEST(BildZahlen, RoundElementTables) {
    // Entry [y][x] is sqrt(x^2 + y^2) rounded: [2][1] = 2.236 gives 2 and [2][2] = 2.83 gives 3. A
    // negative radius gives an empty table.
    EXPECT_EQ(getRadarr(2), (std::vector<std::vector<int>>{{0, 1, 2}, {1, 1, 2}, {2, 2, 3}}));
    EXPECT_EQ(getRadarr(0), (std::vector<std::vector<int>>{{0}}));
    EXPECT_TRUE(getRadarr(-1).empty());
    // sqrt(2*2 + 1*1) = 2.236 rounds to 2; sqrt(12.25) would be a half: 3.5 -> 4 is not an
    // integer grid case, so check the unrounded table instead.
    const auto f = getfloatRadarr(3);
    EXPECT_FLOAT_EQ(f[3][3], 4.2426405f);
    EXPECT_EQ(getRadarr(3)[3][3], 4);
    // Each value is followed by a tab and each row by CR LF.
    EXPECT_EQ(get_Radarr({{0, 1}, {1, 1}}), "0\t1\t\r\n1\t1\t\r\n");
    EXPECT_EQ(get_Radarr({}), "");
}
