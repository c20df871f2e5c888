/*
 * Table-driven point operations: sample replacement, which posterisation and gamma build on, plus
 * gain tables, gain images and brightness curves that scale samples or build masks. Replacement
 * and gain each come as a depth-neutral dispatcher plus 08/16 members, and each member hands a
 * source of the other depth to its partner, so a caller may pick either. Replacement copies first
 * and checks the table length afterwards, whereas the gain functions check before touching the
 * destination. Where a helper bitmap could be the destination itself, a working copy is taken
 * before the destination is reallocated.
 */
#include "imaging/point/Tabellen.h"

#include <cmath>

#include "foundation/Konstanten.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/point/PunktBasis.h"

namespace {

// The four integer working formats split by depth. The two predicates never both hold, which keeps
// the forwarding between the 08 and 16 members from looping.
bool Is8(TIEPixelFormat f) { return f == ie24RGB || f == ie8g; }
bool Is16(TIEPixelFormat f) { return f == ie48RGB || f == ie16g; }

// Table entries a format reads: 256 or 65536.
constexpr size_t Eintraege(int maxValue) { return static_cast<size_t>(maxValue) + 1; }

// Replacement for the formats of one depth; the destination already holds the copy.
void Ersetze(TIEBitmap& image, const std::vector<int>& table) {
    // Each sample indexes the table directly, so the caller must already have checked that the
    // table covers every value of the depth. The entry's int is cast to the sample type, which
    // keeps its low bits.
    DispatchIntFormat(image.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        punkt::MapSamples<Tag>(
            image, [&](S v) { return static_cast<S>(table[v]); }, false);
    });
}

}  // namespace

int BitmapErsetzeMitArray08(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<int>& table) {
    if (Is16(source.PixelFormat())) return BitmapErsetzeMitArray16(source, destination, table);
    // The copy comes before the length check, so a too-short table returns the error with the
    // destination already a copy. A source of neither depth also ends as a plain copy with result
    // 0.
    destination.Assign(source);
    if (table.size() < Eintraege(255)) return ERR_FILTERARRAYDIMENSIONFALSCH;
    if (Is8(source.PixelFormat())) Ersetze(destination, table);
    return 0;
}

int BitmapErsetzeMitArray16(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<int>& table) {
    if (Is8(source.PixelFormat())) return BitmapErsetzeMitArray08(source, destination, table);
    destination.Assign(source);
    // Same rule at 16 bits: 65536 entries are required, so an 8-bit table passed here leaves a
    // copy and ERR_FILTERARRAYDIMENSIONFALSCH.
    if (table.size() < Eintraege(65535)) return ERR_FILTERARRAYDIMENSIONFALSCH;
    if (Is16(source.PixelFormat())) Ersetze(destination, table);
    return 0;
}

int BitmapErsetzeMitArray(const TIEBitmap& source, TIEBitmap& destination,
                          const std::vector<int>& table) {
    if (Is16(source.PixelFormat())) return BitmapErsetzeMitArray16(source, destination, table);
    if (Is8(source.PixelFormat())) return BitmapErsetzeMitArray08(source, destination, table);
    // Only this dispatcher refuses a format of neither depth, and it does so before the
    // destination is touched.
    return ERR_PIXELFORMATFALSCH;
}

int BitmapErsetzeMitArrayS(TIEBitmap& image, const std::vector<int>& table) {
    return InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) {
        return BitmapErsetzeMitArray(s, d, table);
    });
}

int BitmapErsetzeMitArrayFun(const TIEBitmap& source, TIEBitmap& destination,
                             const std::vector<int>& table) {
    return BitmapErsetzeMitArray(source, destination, table);
}
int BitmapErsetzeMitArrayFun08(const TIEBitmap& source, TIEBitmap& destination,
                               const std::vector<int>& table) {
    return BitmapErsetzeMitArray08(source, destination, table);
}
int BitmapErsetzeMitArrayFun16(const TIEBitmap& source, TIEBitmap& destination,
                               const std::vector<int>& table) {
    return BitmapErsetzeMitArray16(source, destination, table);
}
int BitmapErsetzeMitArrayFunS(TIEBitmap& image, const std::vector<int>& table) {
    return InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) {
        return BitmapErsetzeMitArrayFun(s, d, table);
    });
}

