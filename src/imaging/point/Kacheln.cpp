/*
 * Stamps a square ie16g brush into RGB images through a 16-bit z-buffer, stamps brush maxima into
 * ie16g maps, and estimates noise and mean colour of ie24RGB images. CopyPicPart and
 * CopyPicPartdiff dispatch on the output format to CopyPicPartT and CopyPicPartdiffT. These clip
 * the brush to the bitmaps and hand each tile row to StempelLauf through TileZeilen. StempelLauf
 * blends eight pixels at a time with Stempel8 under SSE2 and the rest with Stempel. The z-buffer
 * is shared across stamps: a pixel changes only under a weight above its stored one.
 */
#include "imaging/point/Kacheln.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/TThreadPool.h"
#include "imaging/bitmap/BildFilterBasis.h"

namespace {

// Tile pixels from which a stamp runs its rows on the workers.
constexpr int64_t kParallelAb = 64 * 1024;

// Mixes source and base under weight g, in 32 bits (the 16-bit sum always fits).
template <class S>
inline S Mische(uint32_t g, S s, S b) {
    // Example: g 32768, s 200, b 100 gives (6553600 + 3276700) / 65535 = 150; g 65535 returns s
    // and g 0 returns b.
    return static_cast<S>((g * s + (65535u - g) * b) / 65535u);
}

template <class Tag>
bool StempelFormate(const TIEBitmap& brush, const TIEBitmap& base, const TIEBitmap& zbuffer,
                    const TIEBitmap& source, const TIEBitmap& output) {
    // Any mismatch makes the whole stamp a no-op, so the raw rows read below always have the
    // sample layout of Tag.
    return brush.PixelFormat() == ie16g && zbuffer.PixelFormat() == ie16g &&
           base.PixelFormat() == Tag::format && source.PixelFormat() == Tag::format &&
           output.PixelFormat() == Tag::format;
}

// One target pixel: blend when the brush weight beats the z-buffer.
template <class S>
inline void Stempel(uint16_t g, uint16_t& z, const S* s, const S* b, S* out) {
    // Because the test is strict, a zero weight never writes, and a z of 65535 blocks every later
    // stamp at that pixel.
    if (z >= g) return;
    out[0] = Mische<S>(g, s[0], b[0]);
    out[1] = Mische<S>(g, s[1], b[1]);
    out[2] = Mische<S>(g, s[2], b[2]);
    z = g;
}

#if defined(__SSE2__)
// Mische for eight samples (8 or 16 bits, held in 16-bit lanes) under eight weights.
inline __m128i Mische8(__m128i g, __m128i s, __m128i b) {
    const __m128i ng = _mm_xor_si128(g, _mm_set1_epi16(-1));  // 65535 - g
    // SSE2 multiplies only 16-bit lanes. mullo and mulhi_epu16 give the low and high halves of
    // each unsigned 32-bit product, and the unpacks below rejoin them.
    const __m128i gsLo = _mm_mullo_epi16(g, s), gsHi = _mm_mulhi_epu16(g, s);
    const __m128i nbLo = _mm_mullo_epi16(ng, b), nbHi = _mm_mulhi_epu16(ng, b);
    // x / 65535 == (x + 1 + (x >> 16)) >> 16 for every x up to 65535 * 65535; the quotient is
    // sign-extended from 16 bits so that the signed pack keeps its bits.
    auto teilen = [](__m128i x) {
        x = _mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 16));
        // Example: 9830300 gives (9830300 + 1 + 150) >> 16 = 150, as 9830300 / 65535 does. A
        // quotient of 40000 becomes -25536 and packs back to 0x9C40; unextended, it would saturate
        // to 32767.
        return _mm_srai_epi32(_mm_slli_epi32(_mm_srli_epi32(x, 16), 16), 16);
    };
    const __m128i lo =
        teilen(_mm_add_epi32(_mm_unpacklo_epi16(gsLo, gsHi), _mm_unpacklo_epi16(nbLo, nbHi)));
    const __m128i hi =
        teilen(_mm_add_epi32(_mm_unpackhi_epi16(gsLo, gsHi), _mm_unpackhi_epi16(nbLo, nbHi)));
    return _mm_packs_epi32(lo, hi);
}

