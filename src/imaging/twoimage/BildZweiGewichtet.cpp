/*
 * Merges a source image into a destination where the source shows more local contrast. In the
 * block forms, each 2 × 2 block of the destination is compared with the same block of the source,
 * and a source block with enough extra contrast is copied in or averaged in. The patch forms
 * instead score neighbourhoods of the source against a 16-bit measure map, and each winning centre
 * pastes a cone-shaped patch through CopyPicPart24. Each winning centre records its score in that
 * map and optionally an index value in a second map. All work runs on copies with a mirrored
 * border, and the results are cut back into the caller's bitmaps.
 */
#include "imaging/twoimage/BildZweiGewichtet.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterKerne.h"
#include "imaging/point/BildRaender.h"
#include "imaging/point/Kacheln.h"
#include "imaging/twoimage/BildZweiBasis.h"

namespace {

// The width of the mirrored border the block forms add, which lets blocks reach the image edges.
constexpr int kBlockRand = 5;

// Contrast of the 2 x 2 block at (x, y): the six absolute pair differences per channel.
template <class T, int C>
inline auto BlockKontrast(const T* r0, const T* r1, int x) {
    using Sum = std::conditional_t<std::is_floating_point_v<T>, float, int64_t>;
    // Integer samples are summed in 64 bits. E.g. two pixels of 10 and two of 20 give four
    // differences of 10, which is 40 per channel.
    Sum sum = 0;
    for (int c = 0; c < C; ++c) {
        const Sum v[4] = {static_cast<Sum>(r0[x * C + c]), static_cast<Sum>(r0[(x + 1) * C + c]),
                          static_cast<Sum>(r1[x * C + c]), static_cast<Sum>(r1[(x + 1) * C + c])};
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) sum += v[i] > v[j] ? v[i] - v[j] : v[j] - v[i];
    }
    return sum;
}

enum class Block { Kopie, Mittel };

// The block merges on bordered working images (the caller's source is never changed).
// onWin(x, y) is called for every block the source wins, after the destination is changed.
template <class OnWin>
void Bloecke(const TIEBitmap& src, TIEBitmap& dst, float f, Block mode, bool sliding, OnWin onWin) {
    // Double precision keeps the threshold exact for large 16-bit contrast sums.
    const double factor = 1.0 + static_cast<double>(f);
    const int w = src.Width(), h = src.Height();
    // With step 2 the blocks tile the image without overlap. With step 1 they overlap, so each
    // later comparison sees destination pixels that earlier wins already changed.
    const int step = sliding ? 1 : 2;
    DispatchWorkFormat(src.PixelFormat(), [&](auto tag) {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        constexpr int C = Tag::Traits::channels;
        for (int y = 0; y < h - 1; y += step) {
            const T* s0 = src.Row<T>(y);
            const T* s1 = src.Row<T>(y + 1);
            T* d0 = dst.Row<T>(y);
            T* d1 = dst.Row<T>(y + 1);
            for (int x = 0; x < w - 1; x += step) {
                const double cs = static_cast<double>(BlockKontrast<T, C>(s0, s1, x));
                const double cd = static_cast<double>(BlockKontrast<T, C>(d0, d1, x));
                // The source wins only if its contrast exceeds the destination's scaled by 1 + f.
                // E.g. f = 0.2 and destination 100 need more than 120, and NaN never wins.
                if (!(cs > cd * factor)) continue;
                for (T* d : {d0, d1}) {
                    const T* s = d == d0 ? s0 : s1;
                    for (int i = x * C; i < (x + 2) * C; ++i) {
                        if (mode == Block::Kopie)
                            d[i] = s[i];
                        else if constexpr (std::is_floating_point_v<T>)
                            d[i] = (s[i] + d[i]) * 0.5f;
                        else
                            d[i] = static_cast<T>((static_cast<unsigned>(s[i]) + d[i]) >> 1);
                    }
                }
                onWin(x, y);
            }
            BildFilterProgress(y, h);
        }
    });
}

void BlockForm(const TIEBitmap& source, TIEBitmap& destination, float f, Block mode, bool sliding) {
    // A destination that cannot be made to match leaves the function without any report.
    if (!BildZweiAngleichen(source, destination)) return;
    TIEBitmap src, dst;
    BitmapAddSpiegelRand(source, src, kBlockRand);
    BitmapAddSpiegelRand(destination, dst, kBlockRand);
    Bloecke(src, dst, f, mode, sliding, [](int, int) {});
    // Only the block results inside the border are kept in the destination.
    BitmapRemoveRand(dst, destination, kBlockRand);
}

