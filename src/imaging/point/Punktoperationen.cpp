/*
 * Applies per-sample and per-pixel changes to bitmaps: constant offsets, linear level stretches,
 * fills, scaling, channel copies and swaps, inversion, tinting, grey conversion and bit masks.
 * Most two-image forms first make the destination a copy of the source (Assign) or a fresh bitmap
 * of the source's size (Allocate). They then pick a sample type through DispatchWorkFormat or
 * DispatchIntFormat and run one of the punkt row loops over it. Colour bodies sit behind if
 * constexpr, so grey tags never compile three-channel indexing. Each S twin hands its image to
 * InPlaceTwin with a lambda that calls the two-image form.
 */
#include "imaging/point/Punktoperationen.h"

#include <algorithm>
#include <utility>

#include "foundation/Konstanten.h"
#include "imaging/point/BildStatistik.h"
#include "imaging/point/PunktBasis.h"

namespace {

// True for the three-channel tags; used in if constexpr so that code reading p[1] and p[2] is only
// compiled for colour formats.
template <class Tag>
constexpr bool IsColour() {
    return Tag::Traits::channels == 3;
}

bool IsColourFormat(TIEPixelFormat f) { return f == ie24RGB || f == ie48RGB; }

// Top sample value of the integer formats: 65535 for the two 16-bit formats, 255 for every other
// format, ie32f included.
int MaxOf(TIEPixelFormat f) { return (f == ie48RGB || f == ie16g) ? 65535 : 255; }

}  // namespace

// ---- constants and level transforms ----

void BitmapAdd(const TIEBitmap& source, TIEBitmap& destination, float x) {
    // The copy comes first, so x = 0 and formats the dispatch does not run for still leave the
    // destination equal to the source.
    destination.Assign(source);
    // Offsets beyond a full range add nothing, so x is clamped to -1..1 before it is scaled.
    const float xc = std::max(-1.0f, std::min(1.0f, x));
    if (xc == 0.0f) return;
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (Tag::format == ie32f) {
            punkt::MapSamples<Tag>(destination,
                                   [&](S v) { return std::clamp(v + xc, 0.0f, 1.0f); });
        } else {
            constexpr int M = Tag::Traits::maxValue;
            // Truncated toward zero: x = 0.5 on an 8-bit format gives k = 127, so a sample of 200
            // becomes 327 and is clamped to 255; x = -0.5 gives k = -127.
            const int k = static_cast<int>(xc * static_cast<float>(M));
            // ClampInt takes the sum as int64, so v + k is compared with 0 and M before it is
            // narrowed back to the sample type.
            punkt::MapSamples<Tag>(
                destination, [&](S v) { return static_cast<S>(punkt::ClampInt(v + k, 0, M)); });
        }
    });
}

void BitmapAddS(TIEBitmap& image, float x) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapAdd(s, d, x); });
}

// The default case copies the source, whereas the three workers leave a freshly allocated
// destination unwritten when they meet a format they do not handle.
void BitmapTransform(const TIEBitmap& source, TIEBitmap& destination, float a, float b) {
    switch (source.PixelFormat()) {
        case ie48RGB:
        case ie24RGB:
            BitmapTransformRGB(source, destination, a, b);
            break;
        case ie16g:
        case ie8g:
            BitmapTransformgrau(source, destination, a, b);
            break;
        case ie32f:
            BitmapTransform32f(source, destination, a, b);
            break;
        default:
            destination.Assign(source);
            break;
    }
}

void BitmapTransformS(TIEBitmap& image, float a, float b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapTransform(s, d, a, b); });
}

