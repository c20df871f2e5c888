#pragma once
// Small numeric and colour helpers of the image library. No state, no failures.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// Platform colour value 0x00BBGGRR (red in the low byte).
using TColor = int32_t;

// One ie24RGB pixel: bytes blue, green, red.
struct TPixel_24A {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
};

TPixel_24A ColorinTPixel_24A(TColor colour);
// Grey (30 B + 59 G + 11 R) / 100, int division.
int ColorinGrauByte(TColor colour);
// That grey in each channel: g * 0x010101.
TColor ColorinGrauWert(TColor colour);
// (7650 B + 15045 G + 2805 R) / 100: white gives 65025.
int ColorinGrauWord(TColor colour);

uint8_t bytelimit(int v);   // 0 .. 255
uint16_t wordlimit(int v);  // 0 .. 65535

// n! as a float; the largest float when the product would overflow; 1.0 for n <= 0.
float fakult(int n);

// True when all four are >= 0 or all four are <= 0.
bool vorzeichengleich4(int a, int b, int c, int d);

// True when a and b differ by at most 1, 2, 3, 4.
bool aehnlich01(int a, int b);
bool aehnlich02(int a, int b);
bool aehnlich03(int a, int b);
bool aehnlich04(int a, int b);
// True when b lies within p percent of a (a - t <= b <= a + t, t = p a / 100);
// false for p <= 0 and for a negative a.
bool aehnlichf(double a, double b, double p);

// A relative level 0..1 on the image's sample scale: floor(f * 255) for ie8g/ie24RGB,
// floor(f * 65535) for ie16g/ie48RGB, 0 for ie32f and any other format.
int rel2abs(const TIEBitmap& image, float f);
// The same, but at least 1 for the integer formats; 0 for ie32f, 1 for other formats.
int rel2abs1(const TIEBitmap& image, float f);

// (r+1) x (r+1) table of round(sqrt(j^2 + k^2)) (half away from zero): one quadrant of the
// round structuring element. r = -1 gives an empty table; r < -1 too.
std::vector<std::vector<int>> getRadarr(int r);
// The same distances unrounded.
std::vector<std::vector<float>> getfloatRadarr(int r);
// Text of a square table: each value "%i" and a tab, each row ended by CR LF. A row shorter
// than the table's row count prints only the values it has.
std::string get_Radarr(std::vector<std::vector<int>> table);
