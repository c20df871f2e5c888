/*
 * Reduces a bitmap by an integer factor per axis through block means, subsampling, block maxima or
 * minima, and enlarges it by copying each pixel into an F x F block or by placing it at the block
 * centre. Each public entry picks a factor and a kind. Reduziere and Vergroessere run their kernel
 * inside OhneAlias. The kernels allocate the destination, dispatch on the pixel format to typed
 * row pointers and report progress per output row. The 2 x 2 mean has its own row loop with an
 * SSSE3 path for 3-byte pixels, chosen once at startup, and the 16 (subsampling) and 64 reductions
 * chain f = 2 steps through Zweimal.
 */
#include "imaging/bitmap/Skalierung.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterPass.h"

using filter_detail::OhneAlias;

namespace {

// Reduction kinds: block mean, one subsampled pixel, block maximum and block minimum; each
// ReduziereDirekt instance is fixed to one of them by its template argument.
enum class Art { Mittel, Einfach, Max, Min };

// Offset of the subsampled pixel inside its block.
constexpr int EinfachPos(int f) { return f == 5 ? 2 : f == 7 ? 3 : f == 9 ? 4 : 0; }

// Integer block mean, truncated: f = 2 and f = 4 divide by 4 and 16 with shifts, and other factors
// divide by f * f; e.g. f = 3 with sum 2000 gives 222.
template <class T>
constexpr T Mittelwert(uint32_t sum, int f) {
    if (f == 2) return static_cast<T>(sum >> 2);
    if (f == 4) return static_cast<T>(sum >> 4);
    return static_cast<T>(sum / static_cast<uint32_t>(f * f));
}

// Float counterpart: it multiplies by the reciprocal for f = 2 and f = 4 and divides otherwise.
constexpr float MittelwertF(float sum, int f) {
    if (f == 2) return sum * 0.25f;
    if (f == 4) return sum * 0.0625f;
    return sum / static_cast<float>(f * f);
}

// Generic kernel for factor F: for each output row it gathers the F source rows of the block, then
// for each pixel the F column offsets, and reduces every channel over the F x F samples. Even 81
// samples of 16 bits fit in the uint32_t sum.
template <int F, Art A>
void ReduziereDirekt(const TIEBitmap& src, TIEBitmap& dst) {
    const int W = src.Width(), H = src.Height();
    // Integer division drops the last W mod F columns and H mod F rows; e.g. W = 10 and F = 3 give
    // W2 = 3, reading columns -1..7.
    const int W2 = W / F, H2 = H / F;
    dst.Allocate(W2, H2, src.PixelFormat());
    // Allocate has already zeroed dst, so a source smaller than one block needs no further work.
    if (W2 <= 0 || H2 <= 0) return;
    // The f = 3 blocks start one column and row before 3x (3y); -1 is read as 1.
    constexpr int off = F == 3 ? -1 : 0;
    // Mirrors negative indices; only -1 occurs (F = 3 at column or row 0), and it is read as 1.
    auto index = [](int i) { return i < 0 ? -i : i; };
    DispatchWorkFormat(src.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        const T* rows[F];
        for (int y = 0; y < H2; ++y) {
            for (int j = 0; j < F; ++j) rows[j] = src.Row<T>(index(F * y + off + j));
            T* out = dst.Row<T>(y);
            for (int x = 0; x < W2; ++x) {
                int cols[F];
                for (int i = 0; i < F; ++i) cols[i] = index(F * x + off + i) * C;
                for (int c = 0; c < C; ++c) {
                    if constexpr (A == Art::Einfach) {
                        // Offset of the subsampled pixel in its block: F = 2 uses 0 (pixel 2x); F
                        // = 3 uses 0, which with off = -1 is pixel 3x - 1; F = 5 uses 2, the
                        // centre 5x + 2.
                        constexpr int e = EinfachPos(F);
                        out[x * C + c] = rows[e][cols[e] + c];
                    } else if constexpr (A == Art::Mittel) {
                        if constexpr (std::is_same_v<T, float>) {
                            float sum = 0.0f;
                            for (int j = 0; j < F; ++j)
                                for (int i = 0; i < F; ++i) sum += rows[j][cols[i] + c];
                            out[x * C + c] = MittelwertF(sum, F);
                        } else {
                            uint32_t sum = 0;
                            for (int j = 0; j < F; ++j)
                                for (int i = 0; i < F; ++i) sum += rows[j][cols[i] + c];
                            out[x * C + c] = Mittelwert<T>(sum, F);
                        }
                    } else {
                        // Max and Min start from the block's first sample and compare it against
                        // every sample of the block.
                        T v = rows[0][cols[0] + c];
                        for (int j = 0; j < F; ++j)
                            for (int i = 0; i < F; ++i) {
                                const T s = rows[j][cols[i] + c];
                                if (A == Art::Max ? s > v : s < v) v = s;
                            }
                        out[x * C + c] = v;
                    }
                }
            }
            BildFilterProgress(y, H2);
        }
    });
}