// Eight pixel values spread over their 24 samples: (0 0 0 1 1 1 2 2), (2 3 3 3 4 4 4 5),
// (5 5 6 6 6 7 7 7).
inline void Dreifach(__m128i v, __m128i& a, __m128i& b, __m128i& c) {
    // Widens eight per-pixel values to the three interleaved samples of each pixel, so weights and
    // masks line up with the registers from Laden24.
    const __m128i unten = _mm_unpacklo_epi64(v, v), oben = _mm_unpackhi_epi64(v, v);
    a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(unten, _MM_SHUFFLE(1, 0, 0, 0)),
                            _MM_SHUFFLE(2, 2, 1, 1));
    b = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 2)),
                            _MM_SHUFFLE(1, 0, 0, 0));
    c = _mm_shufflehi_epi16(_mm_shufflelo_epi16(oben, _MM_SHUFFLE(2, 2, 1, 1)),
                            _MM_SHUFFLE(3, 3, 3, 2));
}

// The 24 samples of eight pixels as three registers of 16-bit values, and back.
inline void Laden24(const uint16_t* p, __m128i v[3]) {
    for (int i = 0; i < 3; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * i));
}
inline void Speichern24(uint16_t* p, const __m128i v[3]) {
    for (int i = 0; i < 3; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8 * i), v[i]);
}
// Reads exactly 24 bytes (16 + 8) and widens them to 16-bit lanes. Speichern24 writes the same 24
// bytes back, packing with unsigned saturation, which never clips results of at most 255.
inline void Laden24(const uint8_t* p, __m128i v[3]) {
    const __m128i null = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    v[0] = _mm_unpacklo_epi8(a, null);
    v[1] = _mm_unpackhi_epi8(a, null);
    v[2] = _mm_unpacklo_epi8(b, null);
}
inline void Speichern24(uint8_t* p, const __m128i v[3]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v[0], v[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm_packus_epi16(v[2], v[2]));
}

// Eight stamps: out and z as Stempel leaves them.
template <class S, int step>
inline void Stempel8(const uint16_t* pin, uint16_t* z, const S* s, const S* b, S* out) {
    __m128i g;
    if constexpr (step > 0) {
        g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pin));
    } else {  // pin[0], pin[-1], .. pin[-7]
        g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pin - 7));
        // Swapping the 64-bit halves and then reversing each half turns pin[-7] .. pin[0] into
        // pin[0] .. pin[-7].
        g = _mm_shuffle_epi32(g, _MM_SHUFFLE(1, 0, 3, 2));
        g = _mm_shufflehi_epi16(_mm_shufflelo_epi16(g, _MM_SHUFFLE(0, 1, 2, 3)),
                                _MM_SHUFFLE(0, 1, 2, 3));
    }
    const __m128i zv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z));
    const __m128i vorz = _mm_set1_epi16(static_cast<short>(0x8000));
    // SSE2 compares 16-bit lanes only as signed, so flipping the top bit of both sides gives the
    // unsigned g > z. For example, 40000 against 100 becomes 7232 > -32668, where a plain signed
    // test would see -25536.
    const __m128i an = _mm_cmpgt_epi16(_mm_xor_si128(g, vorz), _mm_xor_si128(zv, vorz));
    if (_mm_movemask_epi8(an) == 0) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(z),
                     _mm_or_si128(_mm_and_si128(an, g), _mm_andnot_si128(an, zv)));
    __m128i gw[3], mw[3], sv[3], bv[3], ov[3];
    Dreifach(g, gw[0], gw[1], gw[2]);
    Dreifach(an, mw[0], mw[1], mw[2]);
    Laden24(s, sv);
    Laden24(b, bv);
    // The current output is loaded so that losing pixels keep their samples when all 24 are stored
    // back.
    Laden24(out, ov);
    for (int i = 0; i < 3; ++i)
        ov[i] = _mm_or_si128(_mm_and_si128(mw[i], Mische8(gw[i], sv[i], bv[i])),
                             _mm_andnot_si128(mw[i], ov[i]));
    Speichern24(out, ov);
}
#endif

// One run of len target pixels from z, s, b and out on: pixel t takes the brush weight
// pin[step * t], eight pixels at a time where the processor allows.
template <class S, int step>
inline void StempelLauf(const uint16_t* pin, uint16_t* z, const S* s, const S* b, S* out, int len) {
    int t = 0;
#if defined(__SSE2__)
    // Each pixel advances pin by step, z by 1, and s, b and out by 3 samples; the leftover len % 8
    // pixels go through Stempel.
    for (; t + 8 <= len; t += 8)
        Stempel8<S, step>(pin + step * t, z + t, s + 3 * t, b + 3 * t, out + 3 * t);
#endif
    for (; t < len; ++t) Stempel<S>(pin[step * t], z[t], s + 3 * t, b + 3 * t, out + 3 * t);
}

