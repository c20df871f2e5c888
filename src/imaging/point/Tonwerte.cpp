/*
 * Tonal point operations: scaling by a factor, contrast reduction toward mid grey, min-max
 * stretches (global, within a float mask, per channel and amplified), a pivot contrast table and
 * binarisation. Most functions copy the source into the destination and then map its samples in
 * place. The stretches first scan the extremes and then map each sample, at integer depths often
 * through a table with one entry per level. Integer results are clamped to 0..M while ie32f
 * results are mostly left unbounded above. Each trailing-S twin runs its two-bitmap counterpart
 * through InPlaceTwin.
 */
#include "imaging/point/Tonwerte.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "imaging/point/BildStatistik.h"
#include "imaging/point/PunktBasis.h"

namespace {

// Smallest and largest sample over all channels (starting at M and 0; for ie32f at the
// largest float and 0.0), with progress.
template <class Tag>
auto ScanMinMax(const TIEBitmap& image) {
    using S = typename Tag::Sample;
    // These start values let any sample replace them. With no samples the result stays (M, 0), a
    // minimum above the maximum, which callers treat as flat. For ie32f the maximum never drops
    // below 0.0, so an all-negative image reports 0.0.
    S mn, mx;
    if constexpr (Tag::format == ie32f) {
        mn = FLT_MAX;
        mx = 0.0f;
    } else {
        mn = static_cast<S>(Tag::Traits::maxValue);
        mx = 0;
    }
    const int n = punkt::RowSamples<Tag>(image), h = image.Height();
    for (int y = 0; y < h; ++y) {
        const S* p = image.template Row<S>(y);
        for (int i = 0; i < n; ++i) {
            mn = std::min(mn, p[i]);
            mx = std::max(mx, p[i]);
        }
        BildFilterProgress(y, h);
    }
    return std::pair<S, S>(mn, mx);
}

// Flat mid-grey of the contrast reductions, without progress.
void MittelGrau(TIEBitmap& image) {
    // Mid grey is floor(M / 2): 127 at 8 bits, 0x7FFF at 16 bits, and 0.5 for ie32f.
    DispatchWorkFormat(image.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        if constexpr (Tag::format == ie32f)
            punkt::FillSamples<Tag>(image, 0.5f);
        else if constexpr (Tag::Traits::maxValue == 255)
            punkt::FillSamples<Tag>(image, 127);
        else
            punkt::FillSamples<Tag>(image, 0x7FFF);
    });
}

// M / range as a double quotient stored as float; 1.0 for an empty range.
inline float Streckfaktor(int M, int mn, int mx) {
    // Example: M = 255, mn = 55, mx = 205 gives 1.7, which maps 205 to 255.
    return mn < mx ? static_cast<float>(static_cast<double>(M) / (mx - mn)) : 1.0f;
}

}  // namespace

void BitmapFak(const TIEBitmap& source, TIEBitmap& destination, float x) {
    destination.Assign(source);
    // Negative factors become 0, which gives black. Integer results saturate (200 × 1.5 at 8 bits
    // gives 255), and ie32f results are not capped.
    const float a = std::max(0.0f, x);
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (Tag::format == ie32f) {
            punkt::MapSamples<Tag>(destination, [&](S v) { return v * a; });
        } else {
            constexpr int M = Tag::Traits::maxValue;
            punkt::MapSamples<Tag>(
                destination, [&](S v) { return static_cast<S>(punkt::ClampTrunc(v * a, 0, M)); });
        }
    });
}

void BitmapFakS(TIEBitmap& image, float x) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapFak(s, d, x); });
}

