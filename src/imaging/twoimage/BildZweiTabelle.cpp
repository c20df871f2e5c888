/*
 * Blends a source image into a destination pixel by pixel, with weights from a float table or with
 * one constant factor, for 8- and 16-bit grey and RGB samples. The format dispatchers send 16-bit
 * sources to MitArrayQ or MitArrayQZ with a 65536-entry table requirement, and 8-bit ones with
 * 256. The Q16 and Q08 entry points hand a source of the other depth across, and this stops after
 * one hop because each checks the opposite depth. MitArrayQZ also reads and raises a float weight
 * plane, so repeated calls over a series of sources build up in the same destination and plane.
 * The S forms blend an image into a copy of itself through InPlaceTwin.
 */
#include "imaging/twoimage/BildZweiTabelle.h"

#include <cmath>
#include <cstdint>

#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/twoimage/BildZweiBasis.h"

namespace {

bool Ist16(TIEPixelFormat f) { return f == ie48RGB || f == ie16g; }
bool Ist08(TIEPixelFormat f) { return f == ie24RGB || f == ie8g; }

// The destination is written at the source's pixels: it must match the source.
int ZielPruefen(const TIEBitmap& source, const TIEBitmap& destination) {
    // Format is checked before size, so a bitmap that differs in both reports the format error.
    if (destination.PixelFormat() != source.PixelFormat()) return ERR_PIXELFORMATDIFFERENT;
    if (destination.Width() != source.Width() || destination.Height() != source.Height())
        return ERR_DIMENSIONENDIFFERENT;
    return 0;
}

// The weight plane is read and written as floats at every pixel of the source.
int EbenePruefen(const TIEBitmap& source, const TIEBitmap& plane) {
    // The plane may be larger than the source; only its top-left area of the source's size is
    // used.
    if (plane.Width() < source.Width() || plane.Height() < source.Height())
        return ERR_DIMENSIONENDIFFERENT;
    if (plane.PixelFormat() != ie32f) return ERR_PIXELFORMATFALSCH;
    return 0;
}

// floor((d * wd + s * ws) / (ws + wd)); a weight sum of zero or less keeps d.
template <class T>
inline T Mischen(T s, T d, float ws, float wd) {
    // Example: s = 200, d = 100, ws = 1, wd = 3 gives floor((300 + 200) / 4) = 125. A NaN weight
    // sum also fails n > 0 and keeps d.
    const float n = ws + wd;
    if (!(n > 0.0f)) return d;
    return BildZweiSampleAus<T>(
        std::floor((static_cast<float>(d) * wd + static_cast<float>(s) * ws) / n));
}

// Source read from a copy when it is the destination itself.
const TIEBitmap& Quelle(const TIEBitmap& source, const TIEBitmap& destination, TIEBitmap& copy) {
    // The original is returned when the two differ, so no copy is made; otherwise the reference
    // points into the caller's copy and is valid only while that bitmap lives.
    if (&source != &destination) return source;
    copy.Assign(source);
    return copy;
}

int MitArrayQ(const TIEBitmap& source, TIEBitmap& destination, const std::vector<float>& table,
              size_t needed) {
    // The table length is checked before the format, so a short table is reported even for a
    // format that would otherwise be skipped.
    if (table.size() < needed) return ERR_FILTERARRAYDIMENSIONFALSCH;
    const TIEPixelFormat f = source.PixelFormat();
    // Formats other than 8- or 16-bit grey and RGB leave the destination unchanged and still
    // report success.
    if (!Ist16(f) && !Ist08(f)) return 0;
    if (int e = ZielPruefen(source, destination)) return e;
    // c is filterkomplement of the table; c[i] weighs the destination wherever table[i] weighs the
    // source.
    const std::vector<float> c = filterkomplement(table);
    TIEBitmap copy;
    const TIEBitmap& src = Quelle(source, destination, copy);
    const int w = src.Width(), h = src.Height();
    DispatchIntFormat(f, [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        for (int y = 0; y < h; ++y) {
            const T* s = src.Row<T>(y);
            T* d = destination.Row<T>(y);
            if constexpr (Tag::Traits::channels == 3) {
                using P = typename Tag::Traits;
                for (int x = 0; x < w; ++x, s += 3, d += 3) {
                    // Both weights come from the one index that Helligkeit derives from the source
                    // pixel's three samples, and they apply to all three channels alike.
                    const int i = Helligkeit(s[P::R], s[P::G], s[P::B]);
                    const float ws = table[i], wd = c[i];
                    for (int k = 0; k < 3; ++k) d[k] = Mischen<T>(s[k], d[k], ws, wd);
                }
            } else {
                // Grey images get no brightness lookup: entry 0 of each table weighs every pixel.
                const float ws = table[0], wd = c[0];
                for (int x = 0; x < w; ++x) d[x] = Mischen<T>(s[x], d[x], ws, wd);
            }
        }
    });
    return 0;
}

// Like MitArrayQ, but the destination's weight is the plane's value at the pixel instead of a
// table complement, and the plane is raised to the pixel's table weight whenever that is larger.
int MitArrayQZ(const TIEBitmap& source, TIEBitmap& destination, TIEBitmap& plane,
               const std::vector<float>& table, float factor, size_t needed) {
    if (table.size() < needed) return ERR_FILTERARRAYDIMENSIONFALSCH;
    const TIEPixelFormat f = source.PixelFormat();
    if (!Ist16(f) && !Ist08(f)) return 0;
    if (int e = ZielPruefen(source, destination)) return e;
    if (int e = EbenePruefen(source, plane)) return e;
    TIEBitmap copy;
    const TIEBitmap& src = Quelle(source, destination, copy);
    const int w = src.Width(), h = src.Height();
    DispatchIntFormat(f, [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        constexpr int channels = Tag::Traits::channels;
        for (int y = 0; y < h; ++y) {
            const T* s = src.Row<T>(y);
            T* d = destination.Row<T>(y);
            float* z = plane.Row<float>(y);
            for (int x = 0; x < w; ++x, s += channels, d += channels) {
                float wt, u;
                if constexpr (channels == 3) {
                    using P = typename Tag::Traits;
                    wt = table[Helligkeit(s[P::R], s[P::G], s[P::B])];
                    // 8-bit colour weighs the source with the squared table weight.
                    u = Tag::format == ie24RGB ? wt * wt * factor : wt * factor;
                } else {
                    wt = table[0];
                    u = wt * factor;
                }
                const float zv = z[x];
                // With no positive total weight, both the pixel and its plane entry are left
                // alone.
                if (!(u + zv > 0.0f)) continue;
                for (int k = 0; k < channels; ++k) d[k] = Mischen<T>(s[k], d[k], u, zv);
                // The plane keeps the raw table weight wt, not u, so the factor and the squaring
                // affect only this call's blend. Example: ie24RGB, wt = 0.5, factor = 2, zv = 0.25
                // gives u = 0.5 and d = (d * 0.25 + s * 0.5) / 0.75, and the plane becomes 0.5.
                if (wt > zv) z[x] = wt;
            }
        }
    });
    return 0;
}

// ZSeite chooses which image f weighs: true weighs the destination, false the source, and the
// other image gets weight 1.
template <bool ZSeite>
int Faktor(const TIEBitmap& source, TIEBitmap& destination, float f) {
    if (source.PixelFormat() != destination.PixelFormat()) return ERR_PIXELFORMATDIFFERENT;
    if (source.Width() != destination.Width()) return ERR_DIMENSIONENDIFFERENT;
    if (source.Height() != destination.Height()) return ERR_DIMENSIONENDIFFERENT;
    const float n = 1.0f + f;
    // A weight sum of zero or less gives no mean: the destination stays.
    if (!(n > 0.0f)) return 0;
    BildZweiSampleOp(source, destination, destination, [f, n](auto tag) {
        using T = typename decltype(tag)::Sample;
        return [f, n](T s, T d) -> T {
            // Example, ZSeite true, f = 3, d = 100, s = 200: (300 + 200) / 4 = 125. Integer
            // samples are truncated toward zero; float samples are kept as computed.
            const float v = ZSeite ? (static_cast<float>(d) * f + static_cast<float>(s)) / n
                                   : (static_cast<float>(d) + static_cast<float>(s) * f) / n;
            if constexpr (std::is_floating_point_v<T>)
                return v;
            else
                return BildZweiSampleAus<T>(std::trunc(v));
        };
    });
    return 0;
}

}  // namespace

