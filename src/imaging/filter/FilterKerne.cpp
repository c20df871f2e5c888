/*
 * Builds filter kernels and small 16-bit brush maps. Gaussian kernels are outer products of
 * getGauss1_float, rescaled to integers by fFloatTofInt. Fixed 3x3 edge kernels are picked by
 * index from four-entry tables. Disc, cone and flat-top cone maps always get an odd side from
 * Ungerade and have their stored values clamped by Wort. filterToMap draws a 1-D kernel as a
 * 24-bit plot.
 */
#include "imaging/filter/FilterKerne.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "imaging/filter/FilterArrays.h"

namespace {

// Rounds an even size up: 4 gives 5, and 5 stays 5.
int Ungerade(int n) { return n % 2 == 0 ? n + 1 : n; }

// resize keeps entries that already exist and zero-fills new ones, so a reused kernel keeps its
// old values wherever Waehle writes nothing.
void Kern33(TKernelInt& kernel) {
    kernel.resize(3);
    for (auto& row : kernel) row.resize(3);
}

void Setze33(TKernelInt& kernel, const int (&k)[3][3]) {
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            kernel[static_cast<size_t>(j)][static_cast<size_t>(i)] = k[j][i];
}

using K33 = int[3][3];

void Waehle(int index, TKernelInt& kernel, const K33 (&table)[4]) {
    Kern33(kernel);
    // An index outside 0..3 leaves the kernel at 3x3 without setting any entry.
    if (index < 0 || index > 3) return;
    Setze33(kernel, table[index]);
}

// Clamps before casting and truncates: 70000 gives 65535, -3 gives 0, and 12.7 gives 12.
uint16_t Wort(double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0)); }

}  // namespace

void getGauss2_float(TKernelFloat& kernel, int n, float width) {
    std::vector<float> g;
    getGauss1_float(g, n, width);
    const int rows = std::max(n, 0);
    // Every row starts as a copy of g, and the used x used block is then overwritten with the
    // products g[j] * g[k]. If g has more than n entries, the columns beyond n keep the plain g
    // values.
    kernel.assign(static_cast<size_t>(rows), g);
    const int used = std::min(rows, static_cast<int>(g.size()));
    for (int j = 0; j < used; ++j)
        for (int k = 0; k < used; ++k)
            kernel[static_cast<size_t>(j)][static_cast<size_t>(k)] =
                g[static_cast<size_t>(j)] * g[static_cast<size_t>(k)];
}

void getGauss2_int(TKernelInt& kernel, int n, float width, int maximum) {
    TKernelFloat f;
    getGauss2_float(f, n, width);
    fFloatTofInt(f, kernel, 0, maximum);
}

// Maps the smallest value to a and the largest to top (b, or a + 1 when b <= a), rounding each
// entry. With a = 0, b = 1000 and values 0.1..0.5, k = 2500, so 0.3 gives 500. A constant or empty
// source gives k = 1, so every entry becomes a.
void fFloatTofInt(const TKernelFloat& source, TKernelInt& destination, int a, int b) {
    const int top = a < b ? b : a + 1;
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const auto& row : source)
        for (float v : row) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const float k = hi > lo ? static_cast<float>(top - a) / (hi - lo) : 1.0f;
    destination.resize(source.size());
    for (size_t j = 0; j < source.size(); ++j) {
        destination[j].resize(source[j].size());
        for (size_t i = 0; i < source[j].size(); ++i)
            destination[j][i] =
                static_cast<int>(std::roundf((source[j][i] - lo) * k + static_cast<float>(a)));
    }
}

void getPrewitt(int index, TKernelInt& kernel) {
    static const K33 t[4] = {{{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}},
                             {{-1, -1, 0}, {-1, 0, 1}, {0, 1, 1}},
                             {{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}},
                             {{0, 1, 1}, {-1, 0, 1}, {-1, -1, 0}}};
    Waehle(index, kernel, t);
}

void getKirsch(int index, TKernelInt& kernel) {
    static const K33 t[4] = {{{5, -3, -3}, {5, 0, -3}, {5, -3, -3}},
                             {{5, 5, -3}, {5, 0, -3}, {-3, -3, -3}},
                             {{5, 5, 5}, {-3, 0, -3}, {-3, -3, -3}},
                             {{-3, 5, 5}, {-3, 0, 5}, {-3, -3, -3}}};
    Waehle(index, kernel, t);
}

void getSobel(int index, TKernelInt& kernel) {
    static const K33 t[4] = {{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}},
                             {{-2, -1, 0}, {-1, 0, 1}, {0, 1, 2}},
                             {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}},
                             {{0, 1, 2}, {-1, 0, 1}, {-2, -1, 0}}};
    // Indices above 3 wrap, so 5 selects table entry 1. Negative indices still fall to Waehle's
    // range check.
    Waehle(index > 3 ? index % 4 : index, kernel, t);
}

void getSobelOptimiert(int index, TKernelInt& kernel) {
    static const K33 t[4] = {{{-3, 0, 3}, {-10, 0, 10}, {-3, 0, 3}},
                             {{-10, -3, 0}, {-3, 0, 3}, {0, 3, 10}},
                             {{3, 10, 3}, {0, 0, 0}, {-3, -10, -3}},
                             {{0, 3, 10}, {-3, 0, 3}, {-10, -3, 0}}};
    Waehle(index > 3 ? index % 4 : index, kernel, t);
}

void getLaplace(TKernelInt& kernel) {
    Kern33(kernel);
    // The weights sum to zero (8 * 1 - 8).
    Setze33(kernel, {{1, 1, 1}, {1, -8, 1}, {1, 1, 1}});
}