// Runs fn(r) for the tile rows 0 .. rows - 1: large brushes on the workers (every row writes
// its own target row), small ones at once.
template <class Fn>
void TileZeilen(int rows, int cols, const Fn& fn) {
    // Rows times clipped columns, in 64 bits: a 256 x 256 brush fully inside reaches 65536 and
    // goes to the workers, while 255 x 255 (65025) runs here.
    if (static_cast<int64_t>(rows) * cols < kParallelAb) {
        for (int r = 0; r < rows; ++r) fn(r);
        return;
    }
    // std::cref makes the std::function refer to fn rather than copy it. Rows may run at once only
    // because each r writes a different target row.
    const std::function<void(int)> zeile = std::cref(fn);
    TParallel::For(16, 0, rows - 1, zeile);
}

template <class Tag>
void CopyPicPartT(int x, int y, int W, int H, const TIEBitmap& brush, const TIEBitmap& base,
                  TIEBitmap& zbuffer, const TIEBitmap& source, TIEBitmap& output) {
    using S = typename Tag::Sample;
    if (!StempelFormate<Tag>(brush, base, zbuffer, source, output)) return;
    // The given bounds, never beyond any of the four bitmaps.
    W = std::min({W, base.Width(), zbuffer.Width(), source.Width(), output.Width()});
    H = std::min({H, base.Height(), zbuffer.Height(), source.Height(), output.Height()});
    // Only the first n brush rows are used; a brush lower than it is wide uses all its rows.
    const int n = brush.Width(), half = n / 2;
    const int rows = std::min(n, brush.Height());
    // k0 .. k1 - 1 are the tile columns whose target x - half + k lies in [0, W). With n 9 (half
    // 4) and W 100, x 2 gives columns 2 .. 8 on targets 0 .. 6, and x 98 gives 0 .. 5 on targets
    // 94 .. 99.
    const int k0 = std::max(0, half - x), k1 = std::min(n, W - x + half);
    if (k0 >= k1) return;
    const int tx0 = x - half + k0;
    TileZeilen(rows, k1 - k0, [&](int r) {
        const int ty = y - half + r;
        // Rows above or below the image are skipped one by one; the columns were clipped once for
        // all rows.
        if (ty < 0 || ty >= H) return;
        StempelLauf<S, 1>(brush.Row<uint16_t>(r) + k0, zbuffer.Row<uint16_t>(ty) + tx0,
                          source.template Row<S>(ty) + 3 * tx0, base.template Row<S>(ty) + 3 * tx0,
                          output.template Row<S>(ty) + 3 * tx0, k1 - k0);
    });
}

template <class Tag>
void CopyPicPartdiffT(int xs, int ys, int xt, int yt, int Ws, int Hs, int Wt, int Ht,
                      const TIEBitmap& brush, const TIEBitmap& base, TIEBitmap& zbuffer,
                      const TIEBitmap& source, TIEBitmap& output) {
    using S = typename Tag::Sample;
    if (!StempelFormate<Tag>(brush, base, zbuffer, source, output)) return;
    Ws = std::min(Ws, source.Width());
    Hs = std::min(Hs, source.Height());
    Wt = std::min({Wt, base.Width(), zbuffer.Width(), output.Width()});
    Ht = std::min({Ht, base.Height(), zbuffer.Height(), output.Height()});
    const int n = brush.Width(), half = n / 2;
    const int rows = std::min(n, brush.Height());
    // Tile columns whose target (xt + half - k) and source (xs + half - k) both lie inside.
    const int k0 = std::max({0, xt + half - Wt + 1, xs + half - Ws + 1});
    // Example: half 4, n 9, Wt = Ws = 100, xt 1, xs 50 give k0 = max(0, -94, -45) = 0 and k1 =
    // min(9, 6, 55) = 6, so k 0 .. 5 write targets 5 down to 0.
    const int k1 = std::min({n, xt + half + 1, xs + half + 1});
    if (k0 >= k1) return;
    // Here a tile pixel may read a source pixel that the same stamp wrote earlier. Stempel8 loads
    // all eight sources before writing, and rows may run on workers, so that path could give
    // different results; this loop keeps one fixed order.
    if (&source == &output) {
        // Reading what this stamp writes: one pixel after another, in tile order.
        for (int r = 0; r < rows; ++r) {
            const int ty = yt + half - r, sy = ys + half - r;
            if (ty < 0 || ty >= Ht || sy < 0 || sy >= Hs) continue;
            for (int k = k0; k < k1; ++k) {
                const int tx = xt + half - k, sx = xs + half - k;
                Stempel<S>(brush.Row<uint16_t>(r)[k], zbuffer.Row<uint16_t>(ty)[tx],
                           source.template Row<S>(sy) + 3 * sx, base.template Row<S>(ty) + 3 * tx,
                           output.template Row<S>(ty) + 3 * tx);
            }
        }
        return;
    }
    // Left to right in the images, so the tile columns run from k1 - 1 down to k0.
    const int tx0 = xt + half - (k1 - 1), sx0 = xs + half - (k1 - 1);
    TileZeilen(rows, k1 - k0, [&](int r) {
        const int ty = yt + half - r, sy = ys + half - r;
        if (ty < 0 || ty >= Ht || sy < 0 || sy >= Hs) return;
        // The brush pointer starts at column k1 - 1 and walks down with step -1, while z, source,
        // base and output walk right.
        StempelLauf<S, -1>(brush.Row<uint16_t>(r) + (k1 - 1), zbuffer.Row<uint16_t>(ty) + tx0,
                           source.template Row<S>(sy) + 3 * sx0, base.template Row<S>(ty) + 3 * tx0,
                           output.template Row<S>(ty) + 3 * tx0, k1 - k0);
    });
}

