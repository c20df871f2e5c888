/*
 * Thresholds, colour-cast correction, bitwise masking and float normalisation, each with a
 * two-image form and an in-place twin that runs through InPlaceTwin. Most forms start by making
 * the destination a copy of the source and then rewrite it, so unsupported formats come back as
 * that copy. Integer thresholds are fractions scaled by SchwellenSkala or the tag's maximum.
 * Colour pixels are tested by their weighted luminance, not channel by channel. Bitweise applies
 * one mask per channel through the 8- or 16-bit dispatchers, and each dispatcher accepts only its
 * two matching formats.
 */
#include "imaging/point/Schwellen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/Konstanten.h"
#include "imaging/point/PunktBasis.h"

namespace {

// Luminance of the thresholds: red weighted 30, blue 11.
template <class Tag>
inline int Luminanz(const typename Tag::Sample* p) {
    using T = typename Tag::Traits;
    // Weighted sum in 64-bit, truncated after dividing by 100: (R, G, B) = (200, 100, 50) gives
    // (6000 + 5900 + 550) / 100 = 124.
    return static_cast<int>((30 * static_cast<int64_t>(p[T::R]) +
                             59 * static_cast<int64_t>(p[T::G]) +
                             11 * static_cast<int64_t>(p[T::B])) /
                            100);
}

// Scale of the integer thresholds: 255 for the 8-bit channel formats, 65535 for the 16-bit
// ones, 0 for the rest.
int SchwellenSkala(TIEPixelFormat f) {
    // A format in neither list yields 0, so every integer threshold computed from it is 0.
    switch (f) {
        case ie8p:
        case ie8g:
        case ie24RGB:
        case ieCMYK:
        case ieCIELab:
        case ie32RGB:
            return 255;
        case ie48RGB:
        case ie16g:
            return 65535;
        default:
            return 0;
    }
}

template <class Tag>
constexpr bool IsColour() {
    return Tag::Traits::channels == 3;
}

}  // namespace

// Three zones: a sample, or a colour pixel by its luminance, goes to 0 below lo, is limited above
// hi and is kept in between. Example on ie8g with lo = 0.2 and hi = 0.8: L = 51, U = 204; 30
// becomes 0, 100 stays and 230 becomes 204.
void BitmapCut(const TIEBitmap& source, TIEBitmap& destination, float lo, float hi) {
    destination.Assign(source);
    const float l = std::max(0.0f, lo), u = std::min(1.0f, hi);
    // An empty or inverted band returns the plain copy.
    if (l >= u) return;
    const int scale = SchwellenSkala(source.PixelFormat());
    const int L = static_cast<int>(l * static_cast<float>(scale));
    const int U = static_cast<int>(u * static_cast<float>(scale));
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (Tag::format == ie32f) {
            // ie32f compares with the clamped fractions themselves; values above u become u, not
            // 1.
            punkt::MapSamples<Tag>(destination,
                                   [&](S v) { return v > u ? u : (v < l ? 0.0f : v); });
        } else if constexpr (IsColour<Tag>()) {
            punkt::ForEachPixel<Tag>(destination, [&](S* p) {
                const int y = Luminanz<Tag>(p);
                // A bright colour pixel is darkened by scaling each channel by u, not clipped to
                // U. With u = 0.8, (250, 240, 230) has luminance 241 > 204 and becomes (200, 192,
                // 184). Pixels with luminance between L and U keep their colours.
                if (y > U) {
                    for (int c = 0; c < 3; ++c) p[c] = static_cast<S>(static_cast<float>(p[c]) * u);
                } else if (y < L) {
                    p[0] = p[1] = p[2] = 0;
                }
            });
        } else {
            punkt::MapSamples<Tag>(
                destination, [&](S v) { return static_cast<S>(v > U ? U : (v < L ? 0 : v)); });
        }
    });
}

void BitmapCutS(TIEBitmap& image, float lo, float hi) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapCut(s, d, lo, hi); });
}