int BitmapReduCon(const TIEBitmap& source, TIEBitmap& destination, float f) {
    destination.Assign(source);
    const float fc = std::max(0.0f, std::min(1.0f, f));
    if (fc == 1.0f) return 0;
    // A clamped factor of 1 keeps the copy and 0 flattens to mid grey. In between, samples are
    // pulled toward the middle: fc = 0.5 at 8 bits gives an offset of 63.75, so 0 becomes 63 and
    // 255 becomes floor(127.5 + 63.75) = 191.
    const float o = static_cast<float>((1.0 - static_cast<double>(fc)) * 0.5);
    if (fc == 0.0f) {
        MittelGrau(destination);
        return 0;
    }
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (Tag::format == ie32f) {
            // ie32f gets the same map on the 0..1 scale, unclamped.
            punkt::MapSamples<Tag>(destination, [&](S v) { return v * fc + o; });
        } else {
            constexpr int M = Tag::Traits::maxValue;
            const float oM = o * static_cast<float>(M);
            punkt::MapSamples<Tag>(destination, [&](S v) {
                return static_cast<S>(punkt::ClampTrunc(std::floor(v * fc + oM), 0, M));
            });
        }
    });
    return 0;
}

int BitmapReduConS(TIEBitmap& image, float f) {
    return InPlaceTwin(image,
                       [&](const TIEBitmap& s, TIEBitmap& d) { return BitmapReduCon(s, d, f); });
}

void BitmapReduConFak(const TIEBitmap& source, TIEBitmap& destination, float a, float b) {
    destination.Assign(source);
    // t weights the sample, u = 1 - t adds brightness back and s subtracts it; both inputs are
    // clamped to 0..1. There is no shortcut for t = 1: with s = 0 the map is the identity, with s
    // > 0 it only darkens.
    const float t = std::clamp(a, 0.0f, 1.0f);
    const float u = 1.0f - t;
    const float s = std::clamp(b, 0.0f, 1.0f);
    if (t == 0.0f) {
        MittelGrau(destination);
        return;
    }
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (Tag::format == ie32f) {
            punkt::MapSamples<Tag>(destination,
                                   [&](S v) { return std::max(0.0f, v * t + (u - s)); });
        } else {
            constexpr int M = Tag::Traits::maxValue;
            // Example at 8 bits, a = 0.5, b = 0.2: c = 127.5 - 51 = 76.5, so 100 becomes 126 and 0
            // becomes 76.
            const float c = u * static_cast<float>(M) - s * static_cast<float>(M);
            punkt::MapSamples<Tag>(destination, [&](S v) {
                return static_cast<S>(punkt::ClampTrunc(v * t + c, 0, M));
            });
        }
    });
}

void BitmapReduConFakS(TIEBitmap& image, float a, float b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapReduConFak(s, d, a, b); });
}

float BitmapContrast(const TIEBitmap& source, TIEBitmap& destination, float factor) {
    destination.Assign(source);
    float f = std::min(1.0f, factor);
    // The factor is capped at 1 and raised to at least 0.52. The stretch targets the band from (1
    // - f) M to f M, so 1 spreads to 0..M, while 0.52 squeezes the image into 122..132 at 8 bits.
    if (0.52 > static_cast<double>(f)) f = 0.52f;
    float ergebnis = 1.0f;
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        // The extremes are taken over all channels together, so colour channels share one stretch.
        const auto [mn, mx] = ScanMinMax<Tag>(source);
        if constexpr (Tag::format == ie32f) {
            const float r = mx - mn;
            // A flat ie32f image keeps the copy and returns 1.0. Otherwise mn maps to 0 and mx to
            // f, unclamped.
            if (r == 0.0f) return;
            const float s =
                static_cast<float>(static_cast<double>(f) * (1.0 / static_cast<double>(r)));
            punkt::MapSamples<Tag>(destination, [&, mn = mn](S v) { return (v - mn) * s; });
            ergebnis = s;
        } else {
            constexpr int M = Tag::Traits::maxValue;
            if (mx <= mn) return;  // flat (or no samples): the copy
            const int off = static_cast<int>((1.0f - f) * static_cast<float>(M));
            const int top = static_cast<int>(f * static_cast<float>(M));
            // Example at 8 bits, f = 1, mn = 50, mx = 200: s = 255 / 150 = 1.7, so 125 maps to
            // floor(75 × 1.7) = 127 and 200 maps to 255. This s is the returned value.
            const float s = static_cast<float>(static_cast<double>(top - off) / (mx - mn));
            const float offf = static_cast<float>(off);
            // The result depends on the sample alone: one table entry per level in [mn, mx].
            std::vector<S> tabelle(M + 1);
            for (int v = mn; v <= mx; ++v)
                tabelle[v] = static_cast<S>(
                    punkt::ClampTrunc(std::floor(static_cast<float>(v - mn) * s) + offf, 0, M));
            // Entries outside [mn, mx] stay 0 but are never read, since every sample of the copy
            // lies within the scanned extremes.
            punkt::MapSamples<Tag>(destination, [&](S v) { return tabelle[v]; });
            ergebnis = s;
        }
    });
    return ergebnis;
}

