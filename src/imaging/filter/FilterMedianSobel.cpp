/*
 * Implements the 3 x 3 and N x N integer correlations, the n x n median and the Sobel edge filters
 * on TIEBitmap. Public calls pass through OhneAlias, so in-place use runs on a temporary that then
 * replaces the image. Flaeche and Median read neighbours through mirrored indices, using a column
 * table built once and row pointers chosen per output row, instead of building a bordered copy.
 * Flaeche first copies the unfiltered part of the source with KopiereAussen and then rewrites only
 * the clamped region, while Median rewrites every pixel. The Sobel calls instead add a real mirror
 * border, filter that canvas whole with the 3 x 3 correlation and cut the border away.
 */
#include "imaging/filter/FilterMedianSobel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterKerne.h"
#include "imaging/filter/FilterPass.h"
#include "imaging/point/BildRaender.h"

using namespace filter_detail;

namespace {

using Kern = std::vector<std::vector<int>>;

// Mirrored indices of -half .. n - 1 + half (entry i + half for index i).
std::vector<int> SpiegelTabelle(int n, int half) {
    // Example: n = 5, half = 1 covers indices -1 .. 5 and gives 1, 0, 1, 2, 3, 4, 3, so a lookup
    // never needs a bounds test.
    std::vector<int> t(static_cast<size_t>(n + 2 * half));
    for (int i = -half; i < n + half; ++i) t[static_cast<size_t>(i + half)] = Spiegel(i, n);
    return t;
}

// N x N correlation over the region; `drei` selects the 3 x 3 member's ie32f rule.
void Flaeche(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
             const Kern& K, int N, int rand, bool drei) {
    // Summed in 64 bits, then only the low 32 bits are kept. A zero sum gives the divisor 1, so
    // the result is the raw weighted sum.
    int64_t sum = 0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) sum += K[static_cast<size_t>(i)][static_cast<size_t>(j)];
    const int S = static_cast<int32_t>(static_cast<uint32_t>(sum));
    const int D = S == 0 ? 1 : S;
    const int W = source.Width(), H = source.Height(), half = N / 2;
    // The 3 x 3 member uses a border of 4, the N x N member a border of N. The last argument only
    // shifts the canvas rows walked for progress, not the filtered pixels.
    const Bereich b = KlemmeBereich(W, H, x0, y0, x1, y1, rand, drei ? 1 : half);
    // done is false for an empty region or a format DispatchWorkFormat does not handle; both end
    // in a plain copy below.
    const bool done = !b.leer && DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        KopiereAussen<T>(source, destination, b, C);
        // spalten[x + j] is the mirrored column x + j - half, so kernel column j weights the pixel
        // j - half to the right.
        const std::vector<int> spalten = SpiegelTabelle(W, half);
        std::vector<const T*> zeilen(static_cast<size_t>(N));
        std::vector<int> kf(static_cast<size_t>(N * N));
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                kf[static_cast<size_t>(i * N + j)] =
                    K[static_cast<size_t>(i)][static_cast<size_t>(j)];
        // Row pointers are refreshed for each output row; kernel row i reads image row y + i -
        // half, mirrored at the top and bottom.
        FuerZeilen(b, [&](int y) {
            for (int i = 0; i < N; ++i)
                zeilen[static_cast<size_t>(i)] = source.Row<T>(Spiegel(y + i - half, H));
            T* out = destination.Row<T>(y);
            for (int x = b.x0; x < b.x1; ++x)
                for (int c = 0; c < C; ++c) {
                    if constexpr (std::is_same_v<T, float>) {
                        float acc = 0.0f;
                        for (int i = 0; i < N; ++i)
                            for (int j = 0; j < N; ++j)
                                acc += static_cast<float>(kf[static_cast<size_t>(i * N + j)]) *
                                       zeilen[static_cast<size_t>(i)]
                                             [spalten[static_cast<size_t>(x + j)] * C + c];
                        const float q = acc / static_cast<float>(D);
                        // The 3 x 3 rule stores the magnitude, while the N x N rule caps only from
                        // above, so negative quotients stay negative.
                        out[x * C + c] = drei ? std::fabs(q) : std::min(q, 1.0f);
                    } else {
                        // The products and sum wrap in 32 bits and are reread as int32, which
                        // matches the signed sum while it fits. C++ division then truncates toward
                        // zero. Example: an all-ones 3 x 3 kernel (D = 9) over samples summing to
                        // 100 gives 11; any negative quotient clamps to 0.
                        uint32_t acc = 0;
                        for (int i = 0; i < N; ++i)
                            for (int j = 0; j < N; ++j)
                                acc += static_cast<uint32_t>(kf[static_cast<size_t>(i * N + j)]) *
                                       zeilen[static_cast<size_t>(i)]
                                             [spalten[static_cast<size_t>(x + j)] * C + c];
                        const int64_t q = static_cast<int64_t>(static_cast<int32_t>(acc)) / D;
                        out[x * C + c] = static_cast<T>(
                            std::clamp<int64_t>(q, 0, decltype(tag)::Traits::maxValue));
                    }
                }
        });
    });
    if (!done) destination.Assign(source);
}