void BitmapCutLow(const TIEBitmap& source, TIEBitmap& destination, float x) {
    destination.Assign(source);
    // t = 0 returns the copy unchanged. Otherwise the copy is blackened, and only samples or
    // pixels above T are written back from the source.
    const float t = std::clamp(x, 0.0f, 1.0f);
    if (t == 0.0f) return;
    destination.Fill(0);
    // t = 1 leaves the whole image black.
    if (t == 1.0f) return;
    const int T = static_cast<int>(t * static_cast<float>(SchwellenSkala(source.PixelFormat())));
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (Tag::format == ie32f) {
            punkt::MapSamples<Tag>(source, destination, [&](S v) { return v > t ? v : 0.0f; });
        } else if constexpr (IsColour<Tag>()) {
            punkt::MapPixels<Tag>(source, destination, [&](const S* in, S* out) {
                // A colour pixel is copied whole when its luminance exceeds T; all other pixels
                // keep the 0 filled above.
                if (Luminanz<Tag>(in) > T) std::copy(in, in + 3, out);
            });
        } else {
            punkt::MapSamples<Tag>(source, destination,
                                   [&](S v) { return static_cast<S>(v > T ? v : 0); });
        }
    });
}

void BitmapCutLowS(TIEBitmap& image, float x) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapCutLow(s, d, x); });
}

void BitmapSetHigh(const TIEBitmap& source, TIEBitmap& destination, float x) {
    destination.Assign(source);
    // x >= 1 keeps the copy. Negative x clamps to 0, so every sample reaches the threshold and the
    // image becomes all M (1.0 for ie32f).
    if (x >= 1.0f) return;
    const float t = std::max(0.0f, x);
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (Tag::format == ie32f) {
            punkt::MapSamples<Tag>(destination, [&](S v) { return v >= t ? 1.0f : v; });
        } else {
            constexpr int M = Tag::Traits::maxValue;
            // Samples at or above T jump to M: on ie8g with x = 0.5, T = 127, so 127 becomes 255
            // and 126 stays.
            const int T = static_cast<int>(t * static_cast<float>(M));
            punkt::MapSamples<Tag>(destination,
                                   [&](S v) { return static_cast<S>(v >= T ? M : v); });
        }
    });
}

void BitmapSetHighS(TIEBitmap& image, float x) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapSetHigh(s, d, x); });
}

int BitmapFarbstich(const TIEBitmap& source, TIEBitmap& destination, int mode) {
    destination.Assign(source);
    const TIEPixelFormat f = source.PixelFormat();
    // The error is returned after Assign, so the destination still holds the copy.
    if (f != ie48RGB && f != ie24RGB) return ERR_PIXELFORMATFALSCH;
    const double n = static_cast<double>(source.Width()) * static_cast<double>(source.Height());
    // An image without pixels returns 0 before any sum is divided by n.
    if (n <= 0) return 0;
    DispatchIntFormat(f, [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Traits;
        using S = typename Tag::Sample;
        if constexpr (T::channels == 3) {
            // Whole-image sums in double: float sums stop counting on camera-size images.
            double sr = 0, sg = 0, sb = 0, sgrau = 0;
            const int w = source.Width(), h = source.Height();
            for (int y = 0; y < h; ++y) {
                const S* p = source.template Row<S>(y);
                for (int x = 0; x < w; ++x, p += 3) {
                    sr += p[T::R];
                    sg += p[T::G];
                    sb += p[T::B];
                    // The three weights add up to 1, so sgrau / n is a mean grey on the channels'
                    // own scale.
                    sgrau += 0.11 * p[T::R] + 0.59 * p[T::G] + 0.30 * p[T::B];
                }
                BildFilterProgress(y, h);
            }
            // mode 2 targets 128; any other mode targets the image's mean grey. Each channel is
            // shifted by the target minus its own mean: means R 140, G 120, B 100 with mode 2 give
            // offsets -12, +8, +28.
            const double ziel = mode == 2 ? 128.0 : sgrau / n;
            double o[3];
            o[T::R] = ziel - sr / n;
            o[T::G] = ziel - sg / n;
            o[T::B] = ziel - sb / n;
            punkt::ForEachPixel<Tag>(destination, [&](S* p) {
                // The offsets are doubles, so ClampTrunc clamps to 0..M and truncates: 250 + 8.6
                // becomes 255 and 100 - 12.4 becomes 87.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<S>(punkt::ClampTrunc(p[c] + o[c], 0, T::maxValue));
            });
        }
    });
    return 0;
}