int BildPruefen(const TIEBitmap& source, const TIEBitmap& destination) {
    if (source.Height() != destination.Height() || source.Width() != destination.Width())
        return ERR_DIMENSIONENDIFFERENT;
    // Unlike BlockForm, the checked forms never coerce: both images must already be ie24RGB and
    // the same size.
    if (source.PixelFormat() != ie24RGB || destination.PixelFormat() != ie24RGB)
        return ERR_PIXELFORMATFALSCH;
    return 0;
}

int KartePruefen(const TIEBitmap& source, const TIEBitmap& map) {
    return (map.Width() != source.Width() || map.Height() != source.Height())
               ? ERR_DIMENSIONENDIFFERENT
               : 0;
}

void Als16g(TIEBitmap& map) {
    // The caller's map itself is converted to 16-bit grey before it is padded.
    if (map.PixelFormat() != ie16g) map.SetPixelFormat(ie16g);
}

// Cone patches where the measure beats the measure map.
template <class Measure>
int Flecken(const TIEBitmap& source, TIEBitmap& destination, float f, int k, TIEBitmap& measureMap,
            TIEBitmap* indexMap, int value, int rand, int step, int markDx, int firstCentre,
            Measure measure) {
    TIEBitmap src, dst, mm, im;
    BitmapAddSpiegelRand(source, src, rand);
    BitmapAddSpiegelRand(destination, dst, rand);
    BitmapAddSpiegelRand(measureMap, mm, rand);
    if (indexMap) BitmapAddSpiegelRand(*indexMap, im, rand);
    const int w = src.Width(), h = src.Height();
    TIEBitmap cone;
    // The cone size is always odd; e.g. k = 4 gives a 5-pixel cone.
    getKegelMap(cone, k % 2 == 0 ? k + 1 : k, 65535);
    TIEBitmap base;
    // base keeps the destination as it was before any patch, separate from the dst being changed.
    base.Assign(dst);
    TIEBitmap zbuffer(w, h, ie16g);
    // Centres stay at least b + 1 pixels from the bottom and right edges of the padded image.
    const int b = k / 2 + 1;
    const float factor = f + 1.0f;
    const uint16_t index = static_cast<uint16_t>(value);
    for (int y = firstCentre; y < h - b - 1; y += step) {
        for (int x = firstCentre; x < w - b - 1; x += step) {
            const int64_t m = measure(src, x, y);
            // A centre wins only if its measure exceeds the stored map value times 1 + f.
            if (!(static_cast<float>(m) > static_cast<float>(mm.Row<uint16_t>(y)[x]) * factor))
                continue;
            // Both measures stay below 65536 (at most 12240 and 6120), so the stored value is
            // exact.
            const uint16_t stored = static_cast<uint16_t>(m);
            for (int yy = y - 1; yy <= y + 1; ++yy)
                for (int i = -1; i <= 1; ++i) {
                    // Three rows and three columns spaced markDx apart are marked, which raises
                    // the bar for nearby centres visited later.
                    mm.Row<uint16_t>(yy)[x + i * markDx] = stored;
                    if (indexMap) im.Row<uint16_t>(yy)[x + i * markDx] = index;
                }
            CopyPicPart24(x, y, w - b - 1, h - b - 1, cone, base, zbuffer, src, dst);
        }
        BildFilterProgress(y, h);
    }
    // The destination and both maps get their results back without the border.
    BitmapRemoveRand(dst, destination, rand);
    BitmapRemoveRand(mm, measureMap, rand);
    if (indexMap) BitmapRemoveRand(im, *indexMap, rand);
    return 0;
}

}  // namespace

void BitmapsMittelnGk(const TIEBitmap& source, TIEBitmap& destination, float f) {
    BlockForm(source, destination, f, Block::Kopie, false);
}

void BitmapsMittelnGkv(const TIEBitmap& source, TIEBitmap& destination, float f) {
    BlockForm(source, destination, f, Block::Kopie, true);
}

void BitmapsMittelnGm(const TIEBitmap& source, TIEBitmap& destination, float f) {
    BlockForm(source, destination, f, Block::Mittel, false);
}

int BitmapsMittelnGmv(const TIEBitmap& source, TIEBitmap& destination, float f) {
    if (int e = BildPruefen(source, destination)) return e;
    TIEBitmap src, dst;
    BitmapAddSpiegelRand(source, src, kBlockRand);
    BitmapAddSpiegelRand(destination, dst, kBlockRand);
    Bloecke(src, dst, f, Block::Mittel, true, [](int, int) {});
    BitmapRemoveRand(dst, destination, kBlockRand);
    return 0;
}

