/*
 * Clears isolated pixels by comparing each inner pixel's channel sum with the sum of its eight
 * neighbours. IsoPix copies the source and, for each format DispatchWorkFormat handles, writes
 * zeros into the copy while reading only the source. A pixel that has already been cleared
 * therefore does not change its neighbours' outcome.
 */
#include "imaging/filter/PixelEntfernen.h"

#include <cstdint>
#include <type_traits>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterPass.h"

namespace {

void IsoPix(const TIEBitmap& src, TIEBitmap& dst, bool zweite) {
    // The copy keeps the border rows and columns and every pixel that is not cleared.
    dst.Assign(src);
    const int W = src.Width(), H = src.Height();
    if (H < 3) return;
    DispatchWorkFormat(src.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        using S = std::conditional_t<std::is_same_v<T, float>, float, int64_t>;
        auto wert = [](const T* row, int x) {
            S v = 0;
            for (int c = 0; c < C; ++c) v += static_cast<S>(row[x * C + c]);
            return v;
        };
        for (int y = 1; y <= H - 2; ++y) {
            const T* o = src.Row<T>(y - 1);
            const T* m = src.Row<T>(y);
            const T* u = src.Row<T>(y + 1);
            T* out = dst.Row<T>(y);
            for (int x = 1; x <= W - 2; ++x) {
                const S c = wert(m, x);
                const S n = wert(o, x - 1) + wert(o, x) + wert(o, x + 1) + wert(m, x - 1) +
                            wert(m, x + 1) + wert(u, x - 1) + wert(u, x) + wert(u, x + 1);
                // Example for zweite: a value of 300 with a neighbour sum of 500 is below 600, so
                // the pixel is cleared.
                const bool weg = zweite ? (c != 0 && n < 2 * c) : (c != 0 && n == 0);
                if (weg)
                    for (int ch = 0; ch < C; ++ch) out[x * C + ch] = T(0);
            }
            BildFilterProgress(y, H);
        }
    });
}

}  // namespace

void BitmapRemoveIsoPix1(const TIEBitmap& source, TIEBitmap& destination) {
    filter_detail::OhneAlias(source, destination,
                             [](const TIEBitmap& s, TIEBitmap& d) { IsoPix(s, d, false); });
}

void BitmapRemoveIsoPix2(const TIEBitmap& source, TIEBitmap& destination) {
    filter_detail::OhneAlias(source, destination,
                             [](const TIEBitmap& s, TIEBitmap& d) { IsoPix(s, d, true); });
}

void BitmapRemoveIsoPix1S(TIEBitmap& image) { BitmapRemoveIsoPix1(image, image); }
void BitmapRemoveIsoPix2S(TIEBitmap& image) { BitmapRemoveIsoPix2(image, image); }