int BitmapsMittelnMitArrayQ16(const TIEBitmap& source, TIEBitmap& destination,
                              const std::vector<float>& table) {
    // An 8-bit source is handed to the 8-bit form, which then applies the 256-entry requirement.
    if (Ist08(source.PixelFormat())) return BitmapsMittelnMitArrayQ08(source, destination, table);
    return MitArrayQ(source, destination, table, 65536);
}

int BitmapsMittelnMitArrayQ08(const TIEBitmap& source, TIEBitmap& destination,
                              const std::vector<float>& table) {
    if (Ist16(source.PixelFormat())) return BitmapsMittelnMitArrayQ16(source, destination, table);
    return MitArrayQ(source, destination, table, 256);
}

int BitmapsMittelnMitArrayQ(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<float>& table) {
    const TIEPixelFormat f = source.PixelFormat();
    if (Ist16(f)) return BitmapsMittelnMitArrayQ16(source, destination, table);
    if (Ist08(f)) return BitmapsMittelnMitArrayQ08(source, destination, table);
    // Formats the blends do not handle are refused here, unlike the depth-specific forms, which
    // return 0 for them.
    return ERR_TABELLENFORMAT;
}

int BitmapsMittelnArrayQS(TIEBitmap& image, const std::vector<float>& table) {
    // The working destination starts as a copy of the image, so the image is blended with itself.
    return InPlaceTwin(image, [&](const TIEBitmap& src, TIEBitmap& temp) {
        temp.Assign(src);
        return BitmapsMittelnMitArrayQ(src, temp, table);
    });
}