int BitmapFarbstichS(TIEBitmap& image, int mode) {
    return InPlaceTwin(
        image, [&](const TIEBitmap& s, TIEBitmap& d) { return BitmapFarbstich(s, d, mode); });
}

namespace {

// Combines every sample of the tag's format with its channel's mask; grey takes `grau`.
template <class Tag, class Op>
void Bitweise(TIEBitmap& image, const int (&masks)[3], int grau, Op op) {
    using S = typename Tag::Sample;
    using T = typename Tag::Traits;
    // Colour tags get one mask per channel, placed by name at its memory index; grey tags use only
    // grau. Progress reporting is off in both branches.
    if constexpr (T::channels == 3) {
        S m[3];
        m[T::R] = static_cast<S>(masks[0]);
        m[T::G] = static_cast<S>(masks[1]);
        m[T::B] = static_cast<S>(masks[2]);
        punkt::ForEachPixel<Tag>(
            image,
            [&](S* p) {
                for (int c = 0; c < 3; ++c) p[c] = static_cast<S>(op(p[c], m[c]));
            },
            false);
    } else {
        const S m = static_cast<S>(grau);
        punkt::MapSamples<Tag>(
            image, [&](S v) { return static_cast<S>(op(v, m)); }, false);
    }
}

constexpr auto opAnd = [](int a, int b) { return a & b; };
constexpr auto opOr = [](int a, int b) { return a | b; };
constexpr auto opXor = [](int a, int b) { return a ^ b; };

// Runs op on the image when it has one of the two formats of the mask width.
template <class Op>
bool Bitweise8(TIEBitmap& image, const int (&masks)[3], int grau, Op op) {
    // Any other format returns false and leaves the image untouched.
    if (image.PixelFormat() == ie24RGB)
        Bitweise<FormatTag<ie24RGB>>(image, masks, grau, op);
    else if (image.PixelFormat() == ie8g)
        Bitweise<FormatTag<ie8g>>(image, masks, grau, op);
    else
        return false;
    return true;
}
template <class Op>
bool Bitweise16(TIEBitmap& image, const int (&masks)[3], int grau, Op op) {
    if (image.PixelFormat() == ie48RGB)
        Bitweise<FormatTag<ie48RGB>>(image, masks, grau, op);
    else if (image.PixelFormat() == ie16g)
        Bitweise<FormatTag<ie16g>>(image, masks, grau, op);
    else
        return false;
    return true;
}

// Format tests used by the single-mask And forms to return before the destination is touched.
bool Is8(const TIEBitmap& b) { return b.PixelFormat() == ie24RGB || b.PixelFormat() == ie8g; }
bool Is16(const TIEBitmap& b) { return b.PixelFormat() == ie48RGB || b.PixelFormat() == ie16g; }

}  // namespace

