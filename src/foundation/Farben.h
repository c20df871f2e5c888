/*
 * Defines the standard named colours as constants, with red in the lowest byte, and helpers that
 * pack and unpack the three channels.
 */
#pragma once
// Named colours as platform colour values 0x00BBGGRR.

constexpr unsigned clBlack = 0x000000;
constexpr unsigned clMaroon = 0x000080;
constexpr unsigned clGreen = 0x008000;
constexpr unsigned clOlive = 0x008080;
constexpr unsigned clNavy = 0x800000;
constexpr unsigned clPurple = 0x800080;
constexpr unsigned clTeal = 0x808000;
constexpr unsigned clGray = 0x808080;
constexpr unsigned clSilver = 0xC0C0C0;
constexpr unsigned clRed = 0x0000FF;
constexpr unsigned clLime = 0x00FF00;
constexpr unsigned clYellow = 0x00FFFF;
constexpr unsigned clBlue = 0xFF0000;
constexpr unsigned clFuchsia = 0xFF00FF;
constexpr unsigned clAqua = 0xFFFF00;
constexpr unsigned clWhite = 0xFFFFFF;

// Builds a colour value from its red, green and blue parts.
constexpr unsigned RGBFarbe(unsigned r, unsigned g, unsigned b) {
    // Each part keeps only its low byte, so RGBFarbe(0x12, 0x34, 0x56) is 0x563412 and a part of
    // 256 contributes 0.
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned FarbeRot(unsigned c) { return c & 0xFF; }
constexpr unsigned FarbeGruen(unsigned c) { return (c >> 8) & 0xFF; }
constexpr unsigned FarbeBlau(unsigned c) { return (c >> 16) & 0xFF; }