// Works in integers: lo and hi clamp a and b into 0..1 with hi never below lo, L and U truncate
// them onto 0..M, and k is the slope (U - L) / (max - min) in hundredths. Example on ie8g with a =
// 0.2, b = 0.8: L = 51, U = 204; a source spanning 10..110 gives k = 153, so 60 maps to 51 + 50 *
// 153 / 100 = 127.
void BitmapTransformgrau(const TIEBitmap& source, TIEBitmap& destination, float a, float b) {
    destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    const TIEPixelFormat f = source.PixelFormat();
    if (f != ie16g && f != ie8g) return;
    const float lo = std::max(0.0f, a);
    const float hi = std::max(lo, std::min(1.0f, b));
    const int M = MaxOf(f);
    const int L = static_cast<int>(lo * static_cast<float>(M));
    const int U = static_cast<int>(hi * static_cast<float>(M));
    if (L == U) {
        destination.Fill(L);
        return;
    }
    const TStat2 mm = getStat2(source);
    const int mn = mm[0], mx = mm[1];
    // A flat image has no range to stretch: the lower target level.
    if (mx <= mn) {
        destination.Fill(L);
        return;
    }
    // The hundredths slope truncates, so a source can end a little below U: a span of 0..254 onto
    // 0..255 gives k = 25500 / 254 = 100, and 254 stays 254.
    const int64_t k = (static_cast<int64_t>(U - L) * 100) / (mx - mn);
    // DispatchIntFormat also visits colour tags; for them the if constexpr leaves the body empty,
    // and the format check above has already returned.
    DispatchIntFormat(f, [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        if constexpr (!IsColour<Tag>())
            punkt::MapSamples<Tag>(source, destination, [&](S v) {
                return static_cast<S>(L + (static_cast<int64_t>(v - mn) * k) / 100);
            });
    });
}

void BitmapTransformgrauS(TIEBitmap& image, float a, float b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapTransformgrau(s, d, a, b); });
}

// Computes lo, hi, L and U the same way as the grey worker, but stretches three channels against
// one common range: A is the smallest channel minimum and Z the largest channel maximum.
void BitmapTransformRGB(const TIEBitmap& source, TIEBitmap& destination, float a, float b) {
    destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    const TIEPixelFormat f = source.PixelFormat();
    if (!IsColourFormat(f)) return;
    const float lo = std::max(0.0f, a);
    const float hi = std::max(lo, std::min(1.0f, b));
    const int M = MaxOf(f);
    const int L = static_cast<int>(lo * static_cast<float>(M));
    const int U = static_cast<int>(hi * static_cast<float>(M));
    DispatchIntFormat(f, [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Traits;
        using S = typename Tag::Sample;
        if constexpr (IsColour<Tag>()) {
            // Compares the clamped fractions, not L and U; equal fractions fill every sample with
            // U.
            if (lo == hi) {
                punkt::FillSamples<Tag>(destination, static_cast<S>(U));
                return;
            }
            const TStat6 st = getStat6(source);  // min R, G, B, max R, G, B
            const int A = std::min({st[0], st[1], st[2]});
            const int Z = std::max({st[3], st[4], st[5]});
            // Per memory channel: low end, its source minimum and the slope in hundredths.
            int lc[3], minc[3];
            int64_t kc[3];
            // getStat6 lists the channels as R, G, B. idx turns loop position c into that
            // channel's memory index, so lc, minc and kc are stored in memory order to match in[c]
            // below.
            const int idx[3] = {T::R, T::G, T::B};
            for (int c = 0; c < 3; ++c) {
                const int mn = st[c], mx = st[3 + c];
                // A channel's lower target is L raised by how far its minimum sits above A,
                // clamped to 0..M. Its upper target is U lowered by how far its maximum sits below
                // Z, also clamped. Each is then checked against A and Z in the two lines that
                // follow.
                int l = std::clamp(L + mn - A, 0, M);
                if (l < A) l = mn;
                int h = std::clamp(mx + U - Z, 0, M);
                if (h > Z) h = mx;
                const int m = idx[c];
                minc[m] = mn;
                lc[m] = l;
                // A flat channel keeps its lower target level.
                kc[m] = mx > mn ? (static_cast<int64_t>(h - l) * 100) / (mx - mn) : 0;
            }
            // Each output is lc + (in - minc) * kc / 100, computed in 64-bit and cast back to the
            // sample type without clamping.
            punkt::MapPixels<Tag>(source, destination, [&](const S* in, S* out) {
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<S>(lc[c] +
                                            (static_cast<int64_t>(in[c] - minc[c]) * kc[c]) / 100);
            });
        }
    });
}

void BitmapTransformRGBS(TIEBitmap& image, float a, float b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapTransformRGB(s, d, a, b); });
}