float BitmapContrast(const TIEBitmap& source, TIEBitmap& destination) {
    return BitmapContrast(source, destination, 1.0f);
}

float BitmapContrastS(TIEBitmap& image, float factor) {
    return InPlaceTwin(
        image, [&](const TIEBitmap& s, TIEBitmap& d) { return BitmapContrast(s, d, factor); });
}

float BitmapContrastS(TIEBitmap& image) { return BitmapContrastS(image, 1.0f); }

int BitmapContrastMaske_f(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& mask) {
    // Both checks come before the copy, so a refused call leaves the destination untouched.
    if (mask.PixelFormat() != ie32f) return ERR_MASKEPIXELFORMATFALSCH;
    if (mask.Width() != source.Width() || mask.Height() != source.Height())
        return ERR_DIMENSIONENDIFFERENT;
    destination.Assign(source);
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        constexpr int c = Tag::Traits::channels;
        const int w = source.Width(), h = source.Height();
        S mn, mx;
        if constexpr (Tag::format == ie32f) {
            mn = FLT_MAX;
            mx = 0.0f;
        } else {
            mn = static_cast<S>(Tag::Traits::maxValue);
            mx = 0;
        }
        for (int y = 0; y < h; ++y) {
            const S* p = source.template Row<S>(y);
            const float* m = mask.Row<float>(y);
            // Only pixels with a positive mask value count; the mask is a switch, not a weight. If
            // none count, the extremes stay (M, 0) and the second pass changes nothing.
            for (int x = 0; x < w; ++x)
                if (m[x] > 0.0f)
                    for (int k = 0; k < c; ++k) {
                        mn = std::min(mn, p[c * x + k]);
                        mx = std::max(mx, p[c * x + k]);
                    }
            // Progress is reported in both passes, each running from row 0 to h.
            BildFilterProgress(y, h);
        }
        float k;
        if constexpr (Tag::format == ie32f)
            k = mx - mn > 0.0f ? 1.0f / (mx - mn) : 1.0f;
        else
            k = Streckfaktor(Tag::Traits::maxValue, mn, mx);
        // Selected pixels are stretched to the full range 0..M (ie32f: 0..1); pixels outside the
        // mask keep their source values.
        for (int y = 0; y < h; ++y) {
            S* p = destination.template Row<S>(y);
            const float* m = mask.Row<float>(y);
            for (int x = 0; x < w; ++x)
                if (m[x] > 0.0f)
                    for (int i = c * x; i < c * x + c; ++i) {
                        if constexpr (Tag::format == ie32f)
                            p[i] = (p[i] - mn) * k;
                        else
                            p[i] = static_cast<S>(
                                punkt::ClampTrunc(std::floor(static_cast<float>(p[i] - mn) * k), 0,
                                                  Tag::Traits::maxValue));
                    }
            BildFilterProgress(y, h);
        }
    });
    return 0;
}

