/*
 * Checks the fixed error texts and format names. Codes 0, positive codes and -99998 give an empty
 * text. -99999 and codes not in the table give "Unbekannter Fehler", so the text for each listed
 * code is compared exactly as stored.
 */
#include "imaging/bitmap/BildFehler.h"

#include <gtest/gtest.h>

TEST(BildFehler, ErrorTexts) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {5, ""},
        {-99998, ""},
        {-99999, "Unbekannter Fehler"},
        {-200000, "Image to small"},
        {-200001, "Pixel format differs"},
        {-200002, "Image sizes differs"},
        {-200013, "Cannot handle the pixel format."},
        {-200014, "Cannot handle the source pixel format"},
        {-200015, "Cannot handle the target pixel format"},
        {-200016, "Wrong HMap pixel format"},
        {-2000120, "Not enough images selected"},
        {-200012, "Unbekannter Fehler"},
        {-300000, "Mask error"},
        {-300001, "Wrong mask pixel format (not ie16g)"},
        {-300002, "Wrong source mask pixel format (not ie16g)"},
        {-300003, "_Wrong target mask pixel format (not ie16g)"},
        {-300004, "Mask sizes differs"},
        {-300005, "Wrong FilterArray format"},
        {-310000, "Unbekannter Fehler"},
    };
    for (const auto& c : cases) EXPECT_EQ(getBildFilterError(c.code), c.text) << c.code;
}

// Format names and bits per channel: packed RGB formats report 8 per channel, 48-bit reports 16,
// float 32 and 1-bit 1. An empty bitmap reports "unbekannt oder ungültig" and 0.
TEST(BildFehler, FormatTextsAndChannelBits) {
    struct Case {
        TIEPixelFormat f;
        const char* text;
        int bits;
    };
    const Case cases[] = {
        {ie1g, "1Bit Schwarweiß", 1},  {ie8p, "Farbe mit Palette, 8Bit", 8},
        {ie8g, "8Bit grau", 8},        {ie16g, "16Bit grau", 16},
        {ie24RGB, "24BitRGB", 8},      {ie32f, "32Bit float grau", 32},
        {ieCMYK, "32Bit CMYK", 8},     {ie48RGB, "48Bit RGB (16 Bit pro Kanal)", 16},
        {ieCIELab, "24Bit CIELab", 8}, {ie32RGB, "32Bit RGBA", 8},
    };
    for (const auto& c : cases) {
        TIEBitmap b(1, 1, c.f);
        EXPECT_EQ(getPixelFormatString(b), c.text);
        EXPECT_EQ(KanalBits(b), c.bits) << c.text;
    }
    TIEBitmap empty;
    EXPECT_EQ(getPixelFormatString(empty), "unbekannt oder ungültig");
    EXPECT_EQ(KanalBits(empty), 0);
}