int BitmapsMittelnGmvHMAP(const TIEBitmap& source, TIEBitmap& destination, TIEBitmap& indexMap,
                          float f, int value) {
    if (int e = BildPruefen(source, destination)) return e;
    if (int e = KartePruefen(source, indexMap)) return e;
    Als16g(indexMap);
    TIEBitmap src, dst, im;
    BitmapAddSpiegelRand(source, src, kBlockRand);
    BitmapAddSpiegelRand(destination, dst, kBlockRand);
    BitmapAddSpiegelRand(indexMap, im, kBlockRand);
    const uint16_t index = static_cast<uint16_t>(value);
    Bloecke(src, dst, f, Block::Mittel, true, [&](int x, int y) {
        im.Row<uint16_t>(y)[x] = im.Row<uint16_t>(y)[x + 1] = index;
        im.Row<uint16_t>(y + 1)[x] = im.Row<uint16_t>(y + 1)[x + 1] = index;
    });
    BitmapRemoveRand(dst, destination, kBlockRand);
    BitmapRemoveRand(im, indexMap, kBlockRand);
    return 0;
}

int BitmapsMittelnGmcpp(const TIEBitmap& source, TIEBitmap& destination, float f, int k,
                        TIEBitmap& measureMap) {
    if (int e = BildPruefen(source, destination)) return e;
    if (int e = KartePruefen(source, measureMap)) return e;
    // A kernel size below 1 is refused before any map is converted.
    if (k < 1) return ERR_FILTERARRAYDIMENSIONFALSCH;
    Als16g(measureMap);
    // The measure reads two pixels around the centre: centres start at 2 at least.
    const int first = std::max(2, k / 2 + 1);
    return Flecken(
        source, destination, f, k, measureMap, nullptr, 0, k + 3, 3, 2, first,
        [](const TIEBitmap& s, int x, int y) {
            const uint8_t* top = s.ScanLine(y - 2);
            const uint8_t* mid = s.ScanLine(y);
            const uint8_t* bot = s.ScanLine(y + 2);
            int64_t sum = 0;
            for (int c = 0; c < 3; ++c) {
                const int tl = top[3 * (x - 2) + c], t = top[3 * x + c], tr = top[3 * (x + 2) + c];
                const int l = mid[3 * (x - 2) + c], r = mid[3 * (x + 2) + c];
                const int bl = bot[3 * (x - 2) + c], bm = bot[3 * x + c], br = bot[3 * (x + 2) + c];
                const int pairs[8][2] = {{tl, tr}, {l, r},   {bl, br}, {tl, bl},
                                         {t, bm},  {tr, br}, {tl, br}, {tr, bl}};
                // (p − q) + |p − q| is 2(p − q) when p is brighter and 0 otherwise, so only pairs
                // whose first member is brighter count. E.g. 30 and 10 add 40, while 10 and 30 add
                // 0.
                for (const auto& pq : pairs) sum += (pq[0] - pq[1]) + std::abs(pq[0] - pq[1]);
            }
            return sum;
        });
}

int BitmapsMittelnGmcppHMap(const TIEBitmap& source, TIEBitmap& destination, float f, int k,
                            TIEBitmap& indexMap, TIEBitmap& measureMap, int value) {
    if (int e = BildPruefen(source, destination)) return e;
    if (int e = KartePruefen(source, measureMap)) return e;
    if (int e = KartePruefen(source, indexMap)) return e;
    if (k < 1) return ERR_FILTERARRAYDIMENSIONFALSCH;
    Als16g(measureMap);
    Als16g(indexMap);
    // This form uses centres 2 apart with adjacent marks, and a border of k, which covers the ±1
    // reads.
    return Flecken(source, destination, f, k, measureMap, &indexMap, value, k, 2, 1, k / 2 + 1,
                   [](const TIEBitmap& s, int x, int y) {
                       int64_t sum = 0;
                       const uint8_t* centre = s.ScanLine(y) + 3 * x;
                       for (int dy = -1; dy <= 1; ++dy) {
                           const uint8_t* row = s.ScanLine(y + dy);
                           for (int dx = -1; dx <= 1; ++dx) {
                               if (dx == 0 && dy == 0) continue;
                               for (int c = 0; c < 3; ++c)
                                   sum += std::abs(centre[c] - row[3 * (x + dx) + c]);
                           }
                       }
                       return sum;
                   });
}