void BitmapAnd(const TIEBitmap& source, TIEBitmap& destination, uint8_t r, uint8_t g, uint8_t b) {
    destination.Assign(source);
    // The ie8g case of this overload uses r as its single mask.
    Bitweise8(destination, {r, g, b}, r, opAnd);
}
void BitmapAndS(TIEBitmap& image, uint8_t r, uint8_t g, uint8_t b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapAnd(s, d, r, g, b); });
}
void BitmapAnd(const TIEBitmap& source, TIEBitmap& destination, uint8_t m) {
    // A mismatched format returns before Assign, so the destination keeps whatever it held.
    if (!Is8(source)) return;
    destination.Assign(source);
    Bitweise8(destination, {m, m, m}, m, opAnd);
}
void BitmapAndS(TIEBitmap& image, uint8_t m) {
    // An image of another format stays as it is.
    if (!Is8(image)) return;
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapAnd(s, d, m); });
}
void BitmapAnd(const TIEBitmap& source, TIEBitmap& destination, uint16_t r, uint16_t g,
               uint16_t b) {
    destination.Assign(source);
    // The ie16g case of this overload uses g as its single mask.
    Bitweise16(destination, {r, g, b}, g, opAnd);
}
void BitmapAndS(TIEBitmap& image, uint16_t r, uint16_t g, uint16_t b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapAnd(s, d, r, g, b); });
}
void BitmapAnd(const TIEBitmap& source, TIEBitmap& destination, uint16_t m) {
    if (!Is16(source)) return;
    destination.Assign(source);
    Bitweise16(destination, {m, m, m}, m, opAnd);
}
void BitmapAndS(TIEBitmap& image, uint16_t m) {
    if (!Is16(image)) return;
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapAnd(s, d, m); });
}

void BitmapOr(const TIEBitmap& source, TIEBitmap& destination, uint8_t m) {
    destination.Assign(source);
    // Or and Xor copy first, so an image of another format comes back as an unchanged copy.
    Bitweise8(destination, {m, m, m}, m, opOr);
}
void BitmapOrS(TIEBitmap& image, uint8_t m) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapOr(s, d, m); });
}
void BitmapOr(const TIEBitmap& source, TIEBitmap& destination, uint16_t m) {
    destination.Assign(source);
    Bitweise16(destination, {m, m, m}, m, opOr);
}
void BitmapOrS(TIEBitmap& image, uint16_t m) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapOr(s, d, m); });
}

void BitmapXor(const TIEBitmap& source, TIEBitmap& destination, uint8_t m) {
    destination.Assign(source);
    Bitweise8(destination, {m, m, m}, m, opXor);
}
void BitmapXorS(TIEBitmap& image, uint8_t m) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapXor(s, d, m); });
}
void BitmapXor(const TIEBitmap& source, TIEBitmap& destination, uint16_t m) {
    destination.Assign(source);
    Bitweise16(destination, {m, m, m}, m, opXor);
}
void BitmapXorS(TIEBitmap& image, uint16_t m) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapXor(s, d, m); });
}

float BitmapNormalisieren32f(const TIEBitmap& source, TIEBitmap& destination) {
    destination.Assign(source);
    // Rows of another format are not float rows: nothing to measure.
    if (source.PixelFormat() != ie32f) return 0.0f;
    using Tag = FormatTag<ie32f>;
    // mn starts at FLT_MAX so that the first sample replaces it; mx starts at 0.
    float mn = FLT_MAX, mx = 0.0f;
    const int w = source.Width(), h = source.Height();
    for (int y = 0; y < h; ++y) {
        const float* p = source.Row<float>(y);
        for (int x = 0; x < w; ++x) {
            mn = std::min(mn, p[x]);
            mx = std::max(mx, p[x]);
        }
        BildFilterProgress(y, h);
    }
    const float r = mx - mn;
    // A range of 0 or less leaves the copy as it is, and that value is returned.
    if (r > 0.0f) {
        // Each sample becomes floor((v - mn) / range): with samples spanning 2..6 the range is 4,
        // so 6 maps to 1 and 4 maps to floor(0.5) = 0.
        const float k = 1.0f / r;
        punkt::MapSamples<Tag>(destination, [&](float v) { return std::floor((v - mn) * k); });
    }
    return r;
}

float BitmapNormalisieren32fS(TIEBitmap& image) {
    return InPlaceTwin(
        image, [&](const TIEBitmap& s, TIEBitmap& d) { return BitmapNormalisieren32f(s, d); });
}