void LinInt33(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
              const Kern& K) {
    // Only the first three rows and their first three elements are read; larger kernels are
    // accepted and cut down.
    const bool ok = K.size() >= 3 && K[0].size() >= 3 && K[1].size() >= 3 && K[2].size() >= 3;
    if (!ok) {
        destination.Assign(source);
        return;
    }
    Flaeche(source, destination, x0, y0, x1, y1, K, 3, 4, true);
}

void LinIntN(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
             const Kern& K) {
    const int N = static_cast<int>(K.size());
    bool ok = N >= 3;
    // Rows longer than N are allowed; their extra elements are never read.
    for (const auto& row : K) ok = ok && static_cast<int>(row.size()) >= N;
    if (!ok) {
        destination.Assign(source);
        return;
    }
    Flaeche(source, destination, x0, y0, x1, y1, K, N, N, false);
}

// Ascending order with NaN last, so that the selection stays well defined.
struct Kleiner {
    template <class V>
    bool operator()(V a, V b) const {
        // Two NaNs compare not-less in either order, so they count as equal and nth_element gets a
        // strict weak ordering.
        if constexpr (std::is_floating_point_v<V>) {
            if (std::isnan(a)) return false;
            if (std::isnan(b)) return true;
        }
        return a < b;
    }
};

void Median(const TIEBitmap& source, TIEBitmap& destination, int n) {
    const int W = source.Width(), H = source.Height(), half = n / 2;
    destination.Allocate(W, H, source.PixelFormat());
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        using V = std::conditional_t<std::is_same_v<T, float>, float, int>;
        // Padded by n rather than half, so the lookup index is x - half + j + n; it stays within 0
        // .. W + 2n - 1 for every x and j.
        const std::vector<int> spalten = SpiegelTabelle(W, n);
        std::vector<const T*> zeilen(static_cast<size_t>(n));
        std::vector<V> block(static_cast<size_t>(n * n));
        // n = 3 selects element 4 of 9; n = 4 selects element 8 of 16.
        const size_t mitte = static_cast<size_t>(n * n / 2);
        // Canvas rows half .. Hc - half - 1 (border n); image row y is canvas row y + n.
        const int hc = H + 2 * n;
        // Canvas rows outside the image do no work but still report progress against the total hc
        // - half.
        for (int r = half; r <= hc - half - 1; ++r) {
            const int y = r - n;
            if (y >= 0 && y < H) {
                for (int i = 0; i < n; ++i)
                    zeilen[static_cast<size_t>(i)] = source.Row<T>(Spiegel(y - half + i, H));
                T* out = destination.Row<T>(y);
                for (int x = 0; x < W; ++x)
                    for (int c = 0; c < C; ++c) {
                        size_t k = 0;
                        for (int i = 0; i < n; ++i)
                            for (int j = 0; j < n; ++j)
                                block[k++] = static_cast<V>(zeilen[static_cast<size_t>(
                                    i)][spalten[static_cast<size_t>(x - half + j + n)] * C + c]);
                        std::nth_element(block.begin(),
                                         block.begin() + static_cast<std::ptrdiff_t>(mitte),
                                         block.end(), Kleiner{});
                        // The selected value came from a T sample, so the cast back is exact.
                        out[x * C + c] = static_cast<T>(block[mitte]);
                    }
            }
            BildFilterProgress(r, hc - half);
        }
    });
}