int BitmapContrastMaskeS_f(TIEBitmap& image, const TIEBitmap& mask) {
    return InPlaceTwin(
        image, [&](const TIEBitmap& s, TIEBitmap& d) { return BitmapContrastMaske_f(s, d, mask); });
}

void BitmapContrastRGB(const TIEBitmap& source, TIEBitmap& destination) {
    // Grey images take the shared stretch of BitmapContrast with factor 1. Colour images get one
    // stretch per channel, so the channels' balance changes whenever their ranges differ.
    if (source.PixelFormat() == ie8g || source.PixelFormat() == ie16g) {
        BitmapContrast(source, destination, 1.0f);
        return;
    }
    destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Traits;
        using S = typename Tag::Sample;
        // Only three-channel formats are written here.
        if constexpr (T::channels == 3) {
            const TStat6 st = getStat6(source);  // min R, G, B, max R, G, B
            const int idx[3] = {T::R, T::G, T::B};
            // One table per channel (memory order) over the levels of its range.
            std::vector<S> tabelle[3];
            for (int c = 0; c < 3; ++c) {
                const int mn = st[c], mx = st[3 + c];
                const float k = Streckfaktor(T::maxValue, mn, mx);
                // The statistics come in R, G, B order, while the tables are stored by memory
                // position through T::R, T::G and T::B. This lets the mapping below index each
                // table by position.
                std::vector<S>& t = tabelle[idx[c]];
                t.assign(T::maxValue + 1, 0);
                for (int v = mn; v <= mx; ++v)
                    t[v] = static_cast<S>(punkt::ClampTrunc(
                        std::floor(static_cast<float>(v - mn) * k), 0, T::maxValue));
            }
            punkt::MapPixels<Tag>(source, destination, [&](const S* in, S* out) {
                out[0] = tabelle[0][in[0]];
                out[1] = tabelle[1][in[1]];
                out[2] = tabelle[2][in[2]];
            });
        }
    });
}

void BitmapContrastRGBS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapContrastRGB(s, d); });
}

void BitmapOverContrast(const TIEBitmap& source, TIEBitmap& destination, int n) {
    destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Traits;
        using S = typename Tag::Sample;
        constexpr int c = T::channels;
        // Per-channel extremes, scanned without progress.
        S mn[c], mx[c];
        for (int i = 0; i < c; ++i) {
            if constexpr (Tag::format == ie32f) {
                mn[i] = FLT_MAX;
                mx[i] = 0.0f;
            } else {
                mn[i] = static_cast<S>(T::maxValue);
                mx[i] = 0;
            }
        }
        const int w = source.Width(), h = source.Height();
        for (int y = 0; y < h; ++y) {
            const S* p = source.template Row<S>(y);
            for (int x = 0; x < w; ++x)
                for (int i = 0; i < c; ++i) {
                    mn[i] = std::min(mn[i], p[c * x + i]);
                    mx[i] = std::max(mx[i], p[c * x + i]);
                }
        }
        if constexpr (Tag::format == ie32f) {
            const double r = static_cast<double>(mx[0]) - static_cast<double>(mn[0]);
            // ie32f uses only the first channel's extremes and maps its range onto 0..255 × n /
            // 1000, unclamped: n = 1000 turns a range of 0..1 into 0..255.
            const double k = r > 0 ? n * (255.0 / r) / 1000.0 : 1.0;
            punkt::MapSamples<Tag>(source, destination,
                                   [&](S v) { return static_cast<float>(static_cast<double>(v - mn[0]) * k); });
        } else {
            float k[c];
            for (int i = 0; i < c; ++i) {
                // A flat channel gets gain 1, so all its samples become in - mn = 0.
                if (mn[i] >= mx[i]) {
                    k[i] = 1.0f;
                } else if constexpr (c == 3) {
                    // n is a factor in thousandths: n = 1500 at 8 bits with range 50..200 gives
                    // 1.7 × 1.5 = 2.55, so 150 already saturates at 255.
                    k[i] =
                        Streckfaktor(T::maxValue, mn[i], mx[i]) * static_cast<float>(n) / 1000.0f;
                } else if constexpr (T::maxValue == 65535) {
                    // 16-bit grey divides as integers before and after multiplying: for range 1000
                    // and n = 1500, 65535 / 1000 = 65, × 1500 = 97500, / 1000 = 97.
                    k[i] = static_cast<float>(
                        ((65535 / (mx[i] - mn[i])) * static_cast<int64_t>(n)) / 1000);
                } else {
                    k[i] = static_cast<float>(n * (255.0 / (mx[i] - mn[i])) / 1000.0);
                }
            }
            punkt::MapPixels<Tag>(source, destination, [&](const S* in, S* out) {
                for (int i = 0; i < c; ++i)
                    out[i] = static_cast<S>(punkt::ClampTrunc(
                        std::floor(static_cast<float>(in[i] - mn[i]) * k[i]), 0, T::maxValue));
            });
        }
    });
}

