#pragma once
// The frame the scatter-contrast images share: a work copy of the source with the 10-pixel
// mirror border, a zeroed map in the bordered size, the measure run for the four integer
// formats, the border removed, and the record with Mittel over the bordered area (three
// times it for colour sources). Other formats leave the map 0 and give {0, 65535, 0}.
#include <cstdint>

#include "imaging/measure/MessBasis.h"
#include "imaging/point/BildRaender.h"

namespace mess {

// Scales of the four formats: the full scale K of a neighbour sum and the factors and
// divisors the members apply to their sums.
struct StreuSkala {
    int voll;              // K: 196605, 765, 65535, 255
    int faktor2, teiler2;  // BitmapStreuKontrast2: S * faktor2 / teiler2
    int faktor3, teiler3;  // BitmapStreuKontrast3: P * faktor3 / teiler3
    int vorA, schwelleA;   // 2A: q = vorA * (S - schwelleA * trunc(t' K)) / n
    int schwelleB;         // 2B: the same with this multiple of trunc(t' K)
    int nachA;             // 2A, 2B: V = nachA * q
    int faktorC;           // 2C, 2D: X = faktorC * S / n
    int teiler8g;          // BitmapStreuKontrast2_8g: V = (S / teiler8g) / n
};

template <TIEPixelFormat F>
constexpr StreuSkala SkalaVon() {
    if constexpr (F == ie48RGB) return {196605, 1, 4, 1, 4, 1, 128, 128, 1, 1, 255};
    if constexpr (F == ie24RGB) return {765, 85, 1, 85, 1, 1, 1, 3, 85, 85, 1};
    if constexpr (F == ie16g) return {65535, 1, 3, 1, 3, 1, 128, 128, 3, 3, 255};
    if constexpr (F == ie8g) return {255, 85, 1, 255, 1, 255, 1, 1, 3, 255, 1};
    return {};
}

// trunc(t' * k) with t' = min(t, 1); a negative t is kept (it raises the values).
inline int64_t Schwelle(float t, int k) {
    const double ts = t < 1.0f ? static_cast<double>(t) : 1.0;
    return static_cast<int64_t>(std::max(ts, -1.0e9) * k);
}

inline int64_t Divisor(int n) { return n < 1 ? 1 : n; }

// Runs mass(tag, work, map, statistik) on the bordered work copy of src (the format as
// given) into a zeroed map of mapFormat, then nachher(work, map) (all formats), removes the
// border and makes dst the map.
template <class Mass, class Nachher>
TMittelMinMax StreuRahmen(const TIEBitmap& src, TIEBitmap& dst, TIEPixelFormat mapFormat,
                          Mass&& mass, Nachher&& nachher) {
    if (src.IsEmpty()) {
        dst.Allocate(0, 0, mapFormat);
        return {};
    }
    TIEBitmap work;
    BitmapAddSpiegelRand(src, work, kRand);
    const int Wb = work.Width(), Hb = work.Height();
    TIEBitmap map(Wb, Hb, mapFormat);
    Statistik st;
    const TIEPixelFormat f = work.PixelFormat();
    DispatchIntFormat(f, [&](auto tag) { mass(tag, work, map, st); });
    nachher(work, map);
    BitmapRemoveRandS(map, kRand);
    dst = std::move(map);
    const int kanaele = (f == ie48RGB || f == ie24RGB) ? 3 : 1;
    return st.Ergebnis(static_cast<double>(Wb) * Hb * kanaele);
}

template <class Mass>
TMittelMinMax StreuRahmen(const TIEBitmap& src, TIEBitmap& dst, TIEPixelFormat mapFormat,
                          Mass&& mass) {
    return StreuRahmen(src, dst, mapFormat, std::forward<Mass>(mass),
                       [](const TIEBitmap&, TIEBitmap&) {});
}

// The in-place twin of a scatter contrast: the map replaces the image.
template <class Fn>
TMittelMinMax StreuS(TIEBitmap& bild, Fn&& fn) {
    TIEBitmap temp;
    const TMittelMinMax r = fn(static_cast<const TIEBitmap&>(bild), temp);
    bild = std::move(temp);
    return r;
}

}  // namespace mess
