#pragma once
// Row loops shared by the per-pixel, tonal, threshold and table operations. Each walks the
// rows top to bottom through row pointers and, unless told otherwise, reports progress after
// every 100th row.
#include <cmath>
#include <cstdint>

#include "imaging/bitmap/BildFilterBasis.h"

namespace punkt {

// Samples of one row of a bitmap of the tag's format.
template <class Tag>
inline int RowSamples(const TIEBitmap& image) {
    return image.Width() * Tag::Traits::channels;
}

// s = fn(s) for every sample of the image.
template <class Tag, class Fn>
void MapSamples(TIEBitmap& image, Fn&& fn, bool progress = true) {
    using S = typename Tag::Sample;
    const int n = RowSamples<Tag>(image), h = image.Height();
    for (int y = 0; y < h; ++y) {
        S* p = image.template Row<S>(y);
        for (int i = 0; i < n; ++i) p[i] = fn(p[i]);
        if (progress) BildFilterProgress(y, h);
    }
}

// out = fn(in) from the source into a destination of the same size and format.
template <class Tag, class Fn>
void MapSamples(const TIEBitmap& source, TIEBitmap& destination, Fn&& fn, bool progress = true) {
    using S = typename Tag::Sample;
    const int n = RowSamples<Tag>(source), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const S* in = source.template Row<S>(y);
        S* out = destination.template Row<S>(y);
        for (int i = 0; i < n; ++i) out[i] = fn(in[i]);
        if (progress) BildFilterProgress(y, h);
    }
}

// fn(pixel) for every pixel; pixel points at its first sample.
template <class Tag, class Fn>
void ForEachPixel(TIEBitmap& image, Fn&& fn, bool progress = true) {
    using S = typename Tag::Sample;
    constexpr int c = Tag::Traits::channels;
    const int w = image.Width(), h = image.Height();
    for (int y = 0; y < h; ++y) {
        S* p = image.template Row<S>(y);
        for (int x = 0; x < w; ++x, p += c) fn(p);
        if (progress) BildFilterProgress(y, h);
    }
}

// fn(in, out) for every pixel of a source and a destination of the same size.
template <class Tag, class OutTag = Tag, class Fn>
void MapPixels(const TIEBitmap& source, TIEBitmap& destination, Fn&& fn, bool progress = true) {
    using S = typename Tag::Sample;
    using D = typename OutTag::Sample;
    constexpr int c = Tag::Traits::channels, d = OutTag::Traits::channels;
    const int w = source.Width(), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const S* in = source.template Row<S>(y);
        D* out = destination.template Row<D>(y);
        for (int x = 0; x < w; ++x, in += c, out += d) fn(in, out);
        if (progress) BildFilterProgress(y, h);
    }
}

// A float taken to an integer sample: clamped to [lo, hi] first, then truncated toward zero.
// Values beyond the int range and NaN never reach the conversion.
inline int ClampTrunc(float v, int lo, int hi) {
    if (!(v > static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}
inline int ClampTrunc(double v, int lo, int hi) {
    if (!(v > static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int>(v);
}

inline int ClampInt(int64_t v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : static_cast<int>(v));
}

// Sets every sample of an integer working format (or ie32f) to one value, row by row,
// without progress.
template <class Tag>
void FillSamples(TIEBitmap& image, typename Tag::Sample value) {
    MapSamples<Tag>(
        image, [value](typename Tag::Sample) { return value; }, false);
}

}  // namespace punkt