void getGaussMap(TIEBitmap& image, int n, int peak) {
    n = Ungerade(n);
    TKernelInt k;
    // The peak is capped at 65535. The map is written as k[i][j] into row j, which is the
    // transpose; for the symmetric product block that gives the same image.
    getGauss2_int(k, n, 1.0f, std::min(peak, 65535));
    image.Allocate(n, n, ie16g);
    const int L = std::min(n, static_cast<int>(k.size()));
    for (int j = 0; j < L; ++j) {
        uint16_t* row = image.Row<uint16_t>(j);
        for (int i = 0; i < L; ++i)
            row[i] = Wort(k[static_cast<size_t>(i)][static_cast<size_t>(j)]);
    }
}

void getKreisMap(TIEBitmap& image, int n, int value) {
    n = Ungerade(n);
    image.Allocate(n, n, ie16g);
    const int r = n / 2;
    const uint16_t v = Wort(value);
    for (int j = 0; j < n; ++j) {
        uint16_t* row = image.Row<uint16_t>(j);
        for (int i = 0; i < n; ++i) {
            const double d = std::sqrt(static_cast<double>((i - r) * (i - r) + (j - r) * (j - r)));
            // Only pixels strictly inside radius r = n / 2 around pixel (r, r) are set. For n = 5,
            // the pixel two steps straight up has d = 2 and stays 0, while the diagonal neighbour
            // (d = 1.41) gets v.
            row[i] = d < r ? v : 0;
        }
    }
}

void getKegelMap(TIEBitmap& image, int n, int peak) {
    n = Ungerade(n);
    image.Allocate(n, n, ie16g);
    image.Fill(0);
    const int p = std::clamp(peak, 1, 65535);
    const double c = n * 0.5;
    // The centre c = n / 2.0 falls between pixel indices, so no pixel reaches the peak. For n = 5
    // and peak 1000, s = 400, and pixel (2,2) at d = 0.707 stores round(1000 - 282.8) = 717.
    const float s = static_cast<float>(p / c);
    for (int j = 0; j < n; ++j) {
        uint16_t* row = image.Row<uint16_t>(j);
        for (int i = 0; i < n; ++i) {
            const double d = std::sqrt((j - c) * (j - c) + (i - c) * (i - c));
            if (d < c) row[i] = Wort(std::round(p - d * static_cast<double>(s)));
        }
    }
}

void getPlattKegelMap(TIEBitmap& image, int n, float plateau, int peak) {
    n = Ungerade(n);
    const int p = std::clamp(peak, 1, 65535);
    // plateau >= 1 falls back to the disc, which uses the integer radius n / 2 around pixel n / 2
    // rather than the centre R = n / 2.0 used below.
    if (plateau >= 1.0f) {
        getKreisMap(image, n, p);
        return;
    }
    if (plateau < 0.05f) {
        getKegelMap(image, n, p);
        return;
    }
    image.Allocate(n, n, ie16g);
    image.Fill(0);
    const double R = n * 0.5;
    // e is the radius of the flat top, and the slope f takes the value from p at d = e down to 0
    // at d = R. For n = 9 and plateau 0.5: R = 4.5, e = 1.125, f = p / 3.375.
    const double e = static_cast<double>(plateau) * R * 0.5;
    const float f = static_cast<float>(p / (R - e));
    for (int j = 0; j < n; ++j) {
        uint16_t* row = image.Row<uint16_t>(j);
        for (int i = 0; i < n; ++i) {
            const double d = std::sqrt((j - R) * (j - R) + (i - R) * (i - R));
            if (d >= R) continue;
            row[i] = d < e ? static_cast<uint16_t>(p) : Wort(p - std::round((d - e) * static_cast<double>(f)));
        }
    }
}

void setPinsel(TIEBitmap& image, int n, int plateau, int peak) {
    image.Allocate(n, n, ie16g);
    // An int plateau becomes a whole number, so 0 or less draws the cone and 1 or more draws the
    // disc; the flat-top branch is never reached from here. getPlattKegelMap allocates again with
    // the odd side.
    getPlattKegelMap(image, n, static_cast<float>(plateau), peak);
}

void filterToMap(const std::vector<int>& array, TIEBitmap& image, TColor background,
                 TColor colour) {
    // Plots the array as 3x3 dots on a 500-row 24-bit image that is N + 2 wide. lo lands on row 3
    // and hi on row 496, so dot rows stay within 2..497. The loop starts at i = 1, so array[0]
    // draws nothing; an empty array leaves a 2 x 500 background.
    constexpr int H = 500;
    const int N = static_cast<int>(array.size());
    int lo = 0, hi = 0;
    if (N > 0) {
        lo = *std::min_element(array.begin(), array.end());
        hi = *std::max_element(array.begin(), array.end());
    }
    image.Allocate(N + 2, H, ie24RGB);
    image.Fill(background);
    const TPixel_24A c = ColorinTPixel_24A(colour);
    for (int i = 1; i < N; ++i) {
        const double span = hi > lo ? static_cast<double>(hi) - lo : 1.0;
        const int v = static_cast<int>(
            (static_cast<double>(array[static_cast<size_t>(i)]) - lo) * (H - 7) / span + 3.0);
        for (int y = v - 1; y <= v + 1; ++y) {
            if (y < 0 || y >= H) continue;
            uint8_t* row = image.ScanLine(y);
            for (int x = i - 1; x <= i + 1; ++x) {
                // Each pixel takes three bytes, written blue, green, red.
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
            }
        }
    }
}

void filterToMap(const std::vector<float>& array, TIEBitmap& image, TColor background,
                 TColor colour) {
    // The float array is first converted with filter1ftoint(array, 0, 2000) and then drawn as
    // above.
    filterToMap(filter1ftoint(array, 0, 2000), image, background, colour);
}
