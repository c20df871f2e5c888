#pragma once
// Synthetic focus series for the pyramid stack tests: a sharp texture, a depth map, and
// frames that blur each pixel by its distance from the frame's focus; with the measures
// that compare a result to the texture.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

namespace p1_test {

// Three float channels (R, G, B) of w x h, 0..255.
struct Ebenen {
    int w = 0, h = 0;
    std::array<std::vector<double>, 3> c;
    Ebenen(int w_, int h_) : w(w_), h(h_) {
        for (auto& v : c) v.assign(static_cast<size_t>(w) * h, 0.0);
    }
    double& at(int k, int x, int y) { return c[k][static_cast<size_t>(y) * w + x]; }
    double at(int k, int x, int y) const { return c[k][static_cast<size_t>(y) * w + x]; }
};

// Blocks of random size and colour with thin lines: edges at every scale.
inline Ebenen Textur(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Ebenen t(w, h);
    for (int k = 0; k < 3; ++k) std::fill(t.c[k].begin(), t.c[k].end(), 128.0);
    for (int i = 0; i < w * h / 40; ++i) {
        const int bw = 2 + static_cast<int>(rng() % 12), bh = 2 + static_cast<int>(rng() % 12);
        const int x0 = static_cast<int>(rng() % w), y0 = static_cast<int>(rng() % h);
        const double v[3] = {30.0 + rng() % 200, 30.0 + rng() % 200, 30.0 + rng() % 200};
        for (int y = y0; y < std::min(h, y0 + bh); ++y)
            for (int x = x0; x < std::min(w, x0 + bw); ++x)
                for (int k = 0; k < 3; ++k) t.at(k, x, y) = v[k];
    }
    return t;
}

// Gaussian blur with mirrored borders (sigma 0: copy).
inline Ebenen Gauss(const Ebenen& e, double sigma) {
    if (sigma <= 0.01) return e;
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> k(2 * r + 1);
    double s = 0;
    for (int i = -r; i <= r; ++i) s += k[i + r] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k) v /= s;
    auto spiegel = [](int i, int n) {
        while (i < 0 || i >= n) i = i < 0 ? -i : 2 * n - 2 - i;
        return i;
    };
    Ebenen a(e.w, e.h), b(e.w, e.h);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < e.h; ++y)
            for (int x = 0; x < e.w; ++x) {
                double v = 0;
                for (int i = -r; i <= r; ++i) v += k[i + r] * e.at(c, spiegel(x + i, e.w), y);
                a.at(c, x, y) = v;
            }
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < e.h; ++y)
            for (int x = 0; x < e.w; ++x) {
                double v = 0;
                for (int i = -r; i <= r; ++i) v += k[i + r] * a.at(c, x, spiegel(y + i, e.h));
                b.at(c, x, y) = v;
            }
    return b;
}

// Focus depth 0 .. n - 1 per pixel: two smooth waves across the image.
inline std::vector<double> Tiefe(int w, int h, int n) {
    std::vector<double> d(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u =
                0.5 + 0.3 * std::sin(6.2832 * x / w * 0.8) + 0.2 * std::cos(6.2832 * y / h * 0.6);
            d[static_cast<size_t>(y) * w + x] = (n - 1) * std::clamp(u, 0.0, 1.0);
        }
    return d;
}

// Frame i of n: each pixel blurred with sigma = staerke * |depth - i| (at most 4),
// interpolated between blurs at steps of 0.5.
inline Ebenen Aufnahme(const Ebenen& t, const std::vector<double>& tiefe, int i, double staerke) {
    std::vector<Ebenen> stufen;
    for (int s = 0; s <= 8; ++s) stufen.push_back(Gauss(t, 0.5 * s));
    Ebenen f(t.w, t.h);
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) {
            const double sigma =
                std::min(4.0, staerke * std::abs(tiefe[static_cast<size_t>(y) * t.w + x] - i));
            const int s0 = std::min(7, static_cast<int>(sigma / 0.5));
            const double a = sigma / 0.5 - s0;
            for (int k = 0; k < 3; ++k)
                f.at(k, x, y) = (1 - a) * stufen[s0].at(k, x, y) + a * stufen[s0 + 1].at(k, x, y);
        }
    return f;
}

inline TIEBitmap AlsBild(const Ebenen& e) {
    TIEBitmap b(e.w, e.h, ie24RGB);
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x)
            for (int k = 0; k < 3; ++k)
                b.ScanLine(y)[3 * x + 2 - k] =
                    static_cast<uint8_t>(std::clamp(std::lround(e.at(k, x, y)), 0L, 255L));
    return b;
}

inline Ebenen AusBild(const TIEBitmap& src) {
    TIEBitmap b;
    b.Assign(src);
    b.SetPixelFormat(ie48RGB);
    Ebenen e(b.Width(), b.Height());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            for (int k = 0; k < 3; ++k) e.at(k, x, y) = b.Row<uint16_t>(y)[3 * x + k] / 257.0;
    return e;
}

// The image after a least-squares gain and offset per channel towards the truth, both
// measured without a border of `rand` pixels.
inline Ebenen Angepasst(const Ebenen& bild, const Ebenen& wahr, int rand) {
    Ebenen out(bild.w, bild.h);
    for (int k = 0; k < 3; ++k) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
        for (int y = rand; y < bild.h - rand; ++y)
            for (int x = rand; x < bild.w - rand; ++x) {
                const double a = bild.at(k, x, y), b = wahr.at(k, x, y);
                sx += a, sy += b, sxx += a * a, sxy += a * b, n += 1;
            }
        const double var = sxx - sx * sx / n;
        const double g = var > 1e-9 ? (sxy - sx * sy / n) / var : 0.0;
        const double o = (sy - g * sx) / n;
        for (size_t i = 0; i < out.c[k].size(); ++i) out.c[k][i] = g * bild.c[k][i] + o;
    }
    return out;
}

inline double Psnr(const Ebenen& a, const Ebenen& b, int rand) {
    double se = 0, n = 0;
    for (int k = 0; k < 3; ++k)
        for (int y = rand; y < a.h - rand; ++y)
            for (int x = rand; x < a.w - rand; ++x) {
                const double d = a.at(k, x, y) - b.at(k, x, y);
                se += d * d, n += 1;
            }
    return 10 * std::log10(255.0 * 255.0 / (se / n));
}

// Mean SSIM of the channels over 8 x 8 windows (step 4), without the border.
inline double Ssim(const Ebenen& a, const Ebenen& b, int rand) {
    const double c1 = 6.5025, c2 = 58.5225;
    double s = 0, n = 0;
    for (int k = 0; k < 3; ++k)
        for (int y0 = rand; y0 + 8 <= a.h - rand; y0 += 4)
            for (int x0 = rand; x0 + 8 <= a.w - rand; x0 += 4) {
                double ma = 0, mb = 0, va = 0, vb = 0, cv = 0;
                for (int y = y0; y < y0 + 8; ++y)
                    for (int x = x0; x < x0 + 8; ++x) ma += a.at(k, x, y), mb += b.at(k, x, y);
                ma /= 64, mb /= 64;
                for (int y = y0; y < y0 + 8; ++y)
                    for (int x = x0; x < x0 + 8; ++x) {
                        const double da = a.at(k, x, y) - ma, db = b.at(k, x, y) - mb;
                        va += da * da, vb += db * db, cv += da * db;
                    }
                va /= 63, vb /= 63, cv /= 63;
                s += ((2 * ma * mb + c1) * (2 * cv + c2)) /
                     ((ma * ma + mb * mb + c1) * (va + vb + c2));
                n += 1;
            }
    return s / n;
}

}  // namespace p1_test
