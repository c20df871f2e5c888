/*
 * Builds scatter-contrast maps: for each pixel of a mirror-bordered work copy, it sums how far the
 * pixel differs from its neighbours and turns that sum into a 16-bit value, or an 8-bit one for
 * the _8g pair. StreuRahmen supplies the frame and dispatches on the sample format, and each
 * measure reads its tag's scale from SkalaVon. Variants 2A to 2D share one path, where RegelFuer
 * builds a Regel from the scale, n and t; B and D then spread each value over its 3 x 3
 * neighbourhood. The functions ending in S run the matching measure and replace the image with its
 * map.
 */
#include "imaging/measure/StreuKontrast.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/measure/StreuBasis.h"

using namespace mess;

namespace {

// V from the neighbour sum S: the q rule of 2A / 2B (V = nach q when q > 0) or the X rule of
// 2C / 2D (V = X - abzug when X > abzug).
struct Regel {
    bool qRegel = true;
    int64_t vor = 1, abzug = 0, nach = 1, teiler = 1;
    int operator()(int S) const {
        // Example with the ie8g scale, variant A, n = 1, t = 0.1: abzug is trunc(0.1 x 255) = 25,
        // vor is 255 and nach is 3. S = 30 gives q = 1275 and V = 3825, while S = 20 gives a
        // negative q and V = 0.
        const int64_t q = vor * (S - (qRegel ? abzug : 0)) / teiler;
        if (qRegel) return q <= 0 ? 0 : Begrenze(nach * std::min<int64_t>(q, 65536), 65535);
        // The X rule leaves the threshold out of q and subtracts it afterwards. With the same ie8g
        // scale, variant C gives X = 255 x 30 = 7650 and V = 7625.
        return q > abzug ? Begrenze(q - abzug, 65535) : 0;
    }
};

enum class Variante { A, B, C, D };

template <class Tag>
Regel RegelFuer(Variante v, int n, float t) {
    constexpr StreuSkala s = SkalaVon<Tag::format>();
    Regel r;
    r.teiler = Divisor(n);
    if (v == Variante::A || v == Variante::B) {
        r.vor = s.vorA;
        r.abzug = (v == Variante::A ? s.schwelleA : s.schwelleB) * Schwelle(t, s.voll);
        r.nach = s.nachA;
    } else {
        r.qRegel = false;
        r.vor = s.faktorC;
        r.abzug = Schwelle(t, s.voll);
    }
    return r;
}

// fn(S, x, y) for every computed pixel of the work copy.
template <class Tag, class Fn>
void JedeSumme(const TIEBitmap& work, int hoehe, Fn&& fn) {
    using S = typename Tag::Sample;
    constexpr int C = Tag::Traits::channels;
    // Rows and columns 1 .. size - 2 keep every neighbour inside the bordered copy. The outermost
    // ring of the map keeps the value StreuRahmen gave it.
    Fenster33<S, C>(work, 1, work.Height() - 2, 1, work.Width() - 2, hoehe,
                    [&](const Umgebung33<S, C>& u, int x, int y) { fn(NachbarSumme(u), x, y); });
}

// Every sample becomes the largest of its 3 x 3 neighbourhood (clipped at the edges): the
// values of the computed pixels spread over their neighbourhoods, 0 where none reaches.
void Maximum33(TIEBitmap& map) {
    const int W = map.Width(), H = map.Height();
    // Three row buffers hold the 3-wide horizontal maxima of the previous, current and next rows.
    // Each row is max-filtered horizontally once, and the vertical maximum then takes three buffer
    // reads.
    std::vector<uint16_t> oben(static_cast<size_t>(W)), mitte(oben), unten(oben);
    auto horizontal = [&](int y, std::vector<uint16_t>& out) {
        const uint16_t* s = map.Row<uint16_t>(y);
        for (int x = 0; x < W; ++x)
            out[static_cast<size_t>(x)] =
                std::max({s[std::max(x - 1, 0)], s[x], s[std::min(x + 1, W - 1)]});
    };
    horizontal(0, mitte);
    if (H > 1) horizontal(1, unten);
    for (int y = 0; y < H; ++y) {
        // At the first and last rows, the missing neighbour row is replaced by the current one,
        // which clips the window at the edges. With H = 1, unten is never filled and mitte serves
        // on both sides.
        const std::vector<uint16_t>& vor = y > 0 ? oben : mitte;
        const std::vector<uint16_t>& nach = y + 1 < H ? unten : mitte;
        uint16_t* d = map.Row<uint16_t>(y);
        for (int x = 0; x < W; ++x) {
            const size_t i = static_cast<size_t>(x);
            d[x] = std::max({vor[i], mitte[i], nach[i]});
        }
        // Swapping in this order gives oben the current row and mitte the next one. unten is left
        // holding a stale row and is refilled with row y + 2 when that row exists.
        std::swap(oben, mitte);
        std::swap(mitte, unten);
        if (y + 2 < H) horizontal(y + 2, unten);
    }
}

TMittelMinMax Variante2(const TIEBitmap& src, TIEBitmap& dst, Variante v, int n, float t) {
    const int hoehe = src.Height();
    const bool ausbreiten = v == Variante::B || v == Variante::D;
    return StreuRahmen(src, dst, ie16g,
                       [&](auto tag, const TIEBitmap& work, TIEBitmap& map, Statistik& st) {
                           const Regel regel = RegelFuer<decltype(tag)>(v, n, t);
                           JedeSumme<decltype(tag)>(work, hoehe, [&](int S, int x, int y) {
                               const int wert = regel(S);
                               st.Nimm(wert);
                               map.Row<uint16_t>(y)[x] = static_cast<uint16_t>(wert);
                           });
                           // The spread runs after every value has been recorded, so the record's
                           // Min, Max and Mittel describe the unspread values. It also runs on the
                           // bordered map, before the border is removed.
                           if (ausbreiten) Maximum33(map);
                       });
}

// One pass of BitmapStreuKontrast1 over a triple a - b - c of samples (b the centre).
inline int Tripel(int a, int b, int c) {
    // For any three values this equals twice their range: 10, 20, 40 gives 10 + 20 + 30 = 60 = 2 x
    // 30.
    return std::abs(b - a) + std::abs(b - c) + std::abs(a - c);
}

}  // namespace

