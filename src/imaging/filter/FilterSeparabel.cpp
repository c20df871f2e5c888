/*
 * Runs the one-dimensional kernel filters along rows (X), along columns (Y) or both (XY, columns
 * first), for int and float kernels. Each public call goes through OhneAlias, so source and
 * destination may be the same bitmap. LinInt or LinFloat then derive the divisor from the kernel
 * sum, clamp the region with KlemmeBereich and pick an accumulator type and store functions per
 * pixel format. Laufe passes these to Durchgang or DurchgangXY, which copy the unfiltered part of
 * the source and correlate the region with mirrored neighbours. Kernels shorter than three taps,
 * an empty region or an unsupported format give a plain copy of the source.
 */
#include "imaging/filter/FilterSeparabel.h"

#include <cstdint>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/BildFormat.h"
#include "imaging/filter/FilterPass.h"

using namespace filter_detail;

namespace {

enum class Modus { X, Y, XY };

template <class T, class Acc, class KT, class StoreY, class StoreX>
void Laufe(const TIEBitmap& source, TIEBitmap& destination, const Bereich& b,
           const std::vector<KT>& K, int C, Modus m, StoreY&& storeY, StoreX&& storeX) {
    // X is the horizontal pass with storeX and Y the vertical pass with storeY. XY runs both in
    // one row sweep, so each pass divides by the divisor separately.
    switch (m) {
        case Modus::X:
            Durchgang<T, Acc>(source, destination, b, K, C, false, storeX);
            break;
        case Modus::Y:
            Durchgang<T, Acc>(source, destination, b, K, C, true, storeY);
            break;
        case Modus::XY:
            DurchgangXY<T, Acc>(source, destination, b, K, C, storeY, storeX);
            break;
    }
}

// Integer-kernel passes.
void LinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
            const std::vector<int>& K, Modus m) {
    const int count = static_cast<int>(K.size());
    // Summed in 64 bits, then truncated to 32 bits. A zero sum gives the divisor 1, so zero-sum
    // (edge) kernels return raw sums.
    int64_t sum = 0;
    for (int k : K) sum += k;
    const int S = static_cast<int32_t>(static_cast<uint32_t>(sum));
    const int D = S == 0 ? 1 : S;
    // The border equals the kernel length and half is count / 2. Both only set which canvas rows
    // the progress walk visits.
    const Bereich b =
        KlemmeBereich(source.Width(), source.Height(), x0, y0, x1, y1, count, count / 2);
    const bool done =
        count >= 3 && !b.leer && DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
            using T = typename decltype(tag)::Sample;
            constexpr int C = decltype(tag)::Traits::channels;
            if constexpr (decltype(tag)::format == ie32f) {
                const float Df = static_cast<float>(D);
                // Float images are divided by the kernel sum with no rounding and no clamp.
                auto store = [Df](const float* a, T* out, int from, int to) {
                    Wandle(a, out, from, to, [Df](float v) { return v / Df; });
                };
                Laufe<T, float>(source, destination, b, K, C, m, store, store);
            } else {
                // Sums wrap in 32 bits and are reread as int32, then divided with truncation
                // toward zero. The quotient is narrowed to T with no clamp, so only its low bits
                // remain. Example: {1, 2, 1} (D = 4) over 10, 20, 30 gives 80 / 4 = 20.
                auto store = [D](const uint32_t* a, T* out, int from, int to) {
                    Wandle(a, out, from, to, [D](uint32_t v) {
                        return static_cast<T>(static_cast<int64_t>(static_cast<int32_t>(v)) / D);
                    });
                };
                Laufe<T, uint32_t>(source, destination, b, K, C, m, store, store);
            }
        });
    if (!done) destination.Assign(source);
}

// Float-kernel passes: horizontal results rounded, vertical results floored for ie48RGB
// and rounded for the other integer formats.
void LinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
              const std::vector<float>& K, Modus m) {
    const int count = static_cast<int>(K.size());
    // The float sum is taken in kernel order; only an exact zero switches to the divisor 1.
    float S = 0.0f;
    for (float k : K) S += k;
    const float D = S == 0.0f ? 1.0f : S;
    const Bereich b =
        KlemmeBereich(source.Width(), source.Height(), x0, y0, x1, y1, count, count / 2);
    const bool done =
        count >= 3 && !b.leer && DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
            using T = typename decltype(tag)::Sample;
            constexpr int C = decltype(tag)::Traits::channels;
            if constexpr (decltype(tag)::format == ie32f) {
                auto store = [D](const float* a, T* out, int from, int to) {
                    Wandle(a, out, from, to, [D](float v) { return v / D; });
                };
                Laufe<T, float>(source, destination, b, K, C, m, store, store);
            } else {
                auto rund = [D](const float* a, T* out, int from, int to) {
                    RundeZeile<T, false>(a, out, from, to, D);
                };
                // ie48RGB floors the vertical results (storeY) and rounds the horizontal ones.
                // Example: 42 / 4 = 10.5 floors to 10 and rounds to 11, while -10.5 gives -11
                // either way.
                if constexpr (decltype(tag)::format == ie48RGB) {
                    auto ab = [D](const float* a, T* out, int from, int to) {
                        RundeZeile<T, true>(a, out, from, to, D);
                    };
                    Laufe<T, float>(source, destination, b, K, C, m, ab, rund);
                } else {
                    Laufe<T, float>(source, destination, b, K, C, m, rund, rund);
                }
            }
        });
    if (!done) destination.Assign(source);
}