void BitmapOverContrastS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapOverContrast(s, d, n); });
}

void BitmapContrast3(const TIEBitmap& source, TIEBitmap& destination, int a, int b) {
    destination.Assign(source);
    if (a == 0) return;
    const int s = std::clamp(a, -255, 255);
    const int c = std::clamp(b, -100, 100);
    const int c8 = 100 - c;
    const int c16 = 255 * c8;
    // Positive strengths steepen the slope (s = 50 gives 2). Non-positive ones flatten it through
    // 1 / (5 - (s + 100) / 25): s = -50 gives 1/3 and s = -255 about 0.089.
    const float e = static_cast<float>(s > 0 ? 1.0 + s / 50.0 : 1.0 / (5.0 - (s + 100) / 25.0));
    DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        constexpr int M = Tag::Traits::maxValue;
        // The pivot is 100 - b on the 8-bit scale and 255 times that at 16 bits, so b = 0 puts it
        // at 100 or 25500. With a = 50 at 8 bits, 150 becomes 50 × 2 + 100 = 200.
        const int mitte = M == 255 ? c8 : c16;
        std::vector<S> tabelle(M + 1);
        for (int j = 0; j <= M; ++j)
            tabelle[j] = static_cast<S>(punkt::ClampTrunc(
                static_cast<float>(j - mitte) * e + static_cast<float>(mitte), 0, M));
        const int n = punkt::RowSamples<Tag>(destination), h = destination.Height();
        for (int y = 0; y < h; ++y) {
            S* p = destination.template Row<S>(y);
            for (int i = 0; i < n; ++i) p[i] = tabelle[p[i]];
            BildFilterProgress(y, h);
            // ie48RGB also lets the host process messages on rows 0, 100, 200 and so on.
            if constexpr (Tag::format == ie48RGB)
                if (y % 100 == 0) HostProcessMessages();
        }
    });
}

void BitmapContrast3S(TIEBitmap& image, int a, int b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapContrast3(s, d, a, b); });
}

void BitmapTrennen(const TIEBitmap& source, TIEBitmap& destination, float x) {
    destination.Assign(source);
    const float t = std::clamp(x, 0.0f, 1.0f);
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (Tag::format == ie32f) {
            punkt::MapSamples<Tag>(destination, [&](S v) { return v > t ? 1.0f : 0.0f; });
        } else {
            constexpr int M = Tag::Traits::maxValue;
            // Samples strictly above the truncated threshold become M: t = 0.5 at 8 bits gives
            // 127, so 127 becomes 0 and 128 becomes 255. ie32f compares with t itself.
            const int T = static_cast<int>(t * static_cast<float>(M));
            punkt::MapSamples<Tag>(destination, [&](S v) { return static_cast<S>(v > T ? M : 0); });
        }
    });
}

void BitmapTrennenS(TIEBitmap& image, float x) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapTrennen(s, d, x); });
}
