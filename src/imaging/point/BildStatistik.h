#pragma once
// Statistics of one image. None changes the image or reports an error.
//
// L (luminance) of a colour pixel is (11 R + 59 G + 30 B) / 100, int division, at the
// image's own depth. Sums over the image accumulate in double or 64-bit integers; means are
// floor(sum / (W * H)) where the result is an int. getStat2, getmima_f, getStat6, getStat9,
// getStat12, getmittlereHelligkeit and getStatHistoRGB report progress every 100 rows.
#include <array>
#include <cstdint>

#include "imaging/bitmap/TIEBitmap.h"

using TStat2 = std::array<int, 2>;          // minimum, maximum
using TStat2f = std::array<float, 2>;       // minimum, maximum
using TStat6 = std::array<int, 6>;          // min R, G, B, max R, G, B
using TStat9 = std::array<int, 9>;          // min R, G, B, max R, G, B, mean R, G, B
using TStat12 = std::array<int, 12>;        // min R, G, B, L, max R, G, B, L, mean R, G, B, L
using TMedian = std::array<float, 4>;       // median R, G, B, L
using TStatRGB = std::array<uint16_t, 3>;   // mean R, G, B
using TStatRGB24 = std::array<uint8_t, 3>;  // mean B, G, R (pixel order)
using TStatHisto = std::array<int, 10>;     // pixel count; low, middle, high of R, G, B
struct TPunkt {
    int x = 0;
    int y = 0;
};

// (min, max) over all samples of ie48RGB/ie24RGB/ie16g/ie8g; (65535, -65535) otherwise.
TStat2 getStat2(const TIEBitmap& image);
TStat2 getmima(const TIEBitmap& image);
// ie32f only: (min(1.0, least sample), max(0.0, greatest sample)); (1.0, 0.0) otherwise.
TStat2f getmima_f(const TIEBitmap& image);
// Per-channel extremes; grey formats repeat the grey extremes. Start values 65535 / 0.
TStat6 getStat6(const TIEBitmap& image);
TStat6 getmimaRGB(const TIEBitmap& image);
// getStat6 plus floored channel means (grey: the grey mean thrice).
TStat9 getStat9(const TIEBitmap& image);
// Extremes and means of R, G, B and L; grey formats fill only the L fields.
TStat12 getStat12(const TIEBitmap& image);
// Mean brightness, 0..1 of the format's full scale; 0 for other formats.
float getmittlereHelligkeit(const TIEBitmap& image);
// Levels (low, high) cutting (1 - fraction) / 2 of the pixels off each end of the grey
// histogram (colour images through their grey L). fraction is clamped to 0..1. Formats
// other than ie48RGB, ie24RGB, ie16g and ie8g give (0, 0). Counts blocks of rows in parallel.
std::array<int, 2> getProzSpanne(const TIEBitmap& image, float fraction);
// Median positions (k + 1 of the median level k) of R, G, B, L; grey formats give
// (0, 0, 0, grey); ie32f gives (0, 0, 0, median as a fraction of the maximum); other
// formats give zeros.
TMedian getMedian(const TIEBitmap& image);
// Mean absolute difference of an interior pixel to its 8 neighbours (on an ie24RGB copy);
// 0 for images smaller than 3 x 3.
float getKontrast(const TIEBitmap& image);
// Set bits of the image as ie1g.
int getNumber1g1(const TIEBitmap& image);
// Means of R, G, B (grey: the grey mean thrice).
TStatRGB gestStatRGB(const TIEBitmap& image);
// The same from the pixels of every 4th row and column (divided by their count).
TStatRGB gestStatRGBS(const TIEBitmap& image);
// Means of an ie24RGB copy, in byte order B, G, R.
TStatRGB24 gestStatRGB24(const TIEBitmap& image);
// Pixel count, then low / middle / high counts of R, G, B (16-bit: 0..21843, ..43689, ..;
// 8-bit: 0..83, ..169, ..; float: < 0.33333, .. 0.66666, >). Grey goes to R, and its low
// and high counts are copied to G.
TStatHisto getStatHistoRGB(const TIEBitmap& image);
// (W / 2, H / 2).
TPunkt getFocusSchwerpunkt(const TIEBitmap& image);
// Placeholder: computes nothing.
void getMittel(const TIEBitmap& image);