TMittelMinMax BitmapStreuKontrast1(const TIEBitmap& source, TIEBitmap& destination) {
    const int hoehe = source.Height();
    return StreuRahmen(source, destination, ie16g,
                       [&](auto tag, const TIEBitmap& work, TIEBitmap& map, Statistik& st) {
                           using S = typename decltype(tag)::Sample;
                           constexpr int C = decltype(tag)::Traits::channels;
                           const int Wb = work.Width(), Hb = work.Height();
                           // The vertical pass covers rows 1 .. Hb - 2 over all columns and only
                           // stores its values. The horizontal pass below adds to those values, so
                           // it must run second, and only it records statistics, over columns 1 ..
                           // Wb - 2 of every row.
                           for (int y = 1; y <= Hb - 2; ++y) {
                               const S* o = work.Row<S>(y - 1);
                               const S* m = work.Row<S>(y);
                               const S* u = work.Row<S>(y + 1);
                               uint16_t* d = map.Row<uint16_t>(y);
                               for (int x = 0; x < Wb; ++x) {
                                   int s = 0;
                                   for (int c = 0; c < C; ++c) {
                                       const int i = x * C + c;
                                       s += Tripel(o[i], m[i], u[i]);
                                   }
                                   // Each triple sum is scaled by 85 and capped at 65535 before it
                                   // is stored. For example, the 8-bit triple 0, 3, 0 gives s = 6
                                   // and stores 510.
                                   d[x] = static_cast<uint16_t>(std::min(85 * s, 65535));
                               }
                               BildFilterProgress(y, hoehe);
                           }
                           for (int y = 0; y < Hb; ++y) {
                               const S* m = work.Row<S>(y);
                               uint16_t* d = map.Row<uint16_t>(y);
                               for (int x = 1; x <= Wb - 2; ++x) {
                                   int s = 0;
                                   for (int c = 0; c < C; ++c) {
                                       const int i = x * C + c;
                                       s += Tripel(m[i - C], m[i], m[i + C]);
                                   }
                                   const int v = std::min(d[x] + std::min(85 * s, 65535), 65535);
                                   d[x] = static_cast<uint16_t>(v);
                                   st.Nimm(v);
                               }
                               BildFilterProgress(y, hoehe);
                           }
                       });
}