int BitmapsMittelnMitArrayQZ16(const TIEBitmap& source, TIEBitmap& destination,
                               TIEBitmap& weightPlane, const std::vector<float>& table,
                               float factor) {
    if (Ist08(source.PixelFormat()))
        return BitmapsMittelnMitArrayQZ08(source, destination, weightPlane, table, factor);
    return MitArrayQZ(source, destination, weightPlane, table, factor, 65536);
}

int BitmapsMittelnMitArrayQZ08(const TIEBitmap& source, TIEBitmap& destination,
                               TIEBitmap& weightPlane, const std::vector<float>& table,
                               float factor) {
    if (Ist16(source.PixelFormat()))
        return BitmapsMittelnMitArrayQZ16(source, destination, weightPlane, table, factor);
    return MitArrayQZ(source, destination, weightPlane, table, factor, 256);
}

int BitmapsMittelnMitArrayQZ(const TIEBitmap& source, TIEBitmap& destination,
                             TIEBitmap& weightPlane, const std::vector<float>& table,
                             float factor) {
    const TIEPixelFormat f = source.PixelFormat();
    if (Ist16(f))
        return BitmapsMittelnMitArrayQZ16(source, destination, weightPlane, table, factor);
    if (Ist08(f))
        return BitmapsMittelnMitArrayQZ08(source, destination, weightPlane, table, factor);
    return ERR_TABELLENFORMAT;
}

int BitmapsMittelnArrayQZS(TIEBitmap& image, TIEBitmap& weightPlane,
                           const std::vector<float>& table, float factor) {
    // Same as the S form above; weightPlane is passed straight through, so it is updated as the
    // image is.
    return InPlaceTwin(image, [&](const TIEBitmap& src, TIEBitmap& temp) {
        temp.Assign(src);
        return BitmapsMittelnMitArrayQZ(src, temp, weightPlane, table, factor);
    });
}

// f weighs the destination: f = 0 replaces it with the source, and a large f keeps it nearly
// unchanged.
int BitmapsMittelnZFaktor(const TIEBitmap& source, TIEBitmap& destination, float f) {
    return Faktor<true>(source, destination, f);
}

// f weighs the source: f = 0 keeps the destination, and f = 1 gives the plain mean of both.
int BitmapsMittelnQFaktor(const TIEBitmap& source, TIEBitmap& destination, float f) {
    return Faktor<false>(source, destination, f);
}