// Float version with no truncation; b below a makes the range m zero, so the whole destination
// takes lo.
void BitmapTransform32f(const TIEBitmap& source, TIEBitmap& destination, float a, float b) {
    destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    if (source.PixelFormat() != ie32f) return;
    using Tag = FormatTag<ie32f>;
    const float lo = std::max(0.0f, a);
    const float hi = std::min(1.0f, b);
    const float m = std::max(lo, hi) - lo;
    if (m == 0.0f) {
        destination.Fill(lo);
        return;
    }
    const TStat2f mm = getmima_f(source);
    const float mn = mm[0], mx = mm[1];
    // A flat image has no range to stretch: the lower target level.
    if (!(mx > mn)) {
        destination.Fill(lo);
        return;
    }
    // The slope carries a factor of 100 that the lambda divides back out. Onto [0.25, 0.75] from a
    // source spanning 2..6: w = 0.5 * 100 / 4 = 12.5, so 4 maps to 2 * 12.5 / 100 + 0.25 = 0.5.
    const float w = m * 100.0f / (mx - mn);
    punkt::MapSamples<Tag>(source, destination,
                           [&](float v) { return (v - mn) * w / 100.0f + lo; });
}

void BitmapTransform32fS(TIEBitmap& image, float a, float b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapTransform32f(s, d, a, b); });
}

// ---- fills and scaling ----

int BitmapFill48RGB(TIEBitmap& image, uint16_t r, uint16_t g, uint16_t b) {
    // Unlike BitmapFill24RGB, a wrong format is converted rather than rejected; SetPixelFormat
    // runs before the loop, so the loop walks ie48RGB rows.
    if (image.PixelFormat() != ie48RGB) image.SetPixelFormat(ie48RGB);
    punkt::ForEachPixel<FormatTag<ie48RGB>>(
        image,
        [&](uint16_t* p) {
            // ie48RGB keeps R, G, B in memory order, so the arguments are written in order.
            p[0] = r;
            p[1] = g;
            p[2] = b;
        },
        false);
    return 0;
}

int BitmapFill24RGB(TIEBitmap& image, uint8_t r, uint8_t g, uint8_t b) {
    if (image.PixelFormat() != ie24RGB) return ERR_PIXELFORMATFALSCH;
    punkt::ForEachPixel<FormatTag<ie24RGB>>(
        image,
        [&](uint8_t* p) {
            // ie24RGB stores B, G, R, hence the reversed writes.
            p[0] = b;
            p[1] = g;
            p[2] = r;
        },
        false);
    return 0;
}

// Each sample is promoted to float and multiplied by x, then ClampTrunc saturates and truncates
// it: x = 1.5 turns 200 into 255 and 101 into 151.
void BitmaprelS(TIEBitmap& image, float x) {
    // x <= 0 fills the image before any format dispatch, so this zeroing does not depend on the
    // sample type.
    if (x <= 0.0f) {
        image.Fill(0);
        return;
    }
    if (x == 1.0f) return;
    DispatchIntFormat(image.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        constexpr int M = Tag::Traits::maxValue;
        // Products above M saturate.
        punkt::MapSamples<Tag>(image,
                               [&](S v) { return static_cast<S>(punkt::ClampTrunc(v * x, 0, M)); });
    });
}

void BitmapShiftGrauS(TIEBitmap& image, float x) {
    // Values of x above 0.99, and every format except ie24RGB, return with the image untouched.
    if (static_cast<double>(x) > 0.99 || image.PixelFormat() != ie24RGB) return;
    if (x == 0.0f) {
        image.Fill(0x808080);
        return;
    }
    // Each byte becomes basis + e * v / 100, with e = trunc(100 x) and basis = (100 - e) * 128 /
    // 100. For x = 0.5: e = 50 and basis = 64, so 200 becomes 164 and 0 becomes 64.
    const int e = static_cast<int>(x * 100.0f);
    const int basis = ((100 - e) * 128) / 100;
    punkt::MapSamples<FormatTag<ie24RGB>>(image, [&](uint8_t v) {
        return static_cast<uint8_t>(punkt::ClampInt(basis + (e * v) / 100, 0, 255));
    });
}

// ---- channel moves ----