void Sobel(TIEBitmap& image, bool optimiert, int index) {
    // Formats without a dispatch leave the image unchanged instead of copying it.
    if (!DispatchWorkFormat(image.PixelFormat(), [](auto) {})) return;
    Kern K;
    if (optimiert)
        getSobelOptimiert(index, K);
    else
        getSobel(index, K);
    TIEBitmap canvas, filtered;
    // Image edge pixels take their neighbours from this added border; the whole canvas is filtered
    // with region 0, 0, 0, 0 and then trimmed back into image.
    BitmapAddSpiegelRand(image, canvas, 5);
    BitmapFilterLinInt33(canvas, filtered, K);
    BitmapRemoveRand(filtered, image, 5);
}

}  // namespace

void BitmapFilterLinInt33(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                          int y1, const Kern& kernel) {
    // OhneAlias sends the output to a temporary when source and destination are the same bitmap,
    // because the correlation reads source rows after writing destination rows.
    OhneAlias(source, destination,
              [&](const TIEBitmap& s, TIEBitmap& d) { LinInt33(s, d, x0, y0, x1, y1, kernel); });
}

void BitmapFilterLinInt33(const TIEBitmap& source, TIEBitmap& destination, const Kern& kernel) {
    // The region 0, 0, 0, 0 clamps to the whole image, since x1 = 0 and y1 = 0 mean up to the last
    // column and row.
    BitmapFilterLinInt33(source, destination, 0, 0, 0, 0, kernel);
}

void BitmapFilterLinInt33S(TIEBitmap& image, int x0, int y0, int x1, int y1, const Kern& kernel) {
    BitmapFilterLinInt33(image, image, x0, y0, x1, y1, kernel);
}

void BitmapFilterLinInt33S(TIEBitmap& image, const Kern& kernel) {
    BitmapFilterLinInt33S(image, 0, 0, 0, 0, kernel);
}

void BitmapFilterLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                        int y1, const Kern& kernel) {
    OhneAlias(source, destination,
              [&](const TIEBitmap& s, TIEBitmap& d) { LinIntN(s, d, x0, y0, x1, y1, kernel); });
}

void BitmapFilterLinInt(const TIEBitmap& source, TIEBitmap& destination, const Kern& kernel) {
    BitmapFilterLinInt(source, destination, 0, 0, 0, 0, kernel);
}

void BitmapFilterLinIntS(TIEBitmap& image, int x0, int y0, int x1, int y1, const Kern& kernel) {
    BitmapFilterLinInt(image, image, x0, y0, x1, y1, kernel);
}

void BitmapFilterLinIntS(TIEBitmap& image, const Kern& kernel) {
    BitmapFilterLinIntS(image, 0, 0, 0, 0, kernel);
}

void BitmapFilterMedian(const TIEBitmap& source, TIEBitmap& destination, int n) {
    OhneAlias(source, destination, [&](const TIEBitmap& s, TIEBitmap& d) {
        if (n <= 2)
            d.Assign(s);
        else
            Median(s, d, n);
    });
}

void BitmapFilterMedianS(TIEBitmap& image, int n) {
    // Returns before OhneAlias, so small n leaves the image untouched without making a temporary
    // copy.
    if (n < 3) return;
    BitmapFilterMedian(image, image, n);
}

void BitmapFilterSobelX(TIEBitmap& image) { Sobel(image, false, 0); }
void BitmapFilterSobelY(TIEBitmap& image) { Sobel(image, false, 2); }
void BitmapFilterSobelOptX(TIEBitmap& image) { Sobel(image, true, 0); }
void BitmapFilterSobelOptY(TIEBitmap& image) { Sobel(image, true, 2); }
