#include "imaging/Strecken.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/BildFilterBasis.h"
#include "imaging/BildRaender.h"

namespace {

// One axis of the interpolation: target k lies at k * step; floor/ceil neighbours and the
// fraction, all in single precision as the samples are computed.
struct Tap {
    int i0, i1;
    float f;
};

std::vector<Tap> Taps(int srcLen, int dstLen) {
    std::vector<Tap> taps(std::max(dstLen, 0));
    const float step = dstLen > 1 ? static_cast<float>(static_cast<double>(srcLen - 1) / (dstLen - 1)) : 0.0f;
    for (int k = 1; k < dstLen - 1; ++k) {
        const float x = static_cast<float>(k) * step;
        const float fl = std::floor(x);
        Tap t;
        t.i0 = std::min(static_cast<int>(fl), srcLen - 1);
        t.i1 = std::min(static_cast<int>(std::ceil(x)), srcLen - 1);
        t.f = x - fl;
        taps[k] = t;
    }
    return taps;
}

template <class T>
inline T Lerp(T s0, T s1, float f) {
    return static_cast<T>(std::floor(static_cast<float>(s1) * f + static_cast<float>(s0) * (1.0f - f)));
}

template <class Fmt>
void MagniBilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    using T = typename Fmt::Sample;
    constexpr int C = Fmt::Traits::channels;
    const int W = source.Width(), H = source.Height();
    TIEBitmap mid(newW, H, source.PixelFormat());
    const auto tx = Taps(W, newW);
    for (int y = 0; y < H; ++y) {
        const T* s = source.Row<T>(y);
        T* d = mid.Row<T>(y);
        for (int c = 0; c < C; ++c) d[c] = s[c];
        for (int k = 1; k < newW - 1; ++k)
            for (int c = 0; c < C; ++c) d[k * C + c] = Lerp(s[tx[k].i0 * C + c], s[tx[k].i1 * C + c], tx[k].f);
        for (int c = 0; c < C; ++c) d[(newW - 1) * C + c] = s[(W - 1) * C + c];
    }
    const auto ty = Taps(H, newH);
    const size_t rowBytes = static_cast<size_t>(newW) * C * sizeof(T);
    for (int k = 0; k < newH; ++k) {
        T* d = destination.Row<T>(k);
        if (k == 0 || k == newH - 1) {
            std::memcpy(d, mid.Row<T>(k == 0 ? 0 : H - 1), rowBytes);
            continue;
        }
        const T* r0 = mid.Row<T>(ty[k].i0);
        const T* r1 = mid.Row<T>(ty[k].i1);
        const float f = ty[k].f;
        for (int i = 0; i < newW * C; ++i) d[i] = Lerp(r0[i], r1[i], f);
    }
}

void MagniFor(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH, TIEPixelFormat a,
              TIEPixelFormat b) {
    const TIEPixelFormat f = source.PixelFormat();
    destination.Allocate(newW, newH, f);
    if ((f != a && f != b) || destination.IsEmpty() || source.IsEmpty()) return;
    DispatchIntFormat(f, [&](auto tag) { MagniBilin<decltype(tag)>(source, destination, newW, newH); });
}

int RoundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

void BitmapMagni_08Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    MagniFor(source, destination, newW, newH, ie24RGB, ie8g);
}

void BitmapMagni_16Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    MagniFor(source, destination, newW, newH, ie48RGB, ie16g);
}

void BitmapMini_24Bilin(const TIEBitmap&, TIEBitmap&, int, int) {}
void BitmapMini_48Bilin(const TIEBitmap&, TIEBitmap&, int, int) {}

void BitmapMagniBilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    destination.Assign(source);
    if (source.Width() >= newW || source.Height() >= newH) return;
    switch (source.PixelFormat()) {
        case ie48RGB: case ie16g: BitmapMagni_16Bilin(source, destination, newW, newH); break;
        case ie24RGB: case ie8g: BitmapMagni_08Bilin(source, destination, newW, newH); break;
        default: break;
    }
}

void BitmapMagniBilin(const TIEBitmap& source, TIEBitmap& destination, float factor) {
    const int newW = RoundHalfAway(static_cast<float>(source.Width()) * factor);
    const int newH = RoundHalfAway(static_cast<float>(source.Height()) * factor);
    BitmapMagniBilin(source, destination, newW, newH);
}

void BitmapMagniBilinS(TIEBitmap& image, int newW, int newH) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapMagniBilin(s, d, newW, newH); });
}

void BitmapMagniBilinS(TIEBitmap& image, float factor) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapMagniBilin(s, d, factor); });
}

void BitmapStretchContent(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy) {
    destination.Assign(source);
    if (dx == 0 && dy == 0) return;
    const int W = source.Width(), H = source.Height();
    if (dx < 0 || dy < 0 || source.PixelFormat() == ie1g) {
        destination.Resample(W + dx, H + dy, TResampleFilter::Bilinear);
    } else {
        TIEBitmap temp;
        BitmapMagniBilin(destination, temp, W + dx, H + dy);
        destination = std::move(temp);
    }
    const int w = destination.Width();
    if (dx > 0 && w > W) {
        const int e = w - W;
        if (e - e / 2 > 0) BitmapRemoveRandrS(destination, e - e / 2);
        if (e / 2 > 0) BitmapRemoveRandlS(destination, e / 2);
    } else if (dx < 0 && w < W) {
        const int e = W - w;
        if (e - e / 2 > 0) BitmapAddSpiegelRandrS(destination, e - e / 2);
        if (e / 2 > 0) BitmapAddSpiegelRandlS(destination, e / 2);
    }
    const int h = destination.Height();
    if (dy > 0 && h > H) {
        const int e = h - H;
        if (e / 2 > 0) BitmapRemoveRandoS(destination, e / 2);
        if (e - e / 2 > 0) BitmapRemoveRanduS(destination, e - e / 2);
    } else if (dy < 0 && h < H) {
        const int e = H - h;
        if (e / 2 > 0) BitmapAddSpiegelRandoS(destination, e / 2);
        if (e - e / 2 > 0) BitmapAddSpiegelRanduS(destination, e - e / 2);
    }
}

void BitmapStretchContent(const TIEBitmap& source, TIEBitmap& destination, float factor) {
    const float w = static_cast<float>(source.Width()), h = static_cast<float>(source.Height());
    const int dx = RoundHalfAway(w * factor - w);
    const int dy = RoundHalfAway(h * factor - h);
    BitmapStretchContent(source, destination, dx, dy);
}

void BitmapStretchContentS(TIEBitmap& image, int dx, int dy) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapStretchContent(s, d, dx, dy); });
}

void BitmapStretchContentS(TIEBitmap& image, float factor) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapStretchContent(s, d, factor); });
}
