/*
 * Stateless numeric helpers for the image code. Colours in the 0x00BBGGRR layout are split into
 * channels and weighted into grey bytes or words. The rest clamp, compare and scale values.
 * Integer and float distance tables describe a quarter of a round neighbourhood, and one of them
 * can be written out as tab-separated text.
 */
#include "imaging/bitmap/BildZahlen.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {
int red(TColor c) { return c & 0xFF; }
int green(TColor c) { return (c >> 8) & 0xFF; }
// Blue sits in bits 16 to 23; the top byte of the colour is ignored.
int blue(TColor c) { return (c >> 16) & 0xFF; }
}  // namespace

TPixel_24A ColorinTPixel_24A(TColor colour) {
    return {static_cast<uint8_t>(blue(colour)), static_cast<uint8_t>(green(colour)),
            static_cast<uint8_t>(red(colour))};
}

int ColorinGrauByte(TColor colour) {
    return (30 * blue(colour) + 59 * green(colour) + 11 * red(colour)) / 100;
}

TColor ColorinGrauWert(TColor colour) { return ColorinGrauByte(colour) * 0x010101; }

int ColorinGrauWord(TColor colour) {
    // These weights are 255 times those of ColorinGrauByte, but with no byte rounding in between.
    // Red 1 alone gives 2805 / 100 = 28, while ColorinGrauByte gives 0.
    return (7650 * blue(colour) + 15045 * green(colour) + 2805 * red(colour)) / 100;
}

uint8_t bytelimit(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
uint16_t wordlimit(int v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

float fakult(int n) {
    float product = 1.0f;
    for (int k = n; k >= 1; --k) {
        // The product is checked before multiplying, so it never reaches infinity. fakult(34) is
        // finite, while fakult(35) returns FLT_MAX.
        if (FLT_MAX / static_cast<float>(k) < product) return FLT_MAX;
        product *= static_cast<float>(k);
    }
    return product;
}

bool vorzeichengleich4(int a, int b, int c, int d) {
    // Zero fits both sides, so four zeros give true, and so does any mix of zeros with one sign.
    return (a >= 0 && b >= 0 && c >= 0 && d >= 0) || (a <= 0 && b <= 0 && c <= 0 && d <= 0);
}

namespace {
bool within(int a, int b, int limit) {
    // The difference is taken in long long, so INT_MAX against INT_MIN cannot overflow.
    const long long d = static_cast<long long>(a) - b;
    return d >= -limit && d <= limit;
}
}  // namespace

bool aehnlich01(int a, int b) { return within(a, b, 1); }
bool aehnlich02(int a, int b) { return within(a, b, 2); }
bool aehnlich03(int a, int b) { return within(a, b, 3); }
bool aehnlich04(int a, int b) { return within(a, b, 4); }

bool aehnlichf(double a, double b, double p) {
    if (p <= 0) return false;
    // Example: a 200, p 5 gives t 10, so b passes from 190 to 210. With a at 0, only b equal to 0
    // passes.
    const double t = p * a / 100.0;
    return a - t <= b && b <= a + t;
}

namespace {
int relLevel(const TIEBitmap& image, float f, int other, int atLeast) {
    int scale = 0;
    switch (image.PixelFormat()) {
        case ie8g:
        case ie24RGB:
            scale = 255;
            break;
        case ie16g:
        case ie48RGB:
            scale = 65535;
            break;
        case ie32f:
            return 0;
        default:
            return other;
    }
    // f is not clamped, so f 0.5 on ie8g gives floor(127.5) = 127. For rel2abs, f above 1 or below
    // 0 gives levels outside the scale, since the lower bound there is INT_MIN.
    const int v = static_cast<int>(std::floor(f * static_cast<float>(scale)));
    return v < atLeast ? atLeast : v;
}
}  // namespace

int rel2abs(const TIEBitmap& image, float f) { return relLevel(image, f, 0, INT_MIN); }
int rel2abs1(const TIEBitmap& image, float f) { return relLevel(image, f, 1, 1); }

std::vector<std::vector<int>> getRadarr(int r) {
    if (r < 0) return {};
    std::vector<std::vector<int>> table(r + 1, std::vector<int>(r + 1));
    for (int j = 0; j <= r; ++j)
        for (int k = 0; k <= r; ++k)
            table[j][k] =
                static_cast<int>(std::lround(std::sqrt(static_cast<double>(j * j + k * k))));
    return table;
}

std::vector<std::vector<float>> getfloatRadarr(int r) {
    if (r < 0) return {};
    std::vector<std::vector<float>> table(r + 1, std::vector<float>(r + 1));
    for (int j = 0; j <= r; ++j)
        for (int k = 0; k <= r; ++k)
            table[j][k] = static_cast<float>(std::sqrt(static_cast<double>(j * j + k * k)));
    return table;
}

std::string get_Radarr(std::vector<std::vector<int>> table) {
    std::string text;
    const size_t n = table.size();
    char buf[16];
    for (const auto& row : table) {
        // Columns are capped at the number of rows, so a longer row is cut to that count.
        for (size_t k = 0; k < n && k < row.size(); ++k) {
            // 16 bytes hold any int, since "-2147483648" takes 11 characters plus the terminator.
            std::snprintf(buf, sizeof buf, "%i", row[k]);
            text += buf;
            text += '\t';
        }
        text += "\r\n";
    }
    return text;
}