int BitmapGetStufenbild(const TIEBitmap& source, TIEBitmap& destination, int n) {
    // No steps (or a negative count) give no step table: refuse instead of dividing by zero.
    if (n < 1) {
        destination.Assign(source);
        return ERR_FILTERARRAYDIMENSIONFALSCH;
    }
    // q is the width of one level. For n = 4, q = 64 and t[i] = 63 (i / 65 + 1): 0..64 give 63,
    // 65..129 give 126, 130..194 give 189 and 195..255 give 252. n = 1 maps everything to 255.
    const int q = 256 / n;
    std::vector<int> t(256);
    for (int i = 0; i < 256; ++i) t[i] = (q - 1) * (i / (q + 1) + 1);
    // The table has 256 entries, so a 16-bit source stays a copy, and 0 is returned whatever the
    // replacement reports.
    BitmapErsetzeMitArray(source, destination, t);
    return 0;
}

int BitmapGammaS(TIEBitmap& image, float a, float b) {
    const TIEPixelFormat f = image.PixelFormat();
    // The conversion happens before the depth test, so an ie32f image gets a 256-entry table.
    if (!Is8(f) && !Is16(f)) image.SetPixelFormat(ie24RGB);
    std::vector<int> table;
    if (Is16(image.PixelFormat()))
        getGamma1_int(table, 65536, a, b, 65535);
    else
        getGamma1_int(table, 256, a, b, 255);
    return BitmapErsetzeMitArrayS(image, table);
}

int BitmapGamma(const TIEBitmap& source, TIEBitmap& destination, float a, float b) {
    destination.Assign(source);
    return BitmapGammaS(destination, a, b);
}

namespace {

// Gains by brightness for the formats of one depth.
template <int Tiefe>
int TransformMitArrayT(const TIEBitmap& source, TIEBitmap& destination,
                       const std::vector<float>& table) {
    // The length is checked before the copy, so a short table leaves the destination untouched.
    if (table.size() < Eintraege(Tiefe)) return ERR_FILTERARRAYDIMENSIONFALSCH;
    destination.Assign(source);
    DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Traits;
        using S = typename Tag::Sample;
        constexpr int M = T::maxValue;
        // Only formats whose maximum matches the template depth are changed; any other format
        // keeps the plain copy.
        if constexpr (M == Tiefe) {
            auto gain = [](S v, float d) {
                return static_cast<S>(punkt::ClampTrunc(std::floor(v * d), 0, M));
            };
            if constexpr (T::channels == 3) {
                punkt::ForEachPixel<Tag>(
                    destination,
                    [&](S* p) {
                        // One gain per pixel, looked up by its brightness and applied to all three
                        // channels. Example at 8 bits: gain 1.5 turns (100, 200, 50) into (150,
                        // 255, 75).
                        const float d = table[Helligkeit(p[T::R], p[T::G], p[T::B])];
                        for (int c = 0; c < 3; ++c) p[c] = gain(p[c], d);
                    },
                    false);
            } else {
                // For grey the sample is both index and value: table[200] = 0.5 turns 200 into
                // 100.
                punkt::MapSamples<Tag>(
                    destination, [&](S v) { return gain(v, table[v]); }, false);
            }
        }
    });
    return 0;
}

}  // namespace

int BitmapTransformMitArray08(const TIEBitmap& source, TIEBitmap& destination,
                              const std::vector<float>& table) {
    if (Is16(source.PixelFormat())) return BitmapTransformMitArray16(source, destination, table);
    return TransformMitArrayT<255>(source, destination, table);
}

int BitmapTransformMitArray16(const TIEBitmap& source, TIEBitmap& destination,
                              const std::vector<float>& table) {
    if (Is8(source.PixelFormat())) return BitmapTransformMitArray08(source, destination, table);
    return TransformMitArrayT<65535>(source, destination, table);
}

int BitmapTransformMitArray(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<float>& table) {
    if (Is16(source.PixelFormat())) return BitmapTransformMitArray16(source, destination, table);
    if (Is8(source.PixelFormat())) return BitmapTransformMitArray08(source, destination, table);
    return ERR_PIXELFORMATFALSCH;
}

