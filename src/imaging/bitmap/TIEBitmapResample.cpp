// TIEBitmap::Resample: nearest-neighbour and bilinear resampling to a new size, in place.
//
// Rules (they hold for every format; the format never changes):
// - A new width or height below 1 makes the bitmap empty (format kept); the same size, or an
//   empty bitmap, leaves it untouched.
// - Pixel centres are aligned: output column x lies at source position
//   u = (x + 0.5) * W / newW - 0.5 (rows alike).
// - NearestNeighbour takes source column floor((x + 0.5) * W / newW) (exact integer arithmetic),
//   so halving an even side takes the odd columns 1, 3, 5, ...
// - Bilinear clamps u to [0, W - 1], i0 = floor(u), i1 = min(i0 + 1, W - 1), and weighs the four
//   neighbours with the fractions of u and v quantised to 1/2048 (fx = round(frac * 2048)).
//   Integer samples: (sum of sample x weight + 2^21) >> 22, i.e. rounded half up.
//   ie32f: the same weights in float, no rounding.
//   ie1g: the bits as 0/1; a bit is set when the weighted value is at least one half.
//   ie8p (palette indices) is always resampled nearest-neighbour.
//   ie24RGB, ie32RGB, ieCMYK, ieCIELab: each byte of a pixel is interpolated alike.
// - BSpline: the cubic B-spline (support 2 source pixels either side when enlarging, widened by
//   the reduction factor when reducing), taps beyond an edge read the edge pixel, weights
//   normalised to sum 1. Horizontal then vertical pass in float; integer samples are rounded
//   half up and clamped to the format's range. ie1g and ie8p are resampled nearest-neighbour.
// - Linear: the tent max(0, 1 - |t| / b) with b = max(1, W / newW) (rows alike), so a
//   reduction by k weighs every source pixel within k of the output centre; the same
//   clamping, normalisation, passes and rounding as BSpline; ie1g and ie8p nearest-neighbour.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "imaging/bitmap/ResampleBilinear.h"
#include "imaging/bitmap/TIEBitmap.h"

namespace {

// Nearest source index of each output index.
std::vector<int> NearestMap(int srcLen, int dstLen) {
    std::vector<int> map(dstLen);
    for (int i = 0; i < dstLen; ++i) {
        const int64_t s =
            (2 * static_cast<int64_t>(i) + 1) * srcLen / (2 * static_cast<int64_t>(dstLen));
        map[i] = static_cast<int>(std::min<int64_t>(s, srcLen - 1));
    }
    return map;
}

template <class T>
void NearestSamples(const TIEBitmap& src, TIEBitmap& dst, int channels) {
    const auto mx = NearestMap(src.Width(), dst.Width());
    const auto my = NearestMap(src.Height(), dst.Height());
    for (int y = 0; y < dst.Height(); ++y) {
        const T* s = src.Row<T>(my[y]);
        T* d = dst.Row<T>(y);
        for (int x = 0; x < dst.Width(); ++x)
            for (int c = 0; c < channels; ++c) d[x * channels + c] = s[mx[x] * channels + c];
    }
}

// Bits 1, 3, 5 and 7 (from the left) of a byte as a nibble, leftmost first.
constexpr std::array<uint8_t, 256> kOddBits = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = static_cast<uint8_t>(((v >> 3) & 8) | ((v >> 2) & 4) | ((v >> 1) & 2) | (v & 1));
    return t;
}();

// Columns 1, 3, 5, ... of a packed row: two source bytes give one byte.
void OddColumns(const uint8_t* s, int srcRowLen, uint8_t* d, int width) {
    const int bytes = (width + 7) / 8;
    for (int k = 0; k < bytes; ++k) {
        const unsigned lo = 2 * k + 1 < srcRowLen ? kOddBits[s[2 * k + 1]] : 0u;
        d[k] = static_cast<uint8_t>(kOddBits[s[2 * k]] << 4 | lo);
    }
    if (width & 7) d[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width & 7));
}