// One row of 2 x 2 means of 3-byte pixels: rows a and b give w2 output pixels at out.
void Ein04telZeile24(const uint8_t* a, const uint8_t* b, int w2, uint8_t* out) {
    // Output byte i = 3x + c comes from input bytes 6x + c and 6x + c + 3 of both rows; e.g. i = 4
    // (x = 1, c = 1) gives j = 7.
    for (int i = 0; i < 3 * w2; ++i) {
        const int j = 2 * i - i % 3;  // first byte of the pair: 6x + c
        out[i] =
            static_cast<uint8_t>((static_cast<unsigned>(a[j]) + a[j + 3] + b[j] + b[j + 3]) >> 2);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight output pixels at a time: t[j] = a[j] + a[j + 3] + b[j] + b[j + 3] in 16-bit lanes over
// 48 input bytes, t >> 2 packed to bytes, then the bytes 6x + c (c < 3) gathered by shuffles.
// rowBytes bounds the reads (3 bytes beyond each block of 48).
__attribute__((target("ssse3"))) void Ein04telZeile24Ssse3(const uint8_t* a, const uint8_t* b,
                                                           int w2, int rowBytes, uint8_t* out) {
    // Byte of t kept for output byte o: 6 * (o / 3) + o % 3; -1 takes nothing.
    alignas(16) static constexpr int8_t kA0[16] = {0,  1,  2,  6,  7,  8,  12, 13,
                                                   14, -1, -1, -1, -1, -1, -1, -1};
    // Output bytes 9..15 need t bytes 18..30, which are bytes 2..14 of t1. kB1 and kB2 then fill
    // output bytes 16..23 from t1 byte 15 (t byte 31) and from t2 bytes 0..12.
    alignas(16) static constexpr int8_t kA1[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                   -1, 2,  3,  4,  8,  9,  10, 14};
    alignas(16) static constexpr int8_t kB1[16] = {15, -1, -1, -1, -1, -1, -1, -1,
                                                   -1, -1, -1, -1, -1, -1, -1, -1};
    alignas(16) static constexpr int8_t kB2[16] = {-1, 0,  4,  5,  6,  10, 11, 12,
                                                   -1, -1, -1, -1, -1, -1, -1, -1};
    const __m128i sA0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kA0));
    const __m128i sA1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kA1));
    const __m128i sB1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kB1));
    const __m128i sB2 = _mm_load_si128(reinterpret_cast<const __m128i*>(kB2));
    const __m128i z = _mm_setzero_si128();
    // quarter yields 16 consecutive t bytes. The largest value is 4 * 255 >> 2 = 255, so the
    // unsigned saturating pack never clips.
    const auto quarter = [&](const uint8_t* pa, const uint8_t* pb) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
        const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 3));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 3));
        const __m128i lo =
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a0, z), _mm_unpacklo_epi8(a3, z)),
                          _mm_add_epi16(_mm_unpacklo_epi8(b0, z), _mm_unpacklo_epi8(b3, z)));
        const __m128i hi =
            _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a0, z), _mm_unpackhi_epi8(a3, z)),
                          _mm_add_epi16(_mm_unpackhi_epi8(b0, z), _mm_unpackhi_epi8(b3, z)));
        return _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2));
    };
    int x = 0;
    // The third quarter reads up to byte 6x + 50 (offset 32 + 3 + 15), hence the bound 6x + 51 <=
    // rowBytes. Pixels left after the last full group of 8 go to the scalar loop.
    for (; x + 8 <= w2 && 6 * x + 51 <= rowBytes; x += 8) {
        const uint8_t* pa = a + 6 * x;
        const uint8_t* pb = b + 6 * x;
        const __m128i t0 = quarter(pa, pb), t1 = quarter(pa + 16, pb + 16),
                      t2 = quarter(pa + 32, pb + 32);
        const __m128i lo = _mm_or_si128(_mm_shuffle_epi8(t0, sA0), _mm_shuffle_epi8(t1, sA1));
        const __m128i hi = _mm_or_si128(_mm_shuffle_epi8(t1, sB1), _mm_shuffle_epi8(t2, sB2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), lo);
        // Each step writes 24 output bytes: 16 from lo and the low 8 of hi.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x + 16), hi);
    }
    Ein04telZeile24(a + 6 * x, b + 6 * x, w2 - x, out + 3 * x);
}

