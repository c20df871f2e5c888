/*
 * Applies the Wallis local-contrast transform in place to 8- and 16-bit grey and RGB bitmaps.
 * WallisFilter normalises the parameters and, from the pixel format, picks the sample type,
 * channel count, maximum and 8-to-16-bit scale for wallisT. wallisT copies the image and splits
 * its rows into bands run through TParallel::For. Each band reads only the copy, takes window
 * means and deviations from sliding sums and writes the results into the image.
 */
#include "imaging/filter/FilterWallis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "foundation/TThreadPool.h"

namespace {

// clamp(lround(g), 0, maxValue) without the library call: halves round away from zero.
inline long Runden(double g, long maxValue) {
    // The comparison is also false for NaN, which therefore gives 0. Example: g = 2.5 truncates to
    // 2 with remainder 0.5, giving 3; g = -0.3 truncates to 0 and stays 0.
    if (!(g > -0.5)) return 0;
    if (g >= static_cast<double>(maxValue)) return maxValue;
    const long r = static_cast<long>(g);  // g - r is exact here
    return g - static_cast<double>(r) >= 0.5 ? r + 1 : r;
}

// Rows in bands on worker threads; each band keeps column sums of values and squares over the
// window's rows and slides them down, and a running sum of those along each row.
template <class T, int C>
void wallisT(TIEBitmap& image, int maxValue, int ww, int wh, double md, double sd, double gain,
             double alpha, double rmax) {
    const int w = image.Width(), h = image.Height();
    // The window spans x - rx .. x + rx, so an even width such as 4 acts like 5 (rx = 2).
    const int rx = ww / 2, ry = wh / 2;
    const int n = w * C;
    // The source must stay unchanged while rows are written: work from a copy.
    TIEBitmap src;
    src.Assign(image);
    auto band = [&](int yBegin, int yEnd) {
        // One column sum of values and of squares per sample (n = w * C); uint64_t holds a 16-bit
        // square, up to 65535 squared, times the window's rows.
        std::vector<uint64_t> sum(static_cast<size_t>(n), 0), sq(static_cast<size_t>(n), 0);
        auto addRow = [&](int y, int sign) {
            const T* row = reinterpret_cast<const T*>(src.ScanLine(y));
            for (int i = 0; i < n; ++i) {
                const uint64_t v = row[i];
                if (sign > 0) {
                    sum[i] += v;
                    sq[i] += v * v;
                } else {
                    sum[i] -= v;
                    sq[i] -= v * v;
                }
            }
        };
        // Prime the column sums with the rows around the band's first row, clipped to the image:
        // with ry = 2 and yBegin = 0 these are rows 0 to 2.
        int top = std::max(0, yBegin - ry), bottom = std::min(h, yBegin + ry + 1);
        for (int y = top; y < bottom; ++y) addRow(y, 1);
        for (int y = yBegin; y < yEnd; ++y) {
            // Slide the window down: rows entering at the bottom are added and rows leaving at the
            // top subtracted, so the sums cover rows top .. bottom - 1.
            const int nt = std::max(0, y - ry), nb = std::min(h, y + ry + 1);
            while (bottom < nb) addRow(bottom++, 1);
            while (top < nt) addRow(top++, -1);
            const double rows = static_cast<double>(bottom - top);
            const T* in = reinterpret_cast<const T*>(src.ScanLine(y));
            T* out = reinterpret_cast<T*>(image.ScanLine(y));
            // Horizontal running sums over the column sums, every channel at once.
            uint64_t s[C] = {}, q[C] = {};
            int left = 0, right = 0;  // pixel range [left, right)
            for (int x = 0; x < w; ++x) {
                const int nl = std::max(0, x - rx), nr = std::min(w, x + rx + 1);
                for (; right < nr; ++right)
                    for (int c = 0; c < C; ++c) {
                        s[c] += sum[right * C + c];
                        q[c] += sq[right * C + c];
                    }
                for (; left < nl; ++left)
                    for (int c = 0; c < C; ++c) {
                        s[c] -= sum[left * C + c];
                        q[c] -= sq[left * C + c];
                    }
                // Samples in the clipped window, e.g. 3 rows by 3 columns at a corner with rx = ry
                // = 2.
                const double cnt = rows * (right - left);
                for (int c = 0; c < C; ++c) {
                    const double m = static_cast<double>(s[c]) / cnt;
                    // Rounding can make the mean of squares minus the squared mean slightly
                    // negative; the clamp keeps sqrt defined.
                    const double var = std::max(0.0, static_cast<double>(q[c]) / cnt - m * m);
                    const double sdev = std::sqrt(var);
                    // With zero gain r is 0 and the output is the blend of target and local mean;
                    // with zero local deviation r equals the gain.
                    double r = gain * sd / (gain * sdev + sd);
                    if (rmax > 0 && r > rmax) r = rmax;
                    const double v = in[x * C + c];
                    const double g = (v - m) * r + alpha * md + (1.0 - alpha) * m;
                    out[x * C + c] = static_cast<T>(Runden(g, maxValue));
                }
            }
        }
    };
    // One band per 64 rows, between 1 and 32: h = 1000 gives 15 bands, band b covering rows 1000 *
    // b / 15 up to 1000 * (b + 1) / 15.
    const int bands = std::max(1, std::min(h / 64, 32));
    TParallel::For(1, 0, bands - 1, [&](int b) {
        band(static_cast<int>(static_cast<int64_t>(h) * b / bands),
             static_cast<int>(static_cast<int64_t>(h) * (b + 1) / bands));
    });
}

}  // namespace

void WallisFilter(TIEBitmap& image, int windowWidth, int windowHeight, int mean, int contrast,
                  int gain, int edge, int maximum, bool /*outputGray*/) {
    if (image.IsEmpty()) return;
    const int ww = std::max(1, windowWidth), wh = std::max(1, windowHeight);
    const double alpha = std::clamp(edge / 100.0, 0.0, 1.0);
    // A negative gain counts as 0.
    const double a = std::max(0, gain);
    // tag carries only the sample type and channels the channel count as a compile-time constant;
    // scale 257 maps 8-bit units onto 16-bit samples, 255 * 257 = 65535.
    auto run = [&](auto tag, auto channels, int maxValue, double scale) {
        using T = decltype(tag);
        // A zero target contrast with zero gain would divide 0 by 0: keep the local contrast.
        const double sd = std::max(contrast * scale, 1e-9);
        wallisT<T, decltype(channels)::value>(image, maxValue, ww, wh, mean * scale, sd, a, alpha,
                                              static_cast<double>(maximum));
    };
    using Eins = std::integral_constant<int, 1>;
    using Drei = std::integral_constant<int, 3>;
    // Any other format returns with the image untouched.
    switch (image.PixelFormat()) {
        case ie8g:
            run(uint8_t{}, Eins{}, 255, 1.0);
            break;
        case ie24RGB:
            run(uint8_t{}, Drei{}, 255, 1.0);
            break;
        case ie16g:
            run(uint16_t{}, Eins{}, 65535, 257.0);
            break;
        case ie48RGB:
            run(uint16_t{}, Drei{}, 65535, 257.0);
            break;
        default:
            break;
    }
}