int BitmapTransformMitArrayS(TIEBitmap& image, const std::vector<float>& table) {
    return InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) {
        return BitmapTransformMitArray(s, d, table);
    });
}

int BitmapTransformMitMaske(const TIEBitmap& source, TIEBitmap& destination,
                            const TIEBitmap& gain) {
    // Every pixel of the source needs its gain.
    if (gain.Width() < source.Width() || gain.Height() < source.Height())
        return ERR_MASKEDIMENSIONENDIFFERENT;
    TIEBitmap arbeit;
    const TIEBitmap* g = &gain;
    // A working ie32f copy is taken when the gain has another format, and also when the gain is
    // the destination, because Allocate below would replace its pixels before they are read.
    if (gain.PixelFormat() != ie32f || &gain == &destination) {
        arbeit.Assign(gain);
        arbeit.SetPixelFormat(ie32f);
        g = &arbeit;
    }
    // Allocate suffices because every destination sample is written below. A gain image larger
    // than the source is read only in its top-left part of source size.
    destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using S = typename Tag::Sample;
        constexpr int c = Tag::Traits::channels, M = Tag::Traits::maxValue;
        const int w = source.Width(), h = source.Height();
        for (int y = 0; y < h; ++y) {
            const S* in = source.template Row<S>(y);
            S* out = destination.template Row<S>(y);
            const float* k = g->Row<float>(y);
            for (int x = 0; x < w; ++x)
                for (int i = c * x; i < c * x + c; ++i)
                    out[i] = static_cast<S>(punkt::ClampTrunc(in[i] * k[x], 0, M));
        }
    });
    return 0;
}

int BitmapTransformMitMaskeS(TIEBitmap& image, const TIEBitmap& gain) {
    return InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) {
        return BitmapTransformMitMaske(s, d, gain);
    });
}

namespace {

// The source as ie24RGB: itself, or a converted working copy (also when it is the mask).
const TIEBitmap& Als24(const TIEBitmap& source, const TIEBitmap& mask, TIEBitmap& arbeit) {
    // The copy is also needed when source and mask are the same bitmap, since mask.Allocate would
    // overwrite pixels still to be read.
    if (source.PixelFormat() == ie24RGB && &source != &mask) return source;
    arbeit.Assign(source);
    arbeit.SetPixelFormat(ie24RGB);
    return arbeit;
}

}  // namespace

int BitmapArrayHellMaske(const TIEBitmap& source, TIEBitmap& mask, std::vector<float> curve) {
    // The curve is taken by value, so the rescaling changes only this copy. The check precedes any
    // allocation, so a short curve leaves the mask untouched.
    if (curve.size() < 256) return ERR_FILTERARRAYDIMENSIONFALSCH;
    curve = filter1Transformyf(curve, 0.0f, 65535.0f);
    TIEBitmap arbeit;
    const TIEBitmap* q = &Als24(source, mask, arbeit);
    mask.Allocate(q->Width(), q->Height(), ie16g);
    punkt::MapPixels<FormatTag<ie24RGB>, FormatTag<ie16g>>(
        *q, mask,
        [&](const uint8_t* p, uint16_t* out) {
            *out = static_cast<uint16_t>(
                punkt::ClampTrunc(curve[Helligkeit(p[2], p[1], p[0])], 0, 65535));
        },
        false);
    return 0;
}

int BitmapArrayHellMaske_f(const TIEBitmap& source, TIEBitmap& mask, std::vector<float> curve) {
    if (curve.size() < 256) return ERR_FILTERARRAYDIMENSIONFALSCH;
    curve = filter1Transformyf(curve, 0.0f, 1.0f);
    TIEBitmap arbeit;
    const TIEBitmap* q = &Als24(source, mask, arbeit);
    mask.Allocate(q->Width(), q->Height(), ie32f);
    punkt::MapPixels<FormatTag<ie24RGB>, FormatTag<ie32f>>(
        *q, mask, [&](const uint8_t* p, float* out) { *out = curve[Helligkeit(p[2], p[1], p[0])]; },
        false);
    return 0;
}