void BitmapFTransfer(const TIEBitmap& source, TIEBitmap& destination, int from, int to) {
    // Indices are memory positions, so index 0 is B on ie24RGB but R on ie48RGB. A rejected call
    // returns before Assign, leaving the destination as it was.
    if (!IsColourFormat(source.PixelFormat()) || from < 0 || from > 2 || to < 0 || to > 2) return;
    destination.Assign(source);
    DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        // Copies inside the destination's copy; from = to rewrites a channel with itself.
        if constexpr (IsColour<Tag>())
            punkt::ForEachPixel<Tag>(destination, [&](S* p) { p[to] = p[from]; });
    });
}

void BitmapFExChange(const TIEBitmap& source, TIEBitmap& destination, int i, int j) {
    if (source.PixelFormat() != ie24RGB || i < 0 || i > 2 || j < 0 || j > 2) return;
    destination.Assign(source);
    // Both writes read the untouched source pixel, so the swap needs no temporary; i = j copies a
    // channel onto itself.
    punkt::MapPixels<FormatTag<ie24RGB>>(source, destination, [&](const uint8_t* in, uint8_t* out) {
        out[j] = in[i];
        out[i] = in[j];
    });
}

namespace {
// New (B, G, R) from the old bytes at the given places.
void FRotate(const TIEBitmap& source, TIEBitmap& destination, int nb, int ng, int nr) {
    if (source.PixelFormat() != ie24RGB) return;
    // Allocate rather than Assign is enough here, because all three bytes of every pixel are
    // written below.
    destination.Allocate(source.Width(), source.Height(), ie24RGB);
    punkt::MapPixels<FormatTag<ie24RGB>>(source, destination, [&](const uint8_t* in, uint8_t* out) {
        out[0] = in[nb];
        out[1] = in[ng];
        out[2] = in[nr];
    });
}
}  // namespace

void BitmapFRotate1(const TIEBitmap& source, TIEBitmap& destination) {
    FRotate(source, destination, 2, 0, 1);  // B = R, G = B, R = G
}

void BitmapFRotate2(const TIEBitmap& source, TIEBitmap& destination) {
    FRotate(source, destination, 1, 2, 0);  // B = G, G = R, R = B
}

// ---- inversion, tint, channel views ----

void BitmapInvert(const TIEBitmap& source, TIEBitmap& destination) {
    destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        // Integer samples invert by bit complement: ~v is taken on the promoted int and cast back,
        // which keeps the low bits and equals M - v. For example, 8-bit 200 becomes 55.
        if constexpr (Tag::format == ie32f)
            punkt::MapSamples<Tag>(source, destination, [](float v) { return 1.0f - v; });
        else
            punkt::MapSamples<Tag>(source, destination, [](S v) { return static_cast<S>(~v); });
    });
}

void BitmapInvertS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapInvert(s, d); });
}

void BitmapEinfaerben(const TIEBitmap& source, TIEBitmap& destination, int r, int g, int b) {
    destination.Assign(source);
    DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Traits;
        using S = typename Tag::Sample;
        if constexpr (IsColour<Tag>()) {
            // The arguments are on the 8-bit scale; on ie48RGB each is multiplied by 255, so r =
            // 10 adds 2550. d is filled by channel name, so r reaches the red sample wherever it
            // sits.
            const int64_t f = T::maxValue == 255 ? 1 : 255;
            int64_t d[3];
            d[T::R] = f * r;
            d[T::G] = f * g;
            d[T::B] = f * b;
            punkt::ForEachPixel<Tag>(destination, [&](S* p) {
                // The sum is formed in int64 before ClampInt, so large arguments cannot wrap
                // before the clamp.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<S>(punkt::ClampInt(p[c] + d[c], 0, T::maxValue));
            });
        }
    });
}

void BitmapEinfaerbenS(TIEBitmap& image, int r, int g, int b) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapEinfaerben(s, d, r, g, b); });
}

namespace {
enum class Kanal { R, G, B };

void KanalAlsGrau(const TIEBitmap& source, TIEBitmap& destination, Kanal k) {
    destination.Assign(source);
    DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Traits;
        using S = typename Tag::Sample;
        if constexpr (IsColour<Tag>()) {
            // Maps the channel name to its memory index for this format. The chained assignment
            // below reads p[i] first, so all three samples take its old value even when i is 0 or
            // 1.
            const int i = k == Kanal::R ? T::R : (k == Kanal::G ? T::G : T::B);
            punkt::ForEachPixel<Tag>(destination, [&](S* p) { p[0] = p[1] = p[2] = p[i]; });
        }
    });
}
}  // namespace