// Probed once during static initialisation; every later call uses that result.
const bool kSsse3 = __builtin_cpu_supports("ssse3");
#endif

// 2 x 2 mean on row pointers: the main road of the pyramids.
void Ein04telMittel(const TIEBitmap& src, TIEBitmap& dst) {
    // An odd last column or row is dropped, as in ReduziereDirekt.
    const int W2 = src.Width() / 2, H2 = src.Height() / 2;
    dst.Allocate(W2, H2, src.PixelFormat());
    if (W2 <= 0 || H2 <= 0) return;
    DispatchWorkFormat(src.PixelFormat(), [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::Traits::channels;
        for (int y = 0; y < H2; ++y) {
            const T* a = src.Row<T>(2 * y);
            const T* b = src.Row<T>(2 * y + 1);
            T* out = dst.Row<T>(y);
            // 8-bit 3-channel rows take the byte-wise kernels. rowBytes is 3 * width, the pixel
            // bytes of one row, which bounds the SIMD loads.
            if constexpr (std::is_same_v<T, uint8_t> && C == 3) {
#if defined(__x86_64__) || defined(__i386__)
                if (kSsse3)
                    Ein04telZeile24Ssse3(a, b, W2, 3 * src.Width(), out);
                else
#endif
                    Ein04telZeile24(a, b, W2, out);
                BildFilterProgress(y, H2);
                continue;
            }
            for (int x = 0; x < W2; ++x)
                for (int c = 0; c < C; ++c) {
                    const int i = 2 * x * C + c;
                    // The float sum is bracketed in a fixed order and scaled by 0.25. Integers
                    // truncate with >> 2, the same rounding as Ein04telZeile24.
                    if constexpr (std::is_same_v<T, float>)
                        out[x * C + c] = (((a[i] + a[i + C]) + b[i]) + b[i + C]) * 0.25f;
                    else
                        out[x * C + c] = static_cast<T>(
                            (static_cast<uint32_t>(a[i]) + a[i + C] + b[i] + b[i + C]) >> 2);
                }
            BildFilterProgress(y, H2);
        }
    });
}

template <int F, Art A>
void Reduziere(const TIEBitmap& source, TIEBitmap& destination) {
    // The kernels call dst.Allocate, which drops dst's pixels, before they read src. They run on
    // the pair that OhneAlias hands this lambda, and the S variants pass one bitmap as both
    // arguments.
    OhneAlias(source, destination, [](const TIEBitmap& s, TIEBitmap& d) {
        // The 2 x 2 mean goes to the row-pointer kernel, and every other factor and kind goes to
        // ReduziereDirekt.
        if constexpr (F == 2 && A == Art::Mittel)
            Ein04telMittel(s, d);
        else
            ReduziereDirekt<F, A>(s, d);
    });
}

