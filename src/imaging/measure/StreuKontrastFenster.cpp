/*
 * Computes scatter-contrast measures 4 and 5 on 8-bit data. Auf8Bit first reduces 16-bit sources.
 * StreuRahmen then calls the generic lambda with a format tag, the bordered work copy, the ie16g
 * map and the statistics record. The kAchtBit test compiles the measuring code only for the
 * ie24RGB and ie8g tags, so other tags leave the map as StreuRahmen prepared it. Measure 4 runs
 * its own window loop in Fenster4, while measure 5 uses Fenster33 on the 3 x 3 neighbourhood. The
 * S variants hand a source-to-destination lambda to StreuS.
 */
#include "imaging/measure/StreuKontrastFenster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/measure/StreuBasis.h"

using namespace mess;

namespace {

// The source taken to 8 bits per sample (16-bit formats only).
TIEBitmap Auf8Bit(const TIEBitmap& src) {
    TIEBitmap kopie;
    kopie.Assign(src);
    // Only the two 16-bit formats change; any other format comes back as an unchanged copy and
    // reaches StreuRahmen as it is.
    if (src.PixelFormat() == ie48RGB) kopie.SetPixelFormat(ie24RGB);
    if (src.PixelFormat() == ie16g) kopie.SetPixelFormat(ie8g);
    return kopie;
}

// True for the two formats the measures handle; used with if constexpr so the sample loops are
// never instantiated for other tags.
template <class Tag>
constexpr bool kAchtBit = Tag::format == ie24RGB || Tag::format == ie8g;

// Mean absolute deviation over a (2h + 1) x (2h + 1) window around each pixel. a divides the
// channel sums, n divides the deviation and w is subtracted as a threshold. Each row keeps
// pointers to the 2h + 1 source rows of its windows. Each pixel walks its window twice, once for
// the means and once for the deviation.
template <class Tag>
void Fenster4(const TIEBitmap& work, TIEBitmap& map, Statistik& st, int h, int64_t a, int64_t n,
              int64_t w) {
    using S = typename Tag::Sample;
    constexpr int C = Tag::Traits::channels;
    // Colour deviations are summed over three channels, so 85 = 255 / 3 brings both layouts to the
    // same 16-bit scale.
    constexpr int64_t faktor = C == 3 ? 85 : 255;
    const int Wb = work.Width(), Hb = work.Height();
    // Without room for one full window the map is left unwritten.
    if (Hb - 2 * h <= 0 || Wb - 2 * h <= 0) return;
    const int seite = 2 * h + 1;
    std::vector<const S*> zeilen(static_cast<size_t>(seite));
    // Rows and columns start and stop h from the edge, so every window lies inside the bordered
    // copy.
    for (int y = h; y <= Hb - h - 1; ++y) {
        for (int k = 0; k < seite; ++k) zeilen[static_cast<size_t>(k)] = work.Row<S>(y - h + k);
        uint16_t* d = map.Row<uint16_t>(y);
        for (int x = h; x <= Wb - h - 1; ++x) {
            // von and bis are sample offsets of the columns x - h .. x + h in the interleaved row;
            // x = 5, h = 1 and C = 3 give samples 12 .. 20.
            const int von = (x - h) * C, bis = (x + h + 1) * C;
            int64_t summe[C] = {};
            for (const S* z : zeilen)
                for (int i = von; i < bis; i += C)
                    for (int c = 0; c < C; ++c) summe[c] += z[i + c];
            int m[C];
            int64_t s = 0;
            // Each channel mean is truncated, and a need not equal the window area: size 4 divides
            // the 25 samples of a 5 x 5 window by 16. s adds the means of all channels.
            for (int c = 0; c < C; ++c) s += m[c] = static_cast<int>(summe[c] / a);
            int64_t abweichung = 0;
            if (s > 34) {
                for (const S* z : zeilen)
                    for (int i = von; i < bis; i += C)
                        for (int c = 0; c < C; ++c) abweichung += std::abs(m[c] - z[i + c]);
            } else {
                // Dark windows (s <= 34) get a gain: s = 10 gives g = 27 / 9 + 1 = 4, s = 0 about
                // 5.1 and s = 34 about 1.33, so small differences in dark windows count more.
                const float g = static_cast<float>((37.0 - static_cast<double>(s)) / 9.0 + 1.0);
                int mg[C];
                // The mean and each sample are scaled by g and truncated separately before their
                // difference is taken.
                for (int c = 0; c < C; ++c) mg[c] = static_cast<int>(static_cast<float>(m[c]) * g);
                for (const S* z : zeilen)
                    for (int i = von; i < bis; i += C)
                        for (int c = 0; c < C; ++c)
                            abweichung += std::abs(
                                mg[c] - static_cast<int>(static_cast<float>(z[i + c]) * g));
            }
            // Example for ie8g with a 3 x 3 window, deviation 20, teiler 1 and w 0: N = 255 x 20 =
            // 5100.
            const int64_t N = faktor * abweichung / n;
            // Values at or below the threshold become 0; above it only the excess is written,
            // limited to 65535.
            const int v = N > w ? Begrenze(N - w, 65535) : 0;
            d[x] = static_cast<uint16_t>(v);
            st.Nimm(v);
        }
        BildFilterProgress(y, Hb - h);
    }
}

}  // namespace