// Applies fn(target sample, brush sample) over the tile window of CopyPicPart.
template <class Fn>
void PinselFenster(int x, int y, const TIEBitmap& brush, TIEBitmap& target, Fn fn) {
    // Unlike the stamps, only the target's size bounds the window, and no z-buffer is involved; fn
    // decides the new value.
    if (brush.PixelFormat() != ie16g || target.PixelFormat() != ie16g) return;
    const int n = brush.Width(), half = n / 2;
    const int rows = std::min(n, brush.Height());
    const int W = target.Width(), H = target.Height();
    for (int r = 0; r < rows; ++r) {
        const int ty = y - half + r;
        if (ty < 0 || ty >= H) continue;
        const uint16_t* pin = brush.Row<uint16_t>(r);
        uint16_t* t = target.Row<uint16_t>(ty);
        const int k0 = std::max(0, half - x), k1 = std::min(n, W - x + half);
        for (int k = k0; k < k1; ++k) fn(t[x - half + k], pin[k]);
    }
}

}  // namespace

void CopyPicPart(int x, int y, int W, int H, const TIEBitmap& brush, const TIEBitmap& base,
                 TIEBitmap& zbuffer, const TIEBitmap& source, TIEBitmap& output) {
    // Any output that is not ie48RGB goes to the 24-bit path, whose format check turns other
    // formats into a no-op.
    if (output.PixelFormat() == ie48RGB)
        CopyPicPart48(x, y, W, H, brush, base, zbuffer, source, output);
    else
        CopyPicPart24(x, y, W, H, brush, base, zbuffer, source, output);
}

void CopyPicPart24(int x, int y, int W, int H, const TIEBitmap& brush, const TIEBitmap& base,
                   TIEBitmap& zbuffer, const TIEBitmap& source, TIEBitmap& output) {
    CopyPicPartT<FormatTag<ie24RGB>>(x, y, W, H, brush, base, zbuffer, source, output);
}

void CopyPicPart48(int x, int y, int W, int H, const TIEBitmap& brush, const TIEBitmap& base,
                   TIEBitmap& zbuffer, const TIEBitmap& source, TIEBitmap& output) {
    CopyPicPartT<FormatTag<ie48RGB>>(x, y, W, H, brush, base, zbuffer, source, output);
}

void CopyPicPartdiff(int xs, int ys, int xt, int yt, int Ws, int Hs, int Wt, int Ht,
                     const TIEBitmap& brush, const TIEBitmap& base, TIEBitmap& zbuffer,
                     const TIEBitmap& source, TIEBitmap& output) {
    if (output.PixelFormat() == ie48RGB)
        CopyPicPartdiff48(xs, ys, xt, yt, Ws, Hs, Wt, Ht, brush, base, zbuffer, source, output);
    else
        CopyPicPartdiff24(xs, ys, xt, yt, Ws, Hs, Wt, Ht, brush, base, zbuffer, source, output);
}

void CopyPicPartdiff24(int xs, int ys, int xt, int yt, int Ws, int Hs, int Wt, int Ht,
                       const TIEBitmap& brush, const TIEBitmap& base, TIEBitmap& zbuffer,
                       const TIEBitmap& source, TIEBitmap& output) {
    CopyPicPartdiffT<FormatTag<ie24RGB>>(xs, ys, xt, yt, Ws, Hs, Wt, Ht, brush, base, zbuffer,
                                         source, output);
}

