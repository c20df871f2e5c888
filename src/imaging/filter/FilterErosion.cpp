/*
 * Grey-value erosion and dilation all run through Morph. It copies the source into the
 * destination, then overwrites each channel sample that passes the threshold test with one darker
 * (erosion) or brighter (dilation) neighbour, found in the reversed element order from Element.
 * Reads come from the source and writes go to the destination. The public functions therefore send
 * a call with the same bitmap on both sides through ImBild and a temporary. Each filtered integer
 * row also updates the returned min/max pair.
 */
#include "imaging/filter/FilterErosion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterPass.h"

using filter_detail::Spiegel;

namespace {

struct Versatz {
    int dy, dx;
};

// Element offsets from the last to the first in raster order, so that the first match of
// a target is the centre that wrote it last.
std::vector<Versatz> Element(int half, bool rund) {
    std::vector<Versatz> v;
    for (int dy = half; dy >= -half; --dy)
        for (int dx = half; dx >= -half; --dx) {
            // Round test example: with half = 2, the offset (2,1) has length 2.24, which rounds to
            // 2 and stays; (2,2) has length 2.83, which rounds to 3 and is dropped.
            const long d = std::lround(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            if (!rund || d <= half) v.push_back({dy, dx});
        }
    return v;
}

TStat2 Morph(const TIEBitmap& src, TIEBitmap& dst, float x, int n, bool erosion, bool rund) {
    dst.Assign(src);
    // With n <= 2 nothing is filtered, so the result is just the statistics of the plain copy.
    if (n <= 2) return getStat2(dst);
    const float xs = std::min(1.0f, std::max(0.0f, x));
    // An even n widens to the next odd side, so n = 4 gives w = 5 and half = 2.
    const int w = n % 2 == 0 ? n + 1 : n;
    const int half = w / 2;
    // With half = 1 every offset passes the round test, even (1,1) at length 1.41 rounded to 1, so
    // the square element is used directly.
    if (w == 3) rund = false;
    const TIEPixelFormat f = src.PixelFormat();
    TStat2 pair{65535, 0};
    const bool ok =
        f == ie24RGB || f == ie16g || f == ie8g || f == ie32f || (f == ie48RGB && erosion && !rund);
    // Any other format, or ie48RGB outside the square erosion, returns here with the destination
    // still a plain copy and the pair at (65535, 0).
    if (!ok) return pair;
    const std::vector<Versatz> element = Element(half, rund);
    const int W = src.Width(), H = src.Height();
    // r walks a padded range from half to ende. Only the iterations whose y = r - rand falls in
    // 0..H-1 filter a row; the rest only advance the progress report. With rand = w + 5, this
    // range covers every image row.
    const int rand = w + 5, hc = H + 2 * rand, ende = hc - half - 2;
    DispatchWorkFormat(f, [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        using V = std::conditional_t<std::is_same_v<T, float>, float, int>;
        // For integer samples the threshold is compared in int. For example, x = 0.5 on 8-bit
        // gives A = int(0.5 * 255) = 127.
        V A;
        if constexpr (std::is_same_v<T, float>)
            A = xs;
        else
            A = static_cast<V>(xs * static_cast<float>(decltype(tag)::Traits::maxValue));
        // spalten maps each column from -half to W + half - 1 to its mirrored sample offset, so
        // the inner loop needs no edge checks.
        std::vector<int> spalten(static_cast<size_t>(W + 2 * half));
        for (int i = -half; i < W + half; ++i)
            spalten[static_cast<size_t>(i + half)] = Spiegel(i, W) * C;
        std::vector<const T*> zeilen(static_cast<size_t>(2 * half + 1));
        for (int r = half; r <= ende; ++r) {
            const int y = r - rand;
            if (y >= 0 && y < H) {
                for (int k = -half; k <= half; ++k)
                    zeilen[static_cast<size_t>(k + half)] = src.Row<T>(Spiegel(y + k, H));
                const T* mitte = src.Row<T>(y);
                T* out = dst.Row<T>(y);
                for (int px = 0; px < W; ++px)
                    for (int c = 0; c < C; ++c) {
                        const V s = mitte[px * C + c];
                        // Only samples at or below (erosion) or at or above (dilation) the
                        // threshold can change; all others keep the copied value.
                        if (erosion ? !(s <= A) : !(s >= A)) continue;
                        // The first darker (erosion) or brighter (dilation) neighbour wins, not
                        // the extreme one. With s = 100 and neighbours 120, 50, 10 in element
                        // order, erosion writes 50.
                        for (const Versatz& o : element) {
                            const V v = zeilen[static_cast<size_t>(o.dy + half)]
                                              [spalten[static_cast<size_t>(px + o.dx + half)] + c];
                            if (erosion ? v < s : v > s) {
                                out[px * C + c] = static_cast<T>(v);
                                break;
                            }
                        }
                    }
                // Only integer formats update the pair, and they do so from the finished output
                // row.
                if constexpr (!std::is_same_v<T, float>)
                    for (int i = 0; i < W * C; ++i) {
                        pair[0] = std::min<int>(pair[0], out[i]);
                        pair[1] = std::max<int>(pair[1], out[i]);
                    }
            }
            BildFilterProgress(r, ende);
        }
    });
    return pair;
}

// Runs op into an empty temporary and then moves it into image, so Morph never reads and writes
// the same bitmap.
template <class Op>
TStat2 ImBild(TIEBitmap& image, Op&& op) {
    TIEBitmap temp;
    const TStat2 r = op(image, temp);
    image = std::move(temp);
    return r;
}

}  // namespace

TStat2 BitmapErosionq(const TIEBitmap& s, TIEBitmap& d, float x, int n) {
    if (&s == &d)
        return ImBild(d,
                      [&](TIEBitmap& i, TIEBitmap& t) { return Morph(i, t, x, n, true, false); });
    return Morph(s, d, x, n, true, false);
}

TStat2 BitmapErosionr(const TIEBitmap& s, TIEBitmap& d, float x, int n) {
    if (&s == &d)
        return ImBild(d, [&](TIEBitmap& i, TIEBitmap& t) { return Morph(i, t, x, n, true, true); });
    return Morph(s, d, x, n, true, true);
}

TStat2 BitmapDilatationq(const TIEBitmap& s, TIEBitmap& d, float x, int n) {
    if (&s == &d)
        return ImBild(d,
                      [&](TIEBitmap& i, TIEBitmap& t) { return Morph(i, t, x, n, false, false); });
    return Morph(s, d, x, n, false, false);
}

TStat2 BitmapDilatationr(const TIEBitmap& s, TIEBitmap& d, float x, int n) {
    if (&s == &d)
        return ImBild(d,
                      [&](TIEBitmap& i, TIEBitmap& t) { return Morph(i, t, x, n, false, true); });
    return Morph(s, d, x, n, false, true);
}

TStat2 BitmapErosionqS(TIEBitmap& image, float x, int n) {
    return BitmapErosionq(image, image, x, n);
}
TStat2 BitmapDilatationqS(TIEBitmap& image, float x, int n) {
    return BitmapDilatationq(image, image, x, n);
}
TStat2 BitmapDilatationrS(TIEBitmap& image, float x, int n) {
    return BitmapDilatationr(image, image, x, n);
}

// At n = 3 the round element turns square inside Morph, and n <= 2 only copies, so both branches
// give the same result.
TStat2 BitmapErosionrS(TIEBitmap& image, float x, int n) {
    return n <= 3 ? BitmapErosionq(image, image, x, n) : BitmapErosionr(image, image, x, n);
}
