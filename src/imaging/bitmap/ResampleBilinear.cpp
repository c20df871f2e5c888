/*
 * Resamples an image bilinearly in fixed point. BilinearTaps maps each destination index to two
 * source indices and a fraction in kBilinearOne units. BilinearInteger picks 8- or 16-bit samples,
 * and RowsFor fixes common channel counts at compile time. Rows blends each needed source row
 * horizontally once into a two-row cache, then mixes the two cached rows vertically with rounding.
 * The taps must match the bitmaps' sizes, since mx is indexed by destination column and my by
 * destination row.
 */
#include "imaging/bitmap/ResampleBilinear.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

template <class T, int C>
void Rows(const TIEBitmap& src, TIEBitmap& dst, int channels, const std::vector<BilinearTap>& mx,
          const std::vector<BilinearTap>& my) {
    using Acc = std::conditional_t<sizeof(T) == 1, uint32_t, uint64_t>;  // 255 * 2^22 fits 32 bits
    const int ch = C > 0 ? C : channels;
    const int n = dst.Width() * ch;
    // Per output sample, the two source sample offsets and their weights are computed once, so the
    // row loops run flat over width times channels.
    std::vector<int> ia(n), ib(n);
    std::vector<Acc> wf(n), wg(n);
    for (int x = 0; x < dst.Width(); ++x)
        for (int c = 0; c < ch; ++c) {
            const int j = x * ch + c;
            ia[j] = mx[x].i0 * ch + c;
            ib[j] = mx[x].i1 * ch + c;
            wf[j] = static_cast<Acc>(mx[x].f);
            wg[j] = static_cast<Acc>(kBilinearOne - mx[x].f);
        }
    // This is a cache of two horizontally blended rows. hat records the source row held in each
    // slot, with -1 meaning empty.
    std::vector<Acc> h[2] = {std::vector<Acc>(n), std::vector<Acc>(n)};
    int hat[2] = {-1, -1};
    const auto horizontal = [&](int y, int keep) -> const Acc* {
        if (hat[0] == y) return h[0].data();
        if (hat[1] == y) return h[1].data();
        // Drop the upper row, never the one still in use.
        const int slot = hat[0] == keep ? 1 : hat[1] == keep ? 0 : hat[0] < hat[1] ? 0 : 1;
        hat[slot] = y;
        const T* __restrict r = src.Row<T>(y);
        Acc* __restrict o = h[slot].data();
        for (int j = 0; j < n; ++j)
            o[j] = static_cast<Acc>(r[ia[j]]) * wg[j] + static_cast<Acc>(r[ib[j]]) * wf[j];
        return o;
    };
    // half is half of the final divisor 2^(2F), so the shift rounds to nearest instead of
    // truncating.
    const Acc half = Acc{1} << (2 * kBilinearFracBits - 1);
    for (int y = 0; y < dst.Height(); ++y) {
        const Acc* __restrict top = horizontal(my[y].i0, -1);
        // Passing the top row as keep stops the second fill from overwriting the buffer that top
        // still points to. When i1 equals i0 at the edge, the top row is simply found in the
        // cache.
        const Acc* __restrict bot = horizontal(my[y].i1, my[y].i0);
        const Acc fy = static_cast<Acc>(my[y].f), gy = static_cast<Acc>(kBilinearOne - my[y].f);
        T* __restrict d = dst.Row<T>(y);
        for (int j = 0; j < n; ++j)
            d[j] = static_cast<T>((top[j] * gy + bot[j] * fy + half) >> (2 * kBilinearFracBits));
    }
}

template <class T>
void RowsFor(const TIEBitmap& src, TIEBitmap& dst, int channels, const std::vector<BilinearTap>& mx,
             const std::vector<BilinearTap>& my) {
    switch (channels) {
        case 1:
            Rows<T, 1>(src, dst, channels, mx, my);
            break;
        case 3:
            Rows<T, 3>(src, dst, channels, mx, my);
            break;
        case 4:
            Rows<T, 4>(src, dst, channels, mx, my);
            break;
        default:
            Rows<T, 0>(src, dst, channels, mx, my);
            break;
    }
}

}  // namespace

std::vector<BilinearTap> BilinearTaps(int srcLen, int dstLen) {
    // A dstLen of 0 or less gives an empty map, since the loop does not run.
    std::vector<BilinearTap> map(std::max(dstLen, 0));
    const double scale = static_cast<double>(srcLen) / dstLen;
    for (int i = 0; i < dstLen; ++i) {
        // Pixel centres are aligned. Source 4 to destination 2 gives u 0.5 and 2.5, so taps (0, 1)
        // and (2, 3) with half weight. Source 2 to destination 4 gives u from -0.25 up to 1.25,
        // and this is clamped to the ends.
        double u = (i + 0.5) * scale - 0.5;
        u = std::clamp(u, 0.0, static_cast<double>(srcLen - 1));
        const int i0 = static_cast<int>(std::floor(u));
        const int i1 = std::min(i0 + 1, srcLen - 1);
        int f = static_cast<int>(std::lround((u - i0) * kBilinearOne));
        // At the last source index both taps coincide, so the fraction is zeroed and the single
        // sample keeps its full weight.
        if (i1 == i0) f = 0;
        map[i] = {i0, i1, f};
    }
    return map;
}

void BilinearInteger(const TIEBitmap& src, TIEBitmap& dst, int channels,
                     const std::vector<BilinearTap>& mx, const std::vector<BilinearTap>& my) {
    const int bits = BitsPerPixel(src.PixelFormat());
    // Bits per pixel are divided by the channel count: a quotient of 16 takes 16-bit samples, and
    // any other quotient takes the 8-bit path.
    if (bits / channels == 16)
        RowsFor<uint16_t>(src, dst, channels, mx, my);
    else
        RowsFor<uint8_t>(src, dst, channels, mx, my);
}