void LinIntA(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
             const std::vector<int>& K, Modus m) {
    // Each entry point goes through here, so a call with the same bitmap as source and destination
    // writes into a temporary first.
    OhneAlias(source, destination,
              [&](const TIEBitmap& s, TIEBitmap& d) { LinInt(s, d, x0, y0, x1, y1, K, m); });
}

void LinFloatA(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
               const std::vector<float>& K, Modus m) {
    OhneAlias(source, destination,
              [&](const TIEBitmap& s, TIEBitmap& d) { LinFloat(s, d, x0, y0, x1, y1, K, m); });
}

}  // namespace

void BitmapFilterXLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                         int y1, const std::vector<int>& kernel) {
    LinIntA(source, destination, x0, y0, x1, y1, kernel, Modus::X);
}

void BitmapFilterYLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                         int y1, const std::vector<int>& kernel) {
    LinIntA(source, destination, x0, y0, x1, y1, kernel, Modus::Y);
}

void BitmapFilterXYLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                          int y1, const std::vector<int>& kernel) {
    LinIntA(source, destination, x0, y0, x1, y1, kernel, Modus::XY);
}

void BitmapFilterXYLinInt(const TIEBitmap& source, TIEBitmap& destination,
                          const std::vector<int>& kernel) {
    // Region 0, 0, 0, 0 clamps to the whole image.
    BitmapFilterXYLinInt(source, destination, 0, 0, 0, 0, kernel);
}

void BitmapFilterXYLinIntS(TIEBitmap& image, int x0, int y0, int x1, int y1,
                           const std::vector<int>& kernel) {
    // Source and destination are the same bitmap here; LinIntA's OhneAlias makes that work.
    BitmapFilterXYLinInt(image, image, x0, y0, x1, y1, kernel);
}

void BitmapFilterXYLinIntS(TIEBitmap& image, const std::vector<int>& kernel) {
    BitmapFilterXYLinIntS(image, 0, 0, 0, 0, kernel);
}

void BitmapFilterXYLinIntBG(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                            int y1, const std::vector<int>& kernel) {
    // Filtering into a separate bitmap keeps source intact even when it is destination; only the
    // ie8g conversion is moved into destination.
    TIEBitmap filtered;
    BitmapFilterXYLinInt(source, filtered, x0, y0, x1, y1, kernel);
    TIEBitmap grey;
    BitmapToie8g(filtered, grey);
    destination = std::move(grey);
}

void BitmapFilterXYLinIntBG(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<int>& kernel) {
    BitmapFilterXYLinIntBG(source, destination, 0, 0, 0, 0, kernel);
}

void BitmapFilterXLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                           int y1, const std::vector<float>& kernel) {
    LinFloatA(source, destination, x0, y0, x1, y1, kernel, Modus::X);
}

void BitmapFilterYLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                           int y1, const std::vector<float>& kernel) {
    LinFloatA(source, destination, x0, y0, x1, y1, kernel, Modus::Y);
}

void BitmapFilterXYLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1,
                            int y1, const std::vector<float>& kernel) {
    LinFloatA(source, destination, x0, y0, x1, y1, kernel, Modus::XY);
}

void BitmapFilterXYLinFloat(const TIEBitmap& source, TIEBitmap& destination,
                            const std::vector<float>& kernel) {
    BitmapFilterXYLinFloat(source, destination, 0, 0, 0, 0, kernel);
}

void BitmapFilterXYLinFloatS(TIEBitmap& image, int x0, int y0, int x1, int y1,
                             const std::vector<float>& kernel) {
    BitmapFilterXYLinFloat(image, image, x0, y0, x1, y1, kernel);
}

void BitmapFilterXYLinFloatS(TIEBitmap& image, const std::vector<float>& kernel) {
    BitmapFilterXYLinFloatS(image, 0, 0, 0, 0, kernel);
}
