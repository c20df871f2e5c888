/*
 * Implements plain, weighted and zero-skipping means of two images, plus an in-place pixel
 * exchange. Every mean and the exchange pass through BildZweiAngleichen, which matches the second
 * image to the first and stops the call if it fails. The means then either run a per-sample lambda
 * through BildZweiSampleOp or walk the rows directly, reporting progress after each row.
 */
#include "imaging/twoimage/BildZweiMitteln.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "imaging/twoimage/BildZweiBasis.h"

namespace {

void Mittel(const TIEBitmap& source, TIEBitmap& destination) {
    const bool messages = source.PixelFormat() == ie48RGB;
    BildZweiSampleOp(
        source, destination, destination,
        [](auto tag) {
            using T = typename decltype(tag)::Sample;
            // Integer samples are summed as unsigned so the shift gives the floor of the mean: 255
            // and 254 give 509 >> 1 = 254.
            return [](T s, T d) -> T {
                if constexpr (std::is_floating_point_v<T>)
                    return (s + d) * 0.5f;
                else
                    return static_cast<T>((static_cast<unsigned>(d) + s) >> 1);
            };
        },
        messages);
}

}  // namespace

void BitmapsMitteln(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    Mittel(source, destination);
}

void BitmapsMitteln(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result) {
    // Copying second into result lets the two-operand form average first into it; that form then
    // gives result first's size and format.
    if (&result != &first) result.Assign(second);
    BitmapsMitteln(first, result);
}

void BitmapsMitteln(const TIEBitmap& source, TIEBitmap& destination, float sourceWeight,
                    float destinationWeight) {
    if (!BildZweiAngleichen(source, destination)) return;
    const float a = std::max(0.0f, sourceWeight);  // NaN counts as 0 as well
    const float b = std::max(0.0f, destinationWeight);
    // Example: weights 1 and 3 with s = 200 and d = 100 give (300 + 200) / 4 = 125. The early
    // exits below handle a zero total or a zero weight without dividing.
    const float n = a + b;
    if (n == 0.0f) {
        destination.Fill(0.0);
        return;
    }
    if (b == 0.0f) {
        destination.Assign(source);
        return;
    }
    // When only the destination is weighted, the result equals the destination, so nothing is
    // written.
    if (a == 0.0f) return;
    // Infinite weights give no number to store: the destination stays as it is.
    if (!std::isfinite(n)) return;
    BildZweiSampleOp(
        source, destination, destination,
        [a, b, n](auto tag) {
            using T = typename decltype(tag)::Sample;
            return [a, b, n](T s, T d) -> T {
                if constexpr (std::is_floating_point_v<T>) {
                    return (s * a + d * b) / n;
                } else {
                    // Both weights are >= 0, so v >= 0 and truncation is the floor.
                    const float v = (static_cast<float>(d) * b + static_cast<float>(s) * a) / n;
                    return static_cast<T>(v);
                }
            };
        },
        source.PixelFormat() == ie48RGB);
}

void BitmapsMittelnEx0(const TIEBitmap& source, TIEBitmap& destination) {
    if (!BildZweiAngleichen(source, destination)) return;
    const int w = source.Width(), h = source.Height();
    DispatchWorkFormat(source.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        for (int y = 0; y < h; ++y) {
            const T* s = source.Row<T>(y);
            T* d = destination.Row<T>(y);
            if constexpr (Tag::Traits::channels == 3) {
                for (int x = 0; x < w; ++x, s += 3, d += 3) {
                    // A three-channel pixel is skipped only when the sum of its channels is zero.
                    if (static_cast<unsigned>(s[0]) + s[1] + s[2] == 0) continue;
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<T>((static_cast<unsigned>(d[c]) + s[c]) >> 1);
                }
            } else if constexpr (std::is_floating_point_v<T>) {
                for (int x = 0; x < w; ++x) {
                    if (s[x] == 0.0f) continue;
                    // A zero destination sample takes the source value outright instead of being
                    // halved: d = 0 and s = 0.6 give 0.6, not 0.3.
                    d[x] = d[x] == 0.0f ? s[x] : (d[x] + s[x]) * 0.5f;
                }
            } else {
                for (int x = 0; x < w; ++x)
                    if (s[x] != 0) d[x] = static_cast<T>((static_cast<unsigned>(d[x]) + s[x]) >> 1);
            }
            BildFilterProgress(y, h);
        }
    });
}

void BitmapsTausch(TIEBitmap& first, TIEBitmap& second) {
    if (first.PixelFormat() != ie24RGB) return;
    // second is matched to first before the identity test, so swapping an image with itself still
    // runs BildZweiAngleichen and then returns.
    if (!BildZweiAngleichen(first, second) || &first == &second) return;
    const int n = first.Width() * 3, h = first.Height();
    for (int y = 0; y < h; ++y) {
        uint8_t* a = first.ScanLine(y);
        // Each row swaps width * 3 bytes, which is all the ie24RGB pixel data of that row.
        std::swap_ranges(a, a + n, second.ScanLine(y));
        BildFilterProgress(y, h);
    }
}