void CopyPicPartdiff48(int xs, int ys, int xt, int yt, int Ws, int Hs, int Wt, int Ht,
                       const TIEBitmap& brush, const TIEBitmap& base, TIEBitmap& zbuffer,
                       const TIEBitmap& source, TIEBitmap& output) {
    CopyPicPartdiffT<FormatTag<ie48RGB>>(xs, ys, xt, yt, Ws, Hs, Wt, Ht, brush, base, zbuffer,
                                         source, output);
}

void setPicPart16g(int x, int y, const TIEBitmap& brush, TIEBitmap& target) {
    // A per-pixel maximum, so repeated or overlapping stamps keep the highest brush value.
    PinselFenster(x, y, brush, target, [](uint16_t& t, uint16_t p) { t = std::max(t, p); });
}

void setPicPart16g(int x, int y, const TIEBitmap& brush, TIEBitmap& target, int c) {
    const int half = brush.Width() / 2;
    if (brush.PixelFormat() != ie16g || half >= brush.Height()) return;
    const int64_t e = brush.Row<uint16_t>(half)[half];
    // A zero centre would divide by zero below.
    if (e == 0) return;
    PinselFenster(x, y, brush, target, [&](uint16_t& t, uint16_t p) {
        // Example: c 30000, centre 60000 and brush 40000 give 20000, so the centre itself maps to
        // c. The 64-bit product and the clamp cover large or negative c.
        const int64_t v = std::clamp<int64_t>(static_cast<int64_t>(c) * p / e, 0, 65535);
        if (v > t) t = static_cast<uint16_t>(v);
    });
}

float FPixelVarianzEstim(const TIEBitmap& image) {
    const TIEPixelFormat f = image.PixelFormat();
    if (f != ie24RGB && f != ie48RGB && f != ie16g && f != ie8g) return 0.0f;
    const int W = image.Width(), H = image.Height();
    // About 30 rows are sampled; images under 30 rows high sample every row.
    const int step = std::max(1, H / 30);
    // ie48RGB, ie16g and ie8g still run the row loop and report progress, but add nothing and
    // return 0.
    const bool rechnen = f == ie24RGB && W >= 4;
    float summe = 0.0f;
    int zeilen = 0;
    for (int y = 0; y < H; y += step) {
        if (rechnen) {
            const uint8_t* p = image.ScanLine(y);  // B, G, R
            const int n = W - 2;
            double s = 0, q = 0;
            // The first pass sums d; the second sums the squared distances from the mean s / n. At
            // pass 0, mittel is computed but not used.
            for (int pass = 0; pass < 2; ++pass) {
                const double mittel = s / n;
                for (int i = 0; i < n; ++i) {
                    const uint8_t* a = p + 3 * i;
                    const uint8_t* b = a + 3;
                    // Bytes run B, G, R: green counts twice, red once and blue not at all. dG 3
                    // and dR 6 give (6 + 6) / 3 = 4, by integer division.
                    const int d = (2 * std::abs(b[1] - a[1]) + std::abs(b[2] - a[2])) / 3;
                    if (pass == 0)
                        s += d;
                    else
                        q += (d - mittel) * (d - mittel);
                }
            }
            summe += static_cast<float>(q / (n - 1));
        }
        ++zeilen;
        BildFilterProgress(y, H);
    }
    return rechnen && zeilen > 0 ? summe / static_cast<float>(zeilen) : 0.0f;
}

int FarbMittel(const TIEBitmap& image) {
    if (image.PixelFormat() != ie24RGB || image.IsEmpty()) return 0;
    const int W = image.Width(), H = image.Height();
    // Whole-image sums in 64 bits: float sums stop counting on camera-size images.
    int64_t sr = 0, sg = 0, sb = 0;
    for (int y = 0; y < H; ++y) {
        const uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < W; ++x, p += 3) {
            sb += p[0];
            sg += p[1];
            sr += p[2];
        }
        BildFilterProgress(y, H);
    }
    const int64_t n = static_cast<int64_t>(W) * H;
    // Example: means R 200, G 100 and B 50 give 200 + 25600 + 3276800 = 3302600. Each mean is at
    // most 255, so the result fits in an int.
    return static_cast<int>(sr / n + 256 * (sg / n) + 65536 * (sb / n));
}