void NearestBits(const TIEBitmap& src, TIEBitmap& dst) {
    const auto mx = NearestMap(src.Width(), dst.Width());
    const auto my = NearestMap(src.Height(), dst.Height());
    bool odd = true;  // halving: every output column x takes column 2x + 1
    for (int x = 0; x < dst.Width() && odd; ++x) odd = mx[x] == 2 * x + 1;
    if (odd) {
        for (int y = 0; y < dst.Height(); ++y) {
            uint8_t* d = dst.ScanLine(y);
            std::memset(d, 0, dst.RowLen());
            OddColumns(src.ScanLine(my[y]), src.RowLen(), d, dst.Width());
        }
        return;
    }
    for (int y = 0; y < dst.Height(); ++y) {
        const uint8_t* s = src.ScanLine(my[y]);
        uint8_t* d = dst.ScanLine(y);
        std::memset(d, 0, dst.RowLen());
        for (int x = 0; x < dst.Width(); ++x)
            if (s[mx[x] >> 3] & (0x80 >> (mx[x] & 7)))
                d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
}

template <class T>
void BilinearSamples(const TIEBitmap& src, TIEBitmap& dst, int channels) {
    const auto mx = BilinearTaps(src.Width(), dst.Width());
    const auto my = BilinearTaps(src.Height(), dst.Height());
    for (int y = 0; y < dst.Height(); ++y) {
        const T* r0 = src.Row<T>(my[y].i0);
        const T* r1 = src.Row<T>(my[y].i1);
        const int64_t fy = my[y].f, gy = kBilinearOne - fy;
        T* d = dst.Row<T>(y);
        for (int x = 0; x < dst.Width(); ++x) {
            const int a = mx[x].i0 * channels, b = mx[x].i1 * channels;
            const int64_t fx = mx[x].f, gx = kBilinearOne - fx;
            for (int c = 0; c < channels; ++c) {
                if constexpr (std::is_floating_point_v<T>) {
                    const float wx = static_cast<float>(fx) / kBilinearOne,
                                wy = static_cast<float>(fy) / kBilinearOne;
                    const float top = r0[a + c] * (1.0f - wx) + r0[b + c] * wx;
                    const float bot = r1[a + c] * (1.0f - wx) + r1[b + c] * wx;
                    d[x * channels + c] = top * (1.0f - wy) + bot * wy;
                } else {
                    const int64_t top = r0[a + c] * gx + r0[b + c] * fx;
                    const int64_t bot = r1[a + c] * gx + r1[b + c] * fx;
                    d[x * channels + c] = static_cast<T>(
                        (top * gy + bot * fy + (int64_t{1} << (2 * kBilinearFracBits - 1))) >>
                        (2 * kBilinearFracBits));
                }
            }
        }
    }
}

void UnpackBits(const uint8_t* row, int width, std::vector<uint8_t>& out) {
    out.resize(width);
    for (int x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void BilinearBits(const TIEBitmap& src, TIEBitmap& dst) {
    const auto mx = BilinearTaps(src.Width(), dst.Width());
    const auto my = BilinearTaps(src.Height(), dst.Height());
    std::vector<uint8_t> u0, u1;
    int have0 = -1, have1 = -1;
    const int64_t half = int64_t{1} << (2 * kBilinearFracBits - 1);
    for (int y = 0; y < dst.Height(); ++y) {
        if (have0 != my[y].i0) {
            if (have1 == my[y].i0) {
                std::swap(u0, u1);
                std::swap(have0, have1);
            } else {
                UnpackBits(src.ScanLine(my[y].i0), src.Width(), u0);
                have0 = my[y].i0;
            }
        }
        if (have1 != my[y].i1) {
            UnpackBits(src.ScanLine(my[y].i1), src.Width(), u1);
            have1 = my[y].i1;
        }
        const int64_t fy = my[y].f, gy = kBilinearOne - fy;
        uint8_t* d = dst.ScanLine(y);
        std::memset(d, 0, dst.RowLen());
        for (int x = 0; x < dst.Width(); ++x) {
            const int a = mx[x].i0, b = mx[x].i1;
            const int64_t fx = mx[x].f, gx = kBilinearOne - fx;
            const int64_t top = u0[a] * gx + u0[b] * fx;
            const int64_t bot = u1[a] * gx + u1[b] * fx;
            if (top * gy + bot * fy >= half) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    }
}

// Cubic B-spline of |t|.
double BSplineGewicht(double t) {
    t = std::abs(t);
    if (t < 1.0) return 2.0 / 3.0 - t * t + 0.5 * t * t * t;
    if (t < 2.0) return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
    return 0.0;
}

// Tent of |t| (support 1).
double ZeltGewicht(double t) {
    t = std::abs(t);
    return t < 1.0 ? 1.0 - t : 0.0;
}

struct SplineTaps {
    int n = 0;                  // taps per output
    std::vector<int> index;     // dstLen * n source indices (clamped)
    std::vector<float> weight;  // dstLen * n weights
};

// Taps of a kernel of support `stuetze` (in source pixels when enlarging), stretched by the
// reduction factor when reducing.
SplineTaps SplineMap(int srcLen, int dstLen, double (*kern)(double), double stuetze) {
    const double scale = static_cast<double>(srcLen) / dstLen;
    const double breite = std::max(1.0, scale);  // kernel stretch when reducing
    const double radius = stuetze * breite;
    SplineTaps m;
    m.n = static_cast<int>(std::ceil(2.0 * radius)) + 1;
    m.index.resize(static_cast<size_t>(dstLen) * m.n);
    m.weight.resize(static_cast<size_t>(dstLen) * m.n);
    for (int i = 0; i < dstLen; ++i) {
        const double u = (i + 0.5) * scale - 0.5;
        const int first = static_cast<int>(std::floor(u - radius)) + 1;
        double summe = 0.0;
        std::vector<double> w(static_cast<size_t>(m.n));
        for (int k = 0; k < m.n; ++k) {
            w[k] = kern((first + k - u) / breite);
            summe += w[k];
        }
        for (int k = 0; k < m.n; ++k) {
            const size_t at = static_cast<size_t>(i) * m.n + k;
            m.index[at] = std::clamp(first + k, 0, srcLen - 1);
            m.weight[at] = static_cast<float>(summe > 0.0 ? w[k] / summe : 0.0);
        }
    }
    return m;
}

template <class T>
void SplineSamples(const TIEBitmap& src, TIEBitmap& dst, int channels, double (*kern)(double),
                   double stuetze) {
    const SplineTaps mx = SplineMap(src.Width(), dst.Width(), kern, stuetze);
    const SplineTaps my = SplineMap(src.Height(), dst.Height(), kern, stuetze);
    const int dw = dst.Width() * channels;
    // Horizontal pass of every source row.
    std::vector<float> zeilen(static_cast<size_t>(src.Height()) * dw);
    for (int y = 0; y < src.Height(); ++y) {
        const T* s = src.Row<T>(y);
        float* z = zeilen.data() + static_cast<size_t>(y) * dw;
        for (int x = 0; x < dst.Width(); ++x) {
            const int* ix = mx.index.data() + static_cast<size_t>(x) * mx.n;
            const float* wx = mx.weight.data() + static_cast<size_t>(x) * mx.n;
            for (int c = 0; c < channels; ++c) {
                float v = 0.0f;
                for (int k = 0; k < mx.n; ++k)
                    v += wx[k] * static_cast<float>(s[ix[k] * channels + c]);
                z[x * channels + c] = v;
            }
        }
    }
    std::vector<float> summe(static_cast<size_t>(dw));
    for (int y = 0; y < dst.Height(); ++y) {
        std::fill(summe.begin(), summe.end(), 0.0f);
        const int* iy = my.index.data() + static_cast<size_t>(y) * my.n;
        const float* wy = my.weight.data() + static_cast<size_t>(y) * my.n;
        for (int k = 0; k < my.n; ++k) {
            const float* z = zeilen.data() + static_cast<size_t>(iy[k]) * dw;
            for (int i = 0; i < dw; ++i) summe[i] += wy[k] * z[i];
        }
        T* d = dst.Row<T>(y);
        for (int i = 0; i < dw; ++i) {
            if constexpr (std::is_floating_point_v<T>) {
                d[i] = summe[i];
            } else {
                constexpr float top = static_cast<float>(std::numeric_limits<T>::max());
                d[i] = static_cast<T>(std::clamp(std::floor(summe[i] + 0.5f), 0.0f, top));
            }
        }
    }
}

}  // namespace

void TIEBitmap::Resample(int newWidth, int newHeight, TResampleFilter filter) {
    if (newWidth < 1 || newHeight < 1) {
        Allocate(0, 0, format_);
        return;
    }
    if (IsEmpty() || (newWidth == width_ && newHeight == height_)) return;
    TIEBitmap out(newWidth, newHeight, format_);
    if (out.IsEmpty()) return;
    const bool bilinear = filter == TResampleFilter::Bilinear && format_ != ie8p;
    if ((filter == TResampleFilter::BSpline || filter == TResampleFilter::Linear) &&
        format_ != ie8p && format_ != ie1g) {
        const bool zelt = filter == TResampleFilter::Linear;
        double (*kern)(double) = zelt ? ZeltGewicht : BSplineGewicht;
        const double stuetze = zelt ? 1.0 : 2.0;
        if (format_ == ie16g || format_ == ie48RGB)
            SplineSamples<uint16_t>(*this, out, format_ == ie16g ? 1 : 3, kern, stuetze);
        else if (format_ == ie32f)
            SplineSamples<float>(*this, out, 1, kern, stuetze);
        else
            SplineSamples<uint8_t>(*this, out, BitsPerPixel(format_) / 8, kern, stuetze);
        *this = std::move(out);
        return;
    }
    switch (format_) {
        case ie1g:
            bilinear ? BilinearBits(*this, out) : NearestBits(*this, out);
            break;
        case ie16g:
        case ie48RGB: {
            const int ch = format_ == ie16g ? 1 : 3;
            if (bilinear)
                BilinearInteger(*this, out, ch, BilinearTaps(width_, newWidth),
                                BilinearTaps(height_, newHeight));
            else
                NearestSamples<uint16_t>(*this, out, ch);
            break;
        }
        case ie32f:
            bilinear ? BilinearSamples<float>(*this, out, 1) : NearestSamples<float>(*this, out, 1);
            break;
        default: {
            const int ch = BitsPerPixel(format_) / 8;
            if (bilinear)
                BilinearInteger(*this, out, ch, BilinearTaps(width_, newWidth),
                                BilinearTaps(height_, newHeight));
            else
                NearestSamples<uint8_t>(*this, out, ch);
            break;
        }
    }
    *this = std::move(out);
}