// Sizes up to 3, including zero and negative values, fall back to the 3 x 3 window with a = 9.
// Size 5 gives h = 2 and a = 25. Size 6 gives h = 3, a 7 x 7 window, and a = 36.
TMittelMinMax BitmapStreuKontrast4(const TIEBitmap& source, TIEBitmap& destination, int size, int n,
                                   float t) {
    const int h = size > 3 ? size >> 1 : 1;
    const int64_t a = size > 3 ? int64_t{size} * size : 9;
    const int64_t teiler = Divisor(n);
    const int64_t w = Schwelle(t, 65535);
    // The 8-bit copy is measured into an ie16g map; h, a, teiler and w are captured by reference
    // from this call.
    return StreuRahmen(Auf8Bit(source), destination, ie16g,
                       [&](auto tag, const TIEBitmap& work, TIEBitmap& map, Statistik& st) {
                           if constexpr (kAchtBit<decltype(tag)>)
                               Fenster4<decltype(tag)>(work, map, st, h, a, teiler, w);
                       });
}

// n = 1 and t = 0 mean no division and no threshold.
TMittelMinMax BitmapStreuKontrast4(const TIEBitmap& source, TIEBitmap& destination, int size) {
    return BitmapStreuKontrast4(source, destination, size, 1, 0.0f);
}

// Measure 5: per pixel, the square root of the summed squared deviations from the truncated
// channel means of the 3 x 3 neighbourhood.
TMittelMinMax BitmapStreuKontrast5(const TIEBitmap& source, TIEBitmap& destination) {
    return StreuRahmen(Auf8Bit(source), destination, ie16g,
                       [&](auto tag, const TIEBitmap& work, TIEBitmap& map, Statistik& st) {
                           using Tag = decltype(tag);
                           if constexpr (kAchtBit<Tag>) {
                               using S = typename Tag::Sample;
                               constexpr int C = Tag::Traits::channels;
                               // Rows and columns 1 .. bordered size - 2 have all eight
                               // neighbours; the last argument is the progress divisor.
                               Fenster33<S, C>(
                                   work, 1, work.Height() - 2, 1, work.Width() - 2,
                                   work.Height() - 1, [&](const Umgebung33<S, C>& u, int x, int y) {
                                       float Q = 0.0f;
                                       Fuer<C>([&](auto c) {
                                           int summe = 0;
                                           Fuer<9>([&](auto k) { summe += u.p[k][c]; });
                                           // Example for one grey channel with eight zeros and one
                                           // 9: summe 9, m 1, Q = 8 x 1 + 8 x 8 = 72, written
                                           // floor(sqrt(72)) = 8.
                                           const int m = summe / 9;
                                           Fuer<9>([&](auto k) {
                                               const double d = m - u.p[k][c];
                                               Q += static_cast<float>(d * d);
                                           });
                                       });
                                       const int v = static_cast<int>(
                                           std::floor(std::sqrt(static_cast<double>(Q))));
                                       map.Row<uint16_t>(y)[x] = static_cast<uint16_t>(v);
                                       st.Nimm(v);
                                   });
                           }
                       });
}

// t is limited to 1 before the measure runs; StreuS supplies source and destination for the image.
TMittelMinMax BitmapStreuKontrast4S(TIEBitmap& image, int size, int n, float t) {
    t = std::min(t, 1.0f);
    return StreuS(image, [=](const TIEBitmap& s, TIEBitmap& d) {
        return BitmapStreuKontrast4(s, d, size, n, t);
    });
}

TMittelMinMax BitmapStreuKontrast4S(TIEBitmap& image, int size) {
    return BitmapStreuKontrast4S(image, size, 1, 0.0f);
}

TMittelMinMax BitmapStreuKontrast5S(TIEBitmap& image) {
    return StreuS(image,
                  [](const TIEBitmap& s, TIEBitmap& d) { return BitmapStreuKontrast5(s, d); });
}
