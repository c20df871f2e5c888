/*
 * Applies one-dimensional convolution kernels along rows, columns or both, with integer or float
 * weights, and divides each output by the kernel's sum. LinIntPass and LinFloatPass each do one
 * pass. A pass copies the source into the destination and lets KlemmeBereich narrow the rectangle
 * for the kernel's width. It then hands Durchgang a per-format lambda that turns the accumulated
 * sums into samples. The XY functions run the column pass into a temporary bitmap and then the row
 * pass from it into the destination, so the S variants can filter an image into itself.
 */
#include "imaging/FilterSeparabel.h"

#include <cstdint>

#include "imaging/BildFilterBasis.h"
#include "imaging/BildFormat.h"
#include "imaging/FilterPass.h"

using namespace filter_detail;

namespace {

// Integer-kernel pass.
void LinIntPass(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                const std::vector<int>& K, bool vertikal) {
    // Assign comes first, so each early return below leaves destination as Assign made it from
    // source.
    destination.Assign(source);
    const int count = static_cast<int>(K.size());
    // Kernels of fewer than three taps are not applied.
    if (count < 3) return;
    // The weights are summed in 64 bits and the sum is taken back to 32 bits as the divisor; {1,
    // 2, 1} gives 4.
    int64_t sum = 0;
    for (int k : K) sum += k;
    const int S = static_cast<int32_t>(static_cast<uint32_t>(sum));
    // A kernel whose weights cancel, such as {-1, 0, 1}, divides by 1, so its weighted sums are
    // written unscaled.
    const int D = S == 0 ? 1 : S;
    // count / 2 is the kernel's half-width, 1 for three taps and 2 for five; when KlemmeBereich
    // reports leer, nothing is filtered.
    const Bereich b = KlemmeBereich(source.Width(), source.Height(), x0, y0, x1, y1, count, count / 2);
    if (b.leer) return;
    // DispatchWorkFormat calls the lambda with a tag whose Sample type, channel count and format
    // choose the accumulator type and the finishing step at compile time.
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        if constexpr (decltype(tag)::format == ie32f) {
            const float Df = static_cast<float>(D);
            // ie32f samples accumulate as float and are divided in float, with no rounding.
            Durchgang<T, float>(source, destination, b, K, C, vertikal,
                                [&](const float* a, T* out, int from, int to) {
                                    for (int i = from; i < to; ++i) out[i] = a[i] / Df;
                                });
        } else {
            // Other formats accumulate in uint32_t; each sum is read back as signed 32-bit and
            // divided in 64 bits, truncating toward zero: with {1, 2, 1} a sum of 10 gives 2 and a
            // sum of -6 gives -1.
            Durchgang<T, uint32_t>(source, destination, b, K, C, vertikal,
                                   [&](const uint32_t* a, T* out, int from, int to) {
                                       for (int i = from; i < to; ++i)
                                           out[i] = static_cast<T>(static_cast<int64_t>(static_cast<int32_t>(a[i])) / D);
                                   });
        }
    });
}

// Float-kernel pass.
void LinFloatPass(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                  const std::vector<float>& K, bool vertikal) {
    // The same steps as LinIntPass, with the sum and divisor kept as float.
    destination.Assign(source);
    const int count = static_cast<int>(K.size());
    if (count < 3) return;
    float S = 0.0f;
    for (float k : K) S += k;
    const float D = S == 0.0f ? 1.0f : S;
    const Bereich b = KlemmeBereich(source.Width(), source.Height(), x0, y0, x1, y1, count, count / 2);
    if (b.leer) return;
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        // Every format accumulates in float here; only the conversion back to samples differs
        // between the branches.
        if constexpr (decltype(tag)::format == ie32f) {
            Durchgang<T, float>(source, destination, b, K, C, vertikal,
                                [&](const float* a, T* out, int from, int to) {
                                    for (int i = from; i < to; ++i) out[i] = a[i] / D;
                                });
        } else if (vertikal && decltype(tag)::format == ie48RGB) {
            Durchgang<T, float>(source, destination, b, K, C, vertikal,
                                [&](const float* a, T* out, int from, int to) {
                                    for (int i = from; i < to; ++i) out[i] = static_cast<T>(AbrundeInt(a[i] / D));
                                });
        } else {
            Durchgang<T, float>(source, destination, b, K, C, vertikal,
                                [&](const float* a, T* out, int from, int to) {
                                    for (int i = from; i < to; ++i) out[i] = static_cast<T>(RundeInt(a[i] / D));
                                });
        }
    });
}

}  // namespace

void BitmapFilterXLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                         const std::vector<int>& kernel) {
    // OhneAlias hands LinIntPass the bitmaps s and d it works on; vertikal false filters along
    // rows.
    OhneAlias(source, destination, [&](const TIEBitmap& s, TIEBitmap& d) {
        LinIntPass(s, d, x0, y0, x1, y1, kernel, false);
    });
}

void BitmapFilterYLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                         const std::vector<int>& kernel) {
    OhneAlias(source, destination, [&](const TIEBitmap& s, TIEBitmap& d) {
        LinIntPass(s, d, x0, y0, x1, y1, kernel, true);
    });
}

void BitmapFilterXYLinInt(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                          const std::vector<int>& kernel) {
    // The column pass writes temp and the row pass reads only temp, so source is no longer read
    // once destination is written; this is what lets the S variants pass one image as both.
    TIEBitmap temp;
    LinIntPass(source, temp, x0, y0, x1, y1, kernel, true);
    LinIntPass(temp, destination, x0, y0, x1, y1, kernel, false);
}

void BitmapFilterXYLinInt(const TIEBitmap& source, TIEBitmap& destination, const std::vector<int>& kernel) {
    // The rectangle 0, 0, 0, 0 is handed on to KlemmeBereich unchanged.
    BitmapFilterXYLinInt(source, destination, 0, 0, 0, 0, kernel);
}

void BitmapFilterXYLinIntS(TIEBitmap& image, int x0, int y0, int x1, int y1, const std::vector<int>& kernel) {
    BitmapFilterXYLinInt(image, image, x0, y0, x1, y1, kernel);
}

void BitmapFilterXYLinIntS(TIEBitmap& image, const std::vector<int>& kernel) {
    BitmapFilterXYLinIntS(image, 0, 0, 0, 0, kernel);
}

void BitmapFilterXYLinIntBG(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                            const std::vector<int>& kernel) {
    // Filtering and grey conversion each go into their own bitmap, and destination is replaced
    // only at the end, so destination may also be source.
    TIEBitmap filtered;
    BitmapFilterXYLinInt(source, filtered, x0, y0, x1, y1, kernel);
    TIEBitmap grey;
    BitmapToie8g(filtered, grey);
    destination = std::move(grey);
}

void BitmapFilterXYLinIntBG(const TIEBitmap& source, TIEBitmap& destination, const std::vector<int>& kernel) {
    BitmapFilterXYLinIntBG(source, destination, 0, 0, 0, 0, kernel);
}

void BitmapFilterXLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                           const std::vector<float>& kernel) {
    OhneAlias(source, destination, [&](const TIEBitmap& s, TIEBitmap& d) {
        LinFloatPass(s, d, x0, y0, x1, y1, kernel, false);
    });
}

void BitmapFilterYLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                           const std::vector<float>& kernel) {
    OhneAlias(source, destination, [&](const TIEBitmap& s, TIEBitmap& d) {
        LinFloatPass(s, d, x0, y0, x1, y1, kernel, true);
    });
}

void BitmapFilterXYLinFloat(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                            const std::vector<float>& kernel) {
    // Same order as the integer version: columns into temp, then rows into destination.
    TIEBitmap temp;
    LinFloatPass(source, temp, x0, y0, x1, y1, kernel, true);
    LinFloatPass(temp, destination, x0, y0, x1, y1, kernel, false);
}

void BitmapFilterXYLinFloat(const TIEBitmap& source, TIEBitmap& destination, const std::vector<float>& kernel) {
    BitmapFilterXYLinFloat(source, destination, 0, 0, 0, 0, kernel);
}

void BitmapFilterXYLinFloatS(TIEBitmap& image, int x0, int y0, int x1, int y1, const std::vector<float>& kernel) {
    BitmapFilterXYLinFloat(image, image, x0, y0, x1, y1, kernel);
}

void BitmapFilterXYLinFloatS(TIEBitmap& image, const std::vector<float>& kernel) {
    BitmapFilterXYLinFloatS(image, 0, 0, 0, 0, kernel);
}