void BitmapKanalr(const TIEBitmap& source, TIEBitmap& destination) {
    KanalAlsGrau(source, destination, Kanal::R);
}
void BitmapKanalg(const TIEBitmap& source, TIEBitmap& destination) {
    KanalAlsGrau(source, destination, Kanal::G);
}
void BitmapKanalb(const TIEBitmap& source, TIEBitmap& destination) {
    KanalAlsGrau(source, destination, Kanal::B);
}
void BitmapKanalrS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapKanalr(s, d); });
}
void BitmapKanalgS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapKanalg(s, d); });
}
void BitmapKanalbS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapKanalb(s, d); });
}

// ---- channel sum, grey values, bit masks ----

void BitmapFSummeBG(const TIEBitmap& source, TIEBitmap& destination) {
    // An ie8g source is copied whole. Any other format except ie24RGB ends with an allocated ie8g
    // destination that is never written.
    if (source.PixelFormat() == ie8g) {
        destination.Assign(source);
        return;
    }
    destination.Allocate(source.Width(), source.Height(), ie8g);
    if (source.PixelFormat() != ie24RGB) return;
    // Three bytes can sum to 765, so the sum is taken in int and capped at 255: (100, 100, 100)
    // gives 255 and (10, 20, 30) gives 60.
    punkt::MapPixels<FormatTag<ie24RGB>, FormatTag<ie8g>>(
        source, destination, [](const uint8_t* in, uint8_t* out) {
            *out = static_cast<uint8_t>(std::min(in[0] + in[1] + in[2], 255));
        });
}

void BitmapFSummeBGS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapFSummeBG(s, d); });
}

void BitmapGrauwerte(const TIEBitmap& source, TIEBitmap& destination) {
    destination.Assign(source);
    DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Traits;
        using S = typename Tag::Sample;
        if constexpr (IsColour<Tag>())
            punkt::ForEachPixel<Tag>(destination, [](S* p) {
                // Helligkeit receives the channels by name through T::R, T::G and T::B, so the
                // byte order of ie24RGB does not change the result.
                p[0] = p[1] = p[2] = static_cast<S>(Helligkeit(p[T::R], p[T::G], p[T::B]));
            });
    });
}

void BitmapGrauwerteS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapGrauwerte(s, d); });
}

namespace {
void BitMaske(const TIEBitmap& source, TIEBitmap& destination, uint8_t mask) {
    // Allocated before the format test, so on formats other than ie24RGB and ie8g the destination
    // has the source's size and format but no copied pixels.
    destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    auto und = [mask](uint8_t v) { return static_cast<uint8_t>(v & mask); };
    if (source.PixelFormat() == ie24RGB)
        punkt::MapSamples<FormatTag<ie24RGB>>(source, destination, und);
    else if (source.PixelFormat() == ie8g)
        punkt::MapSamples<FormatTag<ie8g>>(source, destination, und);
}
}  // namespace

void BitmapDelBitH8BKanal(const TIEBitmap& source, TIEBitmap& destination, int n) {
    // 255 >> n keeps the low 8 - n bits, so n = 3 gives mask 31. An n outside 0..7 gives mask 1,
    // which keeps only the lowest bit.
    BitMaske(source, destination, static_cast<uint8_t>(n >= 0 && n <= 7 ? 255 >> n : 1));
}
void BitmapDelBitH8BKanalS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapDelBitH8BKanal(s, d, n); });
}
void BitmapDelBitL8BKanal(const TIEBitmap& source, TIEBitmap& destination, int n) {
    // (255 << n) & 255 clears the low n bits, so n = 3 gives mask 248. An n outside 0..7 gives
    // mask 0, which clears every byte.
    BitMaske(source, destination, static_cast<uint8_t>(n >= 0 && n <= 7 ? (255 << n) & 255 : 0));
}
void BitmapDelBitL8BKanalS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapDelBitL8BKanal(s, d, n); });
}