TMittelMinMax BitmapStreuKontrast2(const TIEBitmap& source, TIEBitmap& destination) {
    const int hoehe = source.Height();
    return StreuRahmen(source, destination, ie16g,
                       [&](auto tag, const TIEBitmap& work, TIEBitmap& map, Statistik& st) {
                           constexpr StreuSkala s = SkalaVon<decltype(tag)::format>();
                           JedeSumme<decltype(tag)>(work, hoehe, [&](int S, int x, int y) {
                               const int v = Begrenze(int64_t{S} * s.faktor2 / s.teiler2, 65535);
                               map.Row<uint16_t>(y)[x] = static_cast<uint16_t>(v);
                               st.Nimm(v);
                           });
                       });
}

TMittelMinMax BitmapStreuKontrast2A(const TIEBitmap& source, TIEBitmap& destination, int n,
                                    float t) {
    return Variante2(source, destination, Variante::A, n, t);
}

TMittelMinMax BitmapStreuKontrast2B(const TIEBitmap& source, TIEBitmap& destination, int n,
                                    float t) {
    return Variante2(source, destination, Variante::B, n, t);
}

TMittelMinMax BitmapStreuKontrast2C(const TIEBitmap& source, TIEBitmap& destination, int n,
                                    float t) {
    return Variante2(source, destination, Variante::C, n, t);
}

TMittelMinMax BitmapStreuKontrast2D(const TIEBitmap& source, TIEBitmap& destination, int n,
                                    float t) {
    return Variante2(source, destination, Variante::D, n, t);
}

TMittelMinMax BitmapStreuKontrast2_8g(const TIEBitmap& source, TIEBitmap& destination, int n,
                                      float t) {
    const int hoehe = source.Height();
    const int64_t teiler = Divisor(n);
    // The threshold uses 255 as its scale whatever the source format, and it counts three times: t
    // = 0.1 gives g = 75.
    const int64_t g = 3 * Schwelle(t, 255);
    return StreuRahmen(source, destination, ie8g,
                       [&](auto tag, const TIEBitmap& work, TIEBitmap& map, Statistik& st) {
                           constexpr StreuSkala s = SkalaVon<decltype(tag)::format>();
                           JedeSumme<decltype(tag)>(work, hoehe, [&](int S, int x, int y) {
                               const int64_t V = (S / s.teiler8g) / teiler;
                               // Example with an ie8g source and n = 1: S = 100 gives V = 100 and
                               // the value 25, and any V up to 75 gives 0.
                               const int v = V > g ? Begrenze(V - g, 255) : 0;
                               map.Row<uint8_t>(y)[x] = static_cast<uint8_t>(v);
                               st.Nimm(v);
                           });
                       });
}

TMittelMinMax BitmapStreuKontrast1S(TIEBitmap& image) {
    return StreuS(image,
                  [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast1(s, d); });
}

TMittelMinMax BitmapStreuKontrast2S(TIEBitmap& image) {
    return StreuS(image,
                  [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast2(s, d); });
}

TMittelMinMax BitmapStreuKontrast2AS(TIEBitmap& image, int n, float t) {
    t = std::min(t, 1.0f);
    return StreuS(
        image, [=](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast2A(s, d, n, t); });
}

TMittelMinMax BitmapStreuKontrast2BS(TIEBitmap& image, int n, float t) {
    t = std::min(t, 1.0f);
    return StreuS(
        image, [=](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast2B(s, d, n, t); });
}

TMittelMinMax BitmapStreuKontrast2CS(TIEBitmap& image, int n, float t) {
    t = std::min(t, 1.0f);
    return StreuS(
        image, [=](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast2C(s, d, n, t); });
}

TMittelMinMax BitmapStreuKontrast2DS(TIEBitmap& image, int n, float t) {
    t = std::min(t, 1.0f);
    return StreuS(
        image, [=](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast2D(s, d, n, t); });
}

TMittelMinMax BitmapStreuKontrast2S_8g(TIEBitmap& image, int n, float t) {
    t = std::min(t, 1.0f);
    return StreuS(image, [=](const TIEBitmap& s, TIEBitmap& d) {
        return BitmapStreuKontrast2_8g(s, d, n, t);
    });
}
