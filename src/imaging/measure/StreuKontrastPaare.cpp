/*
 * Computes scatter-contrast measures 3, 6 and 7 from weighted absolute differences of pairs in
 * each 3 x 3 neighbourhood. kPaare lists 21 pairs with one weight per measure family and layout.
 * JedePaarSumme unrolls that list at compile time inside Fenster33 and hands each pixel's sum to a
 * callback. Measure 3 scales the sum per format. Measures 6 and 7 share Kontrast67, which caps the
 * sum and then, through StreuRahmen's second callback, adds the largest Sobel response of the
 * bordered copy.
 */
#include "imaging/measure/StreuKontrastPaare.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "imaging/filter/FilterKerne.h"
#include "imaging/filter/FilterMedianSobel.h"
#include "imaging/measure/StreuBasis.h"
#include "imaging/twoimage/BildZweiLogik.h"
#include "imaging/twoimage/BildZweiSummen.h"

using namespace mess;

namespace {

// a and b index the nine samples of Umgebung33. The four weights belong to measure 3 (drei) and to
// measures 6 and 7 (sechs), each for colour and grey.
struct PaarGewicht {
    int a, b;
    int dreiFarbe, dreiGrau, sechsFarbe, sechsGrau;
};

// A weight of 0 removes a pair for that case; for example, grey in measure 3 drops the diagonal
// pairs through the centre.
constexpr PaarGewicht kPaare[] = {
    {L, M, 2, 2, 3, 3},   {M, R, 2, 2, 3, 3},  {L, R, 2, 2, 2, 2},   {U, M, 1, 1, 2, 2},
    {M, D, 1, 1, 2, 2},   {U, D, 1, 1, 1, 1},  {UL, M, 1, 0, 2, 1},  {M, DR, 1, 0, 2, 1},
    {UL, DR, 1, 0, 1, 0}, {UR, M, 1, 0, 2, 1}, {M, DL, 1, 0, 2, 1},  {UR, DL, 1, 0, 1, 0},
    {UL, U, 1, 1, 1, 1},  {U, UR, 1, 1, 1, 1}, {UL, UR, 1, 1, 1, 1}, {UL, L, 1, 1, 1, 1},
    {L, DL, 1, 1, 1, 1},  {UL, D, 1, 1, 1, 1}, {UR, R, 1, 1, 1, 1},  {R, DR, 1, 1, 1, 1},
    {UR, D, 1, 1, 1, 1},
};

// Picks the weight at compile time from the measure family and the channel count.
template <bool sechs, bool farbe>
constexpr int Gewicht(const PaarGewicht& p) {
    return sechs ? (farbe ? p.sechsFarbe : p.sechsGrau) : (farbe ? p.dreiFarbe : p.dreiGrau);
}

// fn(P, x, y) for every computed pixel of the work copy: the list of measure 3 (or of 6 and
// 7) unrolled, pairs of weight 0 left out.
template <class Tag, bool sechs, class Fn>
void JedePaarSumme(const TIEBitmap& work, int hoehe, Fn&& fn) {
    using S = typename Tag::Sample;
    constexpr int C = Tag::Traits::channels;
    constexpr int anzahl = static_cast<int>(sizeof kPaare / sizeof kPaare[0]);
    // Only pixels with all eight neighbours are visited; hoehe, the source height, is passed on as
    // the progress divisor.
    Fenster33<S, C>(work, 1, work.Height() - 2, 1, work.Width() - 2, hoehe,
                    [&](const Umgebung33<S, C>& u, int x, int y) {
                        int P = 0;
                        Fuer<C>([&](auto c) {
                            Fuer<anzahl>([&](auto i) {
                                // Fuer passes compile-time indices, so p and w are constants and
                                // zero-weight pairs produce no code.
                                constexpr PaarGewicht p = kPaare[i];
                                constexpr int w = Gewicht<sechs, C == 3>(p);
                                if constexpr (w > 0)
                                    P += w * std::abs(static_cast<int>(u.p[p.a][c]) -
                                                      static_cast<int>(u.p[p.b][c]));
                            });
                        });
                        fn(P, x, y);
                    });
}

// The larger of the four Sobel responses, as ie16g.
TIEBitmap KantenBild(const TIEBitmap& work) {
    // The first Sobel response lands in kanten directly. Each later one goes to antwort and
    // BitmapsMax merges it into kanten, so after four directions kanten holds the per-pixel
    // maximum.
    TIEBitmap kanten, antwort;
    TKernelInt kern;
    for (int o = 0; o < 4; ++o) {
        getSobel(o, kern);
        BitmapFilterLinInt33(work, o == 0 ? kanten : antwort, kern);
        if (o > 0) BitmapsMax(antwort, kanten);
    }
    // Converted to ie16g so it matches the map it is added to.
    kanten.SetPixelFormat(ie16g);
    return kanten;
}

// Shared body of measures 6 and 7. The second callback runs on the finished map and adds the edge
// image of the bordered copy, so a format that is not measured ends up with the edge image alone.
TMittelMinMax Kontrast67(const TIEBitmap& src, TIEBitmap& dst) {
    const int hoehe = src.Height();
    return StreuRahmen(
        src, dst, ie16g,
        [&](auto tag, const TIEBitmap& work, TIEBitmap& map, Statistik& st) {
            JedePaarSumme<decltype(tag), true>(work, hoehe, [&](int P, int x, int y) {
                // Unlike measure 3 there is no per-format scaling here; the sum is only capped.
                const int v = std::min(P, 65535);
                map.Row<uint16_t>(y)[x] = static_cast<uint16_t>(v);
                st.Nimm(v);
            });
        },
        [](const TIEBitmap& work, TIEBitmap& map) { BitmapsAdd(KantenBild(work), map); });
}

}  // namespace

TMittelMinMax BitmapStreuKontrast3(const TIEBitmap& source, TIEBitmap& destination) {
    const int hoehe = source.Height();
    return StreuRahmen(
        source, destination, ie16g,
        [&](auto tag, const TIEBitmap& work, TIEBitmap& map, Statistik& st) {
            // faktor3 and teiler3 give the per-format scale. ie8g multiplies by 255, so P = 100
            // becomes 25500 and P = 300 is capped at 65535.
            constexpr StreuSkala s = SkalaVon<decltype(tag)::format>();
            JedePaarSumme<decltype(tag), false>(work, hoehe, [&](int P, int x, int y) {
                const int v = Begrenze(int64_t{P} * s.faktor3 / s.teiler3, 65535);
                map.Row<uint16_t>(y)[x] = static_cast<uint16_t>(v);
                st.Nimm(v);
            });
        });
}

// Measures 6 and 7 compute the same map.
TMittelMinMax BitmapStreuKontrast6(const TIEBitmap& source, TIEBitmap& destination) {
    return Kontrast67(source, destination);
}

TMittelMinMax BitmapStreuKontrast7(const TIEBitmap& source, TIEBitmap& destination) {
    return Kontrast67(source, destination);
}

// The in-place forms hand the out-of-place measure to StreuS.
TMittelMinMax BitmapStreuKontrast3S(TIEBitmap& image) {
    return StreuS(image,
                  [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast3(s, d); });
}

TMittelMinMax BitmapStreuKontrast6S(TIEBitmap& image) {
    return StreuS(image,
                  [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast6(s, d); });
}

TMittelMinMax BitmapStreuKontrast7S(TIEBitmap& image) {
    return StreuS(image,
                  [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast7(s, d); });
}