// Upscaling by F: with Mitte = false each pixel fills its F x F block; with Mitte = true it is
// written only at the block centre ((F - 1) / 2 in each axis), and the rest stays zero from
// Allocate.
template <int F, bool Mitte>
void Vergroessere(const TIEBitmap& source, TIEBitmap& destination) {
    OhneAlias(source, destination, [](const TIEBitmap& src, TIEBitmap& dst) {
        const int W = src.Width(), H = src.Height();
        dst.Allocate(F * W, F * H, src.PixelFormat());  // zero-filled
        // The centre variants leave out the last m source columns and rows; e.g. F = 3 and W = 10
        // give cols = 8, placing source columns 0..7 at destination columns 1, 4, ..., 22 of 30.
        constexpr int m = F == 2 ? 0 : F == 3 ? 2 : F == 5 ? 3 : 4;
        const int rows = Mitte ? H - m : H, cols = Mitte ? W - m : W;
        const int teiler = F == 2 ? H : std::max(H - m, 1);
        if (rows <= 0 || cols <= 0) return;
        DispatchWorkFormat(src.PixelFormat(), [&](auto tag) {
            using T = typename decltype(tag)::Sample;
            constexpr int C = decltype(tag)::Traits::channels;
            constexpr int mitte = (F - 1) / 2;
            for (int y = 0; y < rows; ++y) {
                const T* s = src.Row<T>(y);
                if constexpr (Mitte) {
                    T* out = dst.Row<T>(F * y + mitte);
                    for (int x = 0; x < cols; ++x)
                        for (int c = 0; c < C; ++c) out[(F * x + mitte) * C + c] = s[x * C + c];
                } else {
                    // The block's first row is built by repeating each pixel F times, then copied
                    // byte by byte to the F - 1 rows below. bytes covers only the pixel data, so
                    // row padding stays zero.
                    T* out = dst.Row<T>(F * y);
                    for (int x = 0; x < cols; ++x)
                        for (int i = 0; i < F; ++i)
                            for (int c = 0; c < C; ++c) out[(F * x + i) * C + c] = s[x * C + c];
                    const size_t bytes = static_cast<size_t>(F * cols * C) * sizeof(T);
                    for (int j = 1; j < F; ++j)
                        std::copy_n(dst.ScanLine(F * y), bytes, dst.ScanLine(F * y + j));
                }
                BildFilterProgress(y, teiler);
            }
        });
    });
}

// Applies Op mal times, alternating between two local bitmaps. source is read only by the first
// call and destination is written only by the final move, so the two may be one bitmap. Each step
// truncates, so a chained mean is a mean of truncated means rather than one 8 x 8 mean.
template <void (*Op)(const TIEBitmap&, TIEBitmap&)>
void Zweimal(const TIEBitmap& source, TIEBitmap& destination, int mal) {
    TIEBitmap a, b;
    Op(source, a);
    for (int i = 1; i < mal; ++i) {
        Op(a, b);
        std::swap(a, b);
    }
    destination = std::move(a);
}

}  // namespace

void BitmapEin04telEinfach(const TIEBitmap& s, TIEBitmap& d) { Reduziere<2, Art::Einfach>(s, d); }
void BitmapEin04tel(const TIEBitmap& s, TIEBitmap& d) { Reduziere<2, Art::Mittel>(s, d); }
void BitmapEin04telMax(const TIEBitmap& s, TIEBitmap& d) { Reduziere<2, Art::Max>(s, d); }
void BitmapEin04telMin(const TIEBitmap& s, TIEBitmap& d) { Reduziere<2, Art::Min>(s, d); }
void BitmapEin09telEinfach(const TIEBitmap& s, TIEBitmap& d) { Reduziere<3, Art::Einfach>(s, d); }
void BitmapEin09tel(const TIEBitmap& s, TIEBitmap& d) { Reduziere<3, Art::Mittel>(s, d); }
void BitmapEin09telMax(const TIEBitmap& s, TIEBitmap& d) { Reduziere<3, Art::Max>(s, d); }
void BitmapEin09telMin(const TIEBitmap& s, TIEBitmap& d) { Reduziere<3, Art::Min>(s, d); }
// Two subsampling steps pick source pixel (4x, 4y).
void BitmapEin16telEinfach(const TIEBitmap& s, TIEBitmap& d) {
    Zweimal<BitmapEin04telEinfach>(s, d, 2);
}
void BitmapEin16tel(const TIEBitmap& s, TIEBitmap& d) { Reduziere<4, Art::Mittel>(s, d); }
void BitmapEin25telEinfach(const TIEBitmap& s, TIEBitmap& d) { Reduziere<5, Art::Einfach>(s, d); }
void BitmapEin25tel(const TIEBitmap& s, TIEBitmap& d) { Reduziere<5, Art::Mittel>(s, d); }
void BitmapEin49telEinfach(const TIEBitmap& s, TIEBitmap& d) { Reduziere<7, Art::Einfach>(s, d); }
void BitmapEin49tel(const TIEBitmap& s, TIEBitmap& d) { Reduziere<7, Art::Mittel>(s, d); }
// Three subsampling steps pick source pixel (8x, 8y).
void BitmapEin64telEinfach(const TIEBitmap& s, TIEBitmap& d) {
    Zweimal<BitmapEin04telEinfach>(s, d, 3);
}
void BitmapEin64tel(const TIEBitmap& s, TIEBitmap& d) { Zweimal<BitmapEin04tel>(s, d, 3); }
void BitmapEin81telEinfach(const TIEBitmap& s, TIEBitmap& d) { Reduziere<9, Art::Einfach>(s, d); }

