/*
 * Checks BitmapHSLVariation pixel by pixel: each table row gives an RGB input with a hue turn, a
 * saturation offset and a lightness offset, and the RGB expected back. A 48-bit pixel and an 8-bit
 * grey pixel follow the table.
 */
#include "imaging/point/FarbeHSL.h"

#include <gtest/gtest.h>

namespace {

// ie24RGB keeps blue at byte 0 and red at byte 2, so the channels are written in reverse here and
// read back the same way below.
TIEBitmap Pixel(uint8_t r, uint8_t g, uint8_t b) {
    TIEBitmap p(1, 1, ie24RGB);
    p.Row<uint8_t>(0)[0] = b;
    p.Row<uint8_t>(0)[1] = g;
    p.Row<uint8_t>(0)[2] = r;
    return p;
}

}  // namespace

TEST(BitmapHSLVariation, HueSaturationAndLightness) {
    const struct {
        const char* name;
        uint8_t r, g, b;
        float hue, sat, light;
        uint8_t er, eg, eb;
    } faelle[] = {
        {"red turned by 120 degrees is green", 255, 0, 0, 120, 0, 0, 0, 255, 0},
        {"a turn by -360 is none", 10, 200, 30, -360, 0, 0, 10, 200, 30},
        {"saturation -100 gives grey", 255, 0, 0, 0, -100, 0, 128, 128, 128},
        {"lightness +100 gives white", 20, 40, 60, 0, 0, 100, 255, 255, 255},
        {"lightness clamps at black", 20, 40, 60, 0, 0, -300, 0, 0, 0},
        {"grey has no hue to turn", 90, 90, 90, 77, 0, 0, 90, 90, 90},
    };
    for (const auto& f : faelle) {
        TIEBitmap p = Pixel(f.r, f.g, f.b);
        BitmapHSLVariation(p, f.hue, f.sat, f.light);
        const uint8_t* q = p.Row<uint8_t>(0);
        EXPECT_EQ(q[2], f.er) << f.name;
        EXPECT_EQ(q[1], f.eg) << f.name;
        EXPECT_EQ(q[0], f.eb) << f.name;
    }
    // 16-bit colour: lightness -100 gives black; grey formats are left alone.
    TIEBitmap tief(1, 1, ie48RGB);
    // Only the first 16-bit sample is set and checked; lightness -100 must take it from 40000 to
    // 0.
    tief.Row<uint16_t>(0)[0] = 40000;
    BitmapHSLVariation(tief, 0, 0, -100);
    EXPECT_EQ(tief.Row<uint16_t>(0)[0], 0);
    TIEBitmap grau(1, 1, ie8g);
    grau.Row<uint8_t>(0)[0] = 7;
    // Non-zero offsets on an ie8g image must leave the sample at 7.
    BitmapHSLVariation(grau, 90, 50, 50);
    EXPECT_EQ(grau.Row<uint8_t>(0)[0], 7);
}
