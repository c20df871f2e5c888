/*
 * Three automatic corrections on integer formats. Each public function rejects an empty image,
 * then DispatchIntFormat calls a template with the format's tag, which reads the image as
 * interleaved samples of Tag::Sample. imageEnhance and gainOffset first gather statistics over the
 * whole image, then build lookup tables and apply them with tabelleAnwenden. autoSharp filters
 * from a copy instead. Row loops run through TParallel::For, and each call writes only its own
 * row.
 */
#include "imaging/point/AutoVerbessern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/TThreadPool.h"
#include "imaging/bitmap/BildFilterBasis.h"

namespace {

// Passed as first argument to every TParallel::For call here.
constexpr int kStride = 16;

// Applies one table per channel to every sample, rows in parallel.
template <class Tag>
void tabelleAnwenden(TIEBitmap& image, const std::vector<std::vector<int>>& lut) {
    using S = typename Tag::Sample;
    constexpr int c = Tag::Traits::channels;
    const int w = image.Width();
    // Rows 0 .. height - 1. Each table needs an entry for every sample value, since the sample
    // itself is the index.
    TParallel::For(kStride, 0, image.Height() - 1, [&](int y) {
        S* p = image.template Row<S>(y);
        for (int x = 0; x < w; ++x, p += c)
            for (int k = 0; k < c; ++k) p[k] = static_cast<S>(lut[k][p[k]]);
    });
}

// The histogram index of one pixel, with colour channels read in the stored order.
template <class Tag>
int helligkeit(const typename Tag::Sample* p) {
    if constexpr (Tag::Traits::channels == 3) {
        // ie24RGB stores B, G, R; ie48RGB R, G, B.
        if constexpr (Tag::format == ie24RGB)
            return Helligkeit(p[2], p[1], p[0]);
        else
            return Helligkeit(p[0], p[1], p[2]);
    } else {
        return p[0];
    }
}

template <class Tag>
void autoSharp(TIEBitmap& image, int intensity, double rate) {
    using S = typename Tag::Sample;
    constexpr int c = Tag::Traits::channels;
    constexpr int maxV = Tag::Traits::maxValue;
    const int w = image.Width(), h = image.Height();
    // Neighbours are read from this unmodified copy; reading from image would mix in samples that
    // other rows have already sharpened.
    TIEBitmap src;
    src.Assign(image);
    const double amount = intensity / 100.0;
    const double threshold = rate * maxV;
    TParallel::For(kStride, 0, h - 1, [&](int y) {
        // Row and column indices are clamped, so edge pixels repeat their border neighbours in the
        // box.
        const S* rows[3] = {src.template Row<S>(std::max(0, y - 1)), src.template Row<S>(y),
                            src.template Row<S>(std::min(h - 1, y + 1))};
        S* out = image.template Row<S>(y);
        for (int x = 0; x < w; ++x) {
            const int xs[3] = {std::max(0, x - 1), x, std::min(w - 1, x + 1)};
            for (int k = 0; k < c; ++k) {
                int64_t sum = 0;
                for (const S* r : rows)
                    for (int xi : xs) sum += r[xi * c + k];
                const double v = rows[1][x * c + k];
                const double d = v - sum / 9.0;
                // Samples whose difference stays at or below threshold keep their value, because
                // image still holds the original. Example for ie8g with rate 0.02: threshold 5.1.
                // v = 100 with box mean 90 gives d = 10, and intensity 50 writes 105.
                if (std::fabs(d) <= threshold) continue;
                const long n = std::lround(v + amount * d);
                out[x * c + k] = static_cast<S>(std::clamp<long>(n, 0, maxV));
            }
        }
    });
}

template <class Tag>
void imageEnhance(TIEBitmap& image, double cutPercent, int strength) {
    using S = typename Tag::Sample;
    constexpr int c = Tag::Traits::channels;
    constexpr int maxV = Tag::Traits::maxValue;
    const int w = image.Width(), h = image.Height();
    // One bin per possible brightness value.
    std::vector<int64_t> histo(maxV + 1, 0);
    for (int y = 0; y < h; ++y) {
        const S* p = image.template Row<S>(y);
        for (int x = 0; x < w; ++x, p += c) ++histo[helligkeit<Tag>(p)];
    }
    const double total = static_cast<double>(w) * h;
    // cut is a pixel count, with the percentage limited to 0 .. 49.
    const double cut = std::clamp(cutPercent, 0.0, 49.0) / 100.0 * total;
    int lo = 0, hi = maxV;
    double acc = 0;
    // lo is the first value at which the running count from below exceeds cut; with cut 0 it is
    // the smallest occupied value. hi is found the same way from the top.
    for (lo = 0; lo < maxV; ++lo) {
        acc += static_cast<double>(histo[lo]);
        if (acc > cut) break;
    }
    acc = 0;
    for (hi = maxV; hi > 0; --hi) {
        acc += static_cast<double>(histo[hi]);
        if (acc > cut) break;
    }
    // An image with a single brightness ends with hi = lo and is left as it is.
    if (hi <= lo) return;
    // Mean of the stretched brightness, 0..1.
    double sum = 0;
    for (int v = 0; v <= maxV; ++v) {
        if (histo[v] == 0) continue;
        const double s = std::clamp((v - lo) / static_cast<double>(hi - lo), 0.0, 1.0);
        sum += s * static_cast<double>(histo[v]);
    }
    const double mean = sum / total;
    double gamma = 1.0;
    // gamma solves mean^gamma = 0.5 and is then limited. Mean 0.25 gives 0.5, clamped to 0.8, so
    // 0.25 maps to about 0.33. A mean of exactly 0 or 1 keeps gamma 1.
    if (mean > 0.0 && mean < 1.0) gamma = std::clamp(std::log(0.5) / std::log(mean), 0.8, 1.25);
    // With strength 0 every curve entry equals v, so the table pass changes nothing; 100 uses the
    // full curve.
    const double blend = std::clamp(strength, 0, 100) / 100.0;
    std::vector<int> kurve(maxV + 1);
    for (int v = 0; v <= maxV; ++v) {
        const double s = std::clamp((v - lo) / static_cast<double>(hi - lo), 0.0, 1.0);
        const double f = std::pow(s, gamma) * maxV;
        kurve[v] = std::clamp(static_cast<int>(std::lround(v + blend * (f - v))), 0, maxV);
    }
    // The same curve is copied for each channel.
    tabelleAnwenden<Tag>(image, std::vector<std::vector<int>>(c, kurve));
}

template <class Tag>
void gainOffset(TIEBitmap& image) {
    using S = typename Tag::Sample;
    constexpr int c = Tag::Traits::channels;
    constexpr int maxV = Tag::Traits::maxValue;
    const int w = image.Width(), h = image.Height();
    // The start values are the opposite extremes, so the first sample sets both.
    int mi[c], ma[c];
    for (int k = 0; k < c; ++k) {
        mi[k] = maxV;
        ma[k] = 0;
    }
    for (int y = 0; y < h; ++y) {
        const S* p = image.template Row<S>(y);
        for (int x = 0; x < w; ++x, p += c)
            for (int k = 0; k < c; ++k) {
                mi[k] = std::min<int>(mi[k], p[k]);
                ma[k] = std::max<int>(ma[k], p[k]);
            }
    }
    std::vector<std::vector<int>> lut(c, std::vector<int>(maxV + 1));
    bool change = false;
    for (int k = 0; k < c; ++k) {
        for (int v = 0; v <= maxV; ++v) {
            // A channel with a single value gets the identity table.
            if (ma[k] <= mi[k]) {
                lut[k][v] = v;
                continue;
            }
            // Example for ie8g with a channel range 20 .. 220: v = 120 gives s = 0.5 and 128 after
            // rounding.
            const double s = std::clamp((v - mi[k]) / static_cast<double>(ma[k] - mi[k]), 0.0, 1.0);
            lut[k][v] = static_cast<int>(std::lround(s * maxV));
        }
        // The table pass is skipped when no channel has a range, or when every channel with a
        // range already spans 0 .. maxValue.
        change = change || (ma[k] > mi[k] && (mi[k] != 0 || ma[k] != maxV));
    }
    if (change) tabelleAnwenden<Tag>(image, lut);
}

}  // namespace

// Returns false for an empty image, otherwise what DispatchIntFormat returns for the format.
bool BitmapAutoSharp(TIEBitmap& image, int intensity, double rate) {
    if (image.IsEmpty()) return false;
    return DispatchIntFormat(image.PixelFormat(),
                             [&](auto tag) { autoSharp<decltype(tag)>(image, intensity, rate); });
}

bool BitmapAutoImageEnhance3(TIEBitmap& image, double cutPercent, int strength) {
    if (image.IsEmpty()) return false;
    return DispatchIntFormat(image.PixelFormat(), [&](auto tag) {
        imageEnhance<decltype(tag)>(image, cutPercent, strength);
    });
}

bool BitmapAdjustGainOffset(TIEBitmap& image) {
    if (image.IsEmpty()) return false;
    return DispatchIntFormat(image.PixelFormat(),
                             [&](auto tag) { gainOffset<decltype(tag)>(image); });
}
