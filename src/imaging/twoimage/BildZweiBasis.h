#pragma once
// Helpers shared by the two-image operations: the destination set-ups and the row loops.
#include <type_traits>

#include "foundation/BrivelHost.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/TIEBitmap.h"

// Coerced second operand: gives the destination the source's height, then width, then pixel
// format, each only where it differs (the format by conversion). An empty destination is
// allocated with zero pixels instead. Returns true when the destination now matches the
// source in size and format (and the source is not empty).
bool BildZweiAngleichen(const TIEBitmap& source, TIEBitmap& destination);

// Three-image set-up: second coerced to first, result allocated with first's size and format.
// Returns true when all three now match.
bool BildDreiAngleichen(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result);

// True when both bitmaps have the same width, height and format and are not empty.
inline bool BildZweiGleich(const TIEBitmap& a, const TIEBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           a.PixelFormat() == b.PixelFormat() && !a.IsEmpty();
}

// True when the bitmap covers at least width x height pixels.
inline bool BildZweiDeckt(const TIEBitmap& image, int width, int height) {
    return image.Width() >= width && image.Height() >= height;
}

// Progress after a row, and for ie48RGB means the host's message processing as well.
inline void BildZweiNachZeile(int y, int height, bool messages) {
    BildFilterProgress(y, height);
    if (messages && y % 100 == 0) HostProcessMessages();
}

// out[i] := op(a[i], b[i]) over every sample of every row (samplesPerRow per row), with
// progress after each row. out may be b.
template <class Sample, class Op>
void BildZweiJeSample(const TIEBitmap& a, const TIEBitmap& b, TIEBitmap& out, int samplesPerRow,
                      Op op, bool messages = false) {
    const int h = out.Height();
    for (int y = 0; y < h; ++y) {
        const Sample* s = a.Row<Sample>(y);
        const Sample* d = b.Row<Sample>(y);
        Sample* o = out.Row<Sample>(y);
        for (int i = 0; i < samplesPerRow; ++i) o[i] = op(s[i], d[i]);
        BildZweiNachZeile(y, h, messages);
    }
}

// Runs a per-sample operation chosen by the format of a. make(tag) returns the sample
// functor for that format, or nullptr when the format has no rule (nothing is written).
template <class Make>
void BildZweiSampleOp(const TIEBitmap& a, const TIEBitmap& b, TIEBitmap& out, Make make,
                      bool messages = false) {
    DispatchWorkFormat(a.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        auto op = make(tag);
        if constexpr (!std::is_same_v<decltype(op), std::nullptr_t>)
            BildZweiJeSample<T>(a, b, out, a.Width() * Tag::Traits::channels, op, messages);
    });
}

// A blended value stored in a sample: floored (or truncated) and held to the sample's range,
// so that a weight outside 0..1 never turns into an out-of-range conversion. NaN gives 0.
template <class T>
inline T BildZweiSampleAus(float v) {
    if constexpr (std::is_floating_point_v<T>) {
        return v;
    } else {
        constexpr float hi = sizeof(T) == 1 ? 255.0f : 65535.0f;
        if (!(v > 0.0f)) return 0;
        return static_cast<T>(v < hi ? v : hi);
    }
}
