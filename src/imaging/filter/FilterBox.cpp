#include "imaging/filter/FilterBox.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterPass.h"
#include "imaging/filter/FilterSeparabel.h"

using namespace filter_detail;

namespace {

// Two-dimensional box of the integer formats in one sweep: the horizontal means of the rows
// in the window are kept in a ring of n + 1 rows and the vertical sums are carried along as
// running column sums. Integer sums are exact, so this equals the two separate passes.
template <class T, int C>
void BoxInt(const TIEBitmap& src, TIEBitmap& dst, const Bereich& b, int n) {
    KopiereAussen<T>(src, dst, b, C);
    const int W = src.Width(), H = src.Height(), half = n / 2;
    const int from = b.x0 * C, to = b.x1 * C;
    if (to > from) {
        const int slots = n + 1;
        std::vector<T> ring(static_cast<size_t>(slots) * W * C);
        std::vector<uint32_t> spalten(static_cast<size_t>(W) * C, 0);
        auto slot = [&](int p) {
            return ring.data() + static_cast<size_t>(((p % slots) + slots) % slots) * W * C;
        };
        // Row r after the horizontal pass: filtered inside the region, the source elsewhere.
        auto horizontal = [&](int r, T* out) {
            const T* s = src.Row<T>(r);
            std::copy(s, s + W * C, out);
            if (r < b.y0 || r >= b.y1) return;
            for (int c = 0; c < C; ++c) {
                uint32_t sum = 0;
                for (int k = 0; k < n; ++k) sum += s[Spiegel(b.x0 + k - half, W) * C + c];
                for (int x = b.x0; x < b.x1; ++x) {
                    out[x * C + c] = static_cast<T>(sum / static_cast<uint32_t>(n));
                    sum += s[Spiegel(x + n - half, W) * C + c];
                    sum -= s[Spiegel(x - half, W) * C + c];
                }
            }
        };
        for (int p = b.y0 - half; p < b.y0 - half + n; ++p) {
            T* z = slot(p);
            horizontal(Spiegel(p, H), z);
            for (int i = from; i < to; ++i) spalten[static_cast<size_t>(i)] += z[i];
        }
        for (int y = b.y0; y < b.y1; ++y) {
            T* out = dst.Row<T>(y);
            for (int i = from; i < to; ++i)
                out[i] = static_cast<T>(spalten[static_cast<size_t>(i)] / static_cast<uint32_t>(n));
            if (y + 1 < b.y1) {
                const T* weg = slot(y - half);
                T* neu = slot(y + n - half);
                horizontal(Spiegel(y + n - half, H), neu);
                for (int i = from; i < to; ++i)
                    spalten[static_cast<size_t>(i)] += static_cast<uint32_t>(neu[i]) - weg[i];
            }
        }
    }
    ZweiDurchgaengeMelden(b);
}

}  // namespace

// The box mean is the integer correlation with n ones: integer formats divide the 32-bit
// sum by n, ie32f divides the float sum (added in window order) by float(n).
void BitmapFilterMittelwertX(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0,
                             int x1, int y1, int n) {
    BitmapFilterXLinInt(source, destination, x0, y0, x1, y1, std::vector<int>(n > 0 ? n : 0, 1));
}

void BitmapFilterMittelwertX(const TIEBitmap& source, TIEBitmap& destination, int n) {
    BitmapFilterMittelwertX(source, destination, 0, 0, 0, 0, n);
}

void BitmapFilterMittelwertY(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0,
                             int x1, int y1, int n) {
    BitmapFilterYLinInt(source, destination, x0, y0, x1, y1, std::vector<int>(n > 0 ? n : 0, 1));
}

void BitmapFilterMittelwertY(const TIEBitmap& source, TIEBitmap& destination, int n) {
    BitmapFilterMittelwertY(source, destination, 0, 0, 0, 0, n);
}

void BitmapFilterMittelwert(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                            int y1, int n) {
    if (n < 3) {
        if (&source != &destination) destination.Assign(source);
        return;
    }
    const Bereich b = KlemmeBereich(source.Width(), source.Height(), x0, y0, x1, y1, n, n / 2);
    if (!b.leer && source.PixelFormat() != ie32f && &source != &destination &&
        DispatchIntFormat(source.PixelFormat(), [&](auto tag) {
            BoxInt<typename decltype(tag)::Sample, decltype(tag)::Traits::channels>(
                source, destination, b, n);
        }))
        return;
    TIEBitmap temp;
    BitmapFilterMittelwertX(source, temp, x0, y0, x1, y1, n);
    BitmapFilterMittelwertY(temp, destination, x0, y0, x1, y1, n);
}

void BitmapFilterMittelwert(const TIEBitmap& source, TIEBitmap& destination, int n) {
    BitmapFilterMittelwert(source, destination, 0, 0, 0, 0, n);
}

void BitmapFilterMittelwertS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n) {
    if (n < 3) return;
    TIEBitmap temp;
    BitmapFilterMittelwert(image, temp, x0, y0, x1, y1, n);
    image = std::move(temp);
}

void BitmapFilterMittelwertS(TIEBitmap& image, int n) {
    BitmapFilterMittelwertS(image, 0, 0, 0, 0, n);
}