// The S variants pass the image as both source and destination.
void BitmapEin04telEinfachS(TIEBitmap& i) { BitmapEin04telEinfach(i, i); }
void BitmapEin04telS(TIEBitmap& i) { BitmapEin04tel(i, i); }
void BitmapEin04telMaxS(TIEBitmap& i) { BitmapEin04telMax(i, i); }
void BitmapEin04telMinS(TIEBitmap& i) { BitmapEin04telMin(i, i); }
void BitmapEin09telEinfachS(TIEBitmap& i) { BitmapEin09telEinfach(i, i); }
void BitmapEin09telS(TIEBitmap& i) { BitmapEin09tel(i, i); }
void BitmapEin09telMaxS(TIEBitmap& i) { BitmapEin09telMax(i, i); }
void BitmapEin09telMinS(TIEBitmap& i) { BitmapEin09telMin(i, i); }
void BitmapEin16telEinfachS(TIEBitmap& i) { BitmapEin16telEinfach(i, i); }
void BitmapEin16telS(TIEBitmap& i) { BitmapEin16tel(i, i); }
void BitmapEin25telEinfachS(TIEBitmap& i) { BitmapEin25telEinfach(i, i); }
void BitmapEin25telS(TIEBitmap& i) { BitmapEin25tel(i, i); }
void BitmapEin49telEinfachS(TIEBitmap& i) { BitmapEin49telEinfach(i, i); }
void BitmapEin49telS(TIEBitmap& i) { BitmapEin49tel(i, i); }
void BitmapEin64telEinfachS(TIEBitmap& i) { BitmapEin64telEinfach(i, i); }
void BitmapEin64telS(TIEBitmap& i) { BitmapEin64tel(i, i); }
void BitmapEin81telEinfachS(TIEBitmap& i) { BitmapEin81telEinfach(i, i); }

// The upscalers, with S forms below that again pass one bitmap as both arguments.
void Bitmap04fachEinfach(const TIEBitmap& s, TIEBitmap& d) { Vergroessere<2, false>(s, d); }
void Bitmap09fach(const TIEBitmap& s, TIEBitmap& d) { Vergroessere<3, false>(s, d); }
void Bitmap09fachsimpel(const TIEBitmap& s, TIEBitmap& d) { Vergroessere<3, true>(s, d); }
void Bitmap25fach(const TIEBitmap& s, TIEBitmap& d) { Vergroessere<5, false>(s, d); }
void Bitmap49fach(const TIEBitmap& s, TIEBitmap& d) { Vergroessere<7, false>(s, d); }
void Bitmap49fachEinfach(const TIEBitmap& s, TIEBitmap& d) { Vergroessere<7, true>(s, d); }
void Bitmap04fachEinfachS(TIEBitmap& i) { Bitmap04fachEinfach(i, i); }
void Bitmap09fachS(TIEBitmap& i) { Bitmap09fach(i, i); }
void Bitmap09fachsimpelS(TIEBitmap& i) { Bitmap09fachsimpel(i, i); }
void Bitmap25fachS(TIEBitmap& i) { Bitmap25fach(i, i); }
void Bitmap49fachS(TIEBitmap& i) { Bitmap49fach(i, i); }
void Bitmap49fachEinfachS(TIEBitmap& i) { Bitmap49fachEinfach(i, i); }
