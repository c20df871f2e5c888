/*
 * Builds two-level images by thresholding grey levels at a median, and measures how much two
 * images differ. The 1-bit conversion gathers a 256-level histogram of grey rows, takes the median
 * level m and sets each pixel above m + 1. ie8g and ie24RGB rows are handled directly, colour
 * converted row by row and large images split into bands for worker threads; other formats go
 * through a grey copy. The grey variants write 0 or 255 from the global median or from the median
 * of each pixel's n by n neighbourhood. The difference measures count differing bits of 1-bit
 * versions or sum channel differences above a threshold, with step 4 sampling every fourth row.
 */
#include "imaging/align/AusrichtenMTB.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "foundation/Konstanten.h"
#include "foundation/TThreadPool.h"
#include "imaging/align/AusrichtenBits.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/BildFormat.h"
#include "imaging/point/BildRaender.h"

namespace {

// An ie8g view of the image: the image itself, or a converted copy kept in `store`.
const TIEBitmap& Grey8(const TIEBitmap& image, TIEBitmap& store) {
    // The returned reference may point into store, so store must outlive its use; ie8g input is
    // returned as is.
    if (image.PixelFormat() == ie8g) return image;
    store.Assign(image);
    store.SetPixelFormat(ie8g);
    return store;
}

// An ie1g view of the image (the bitmap's own conversion for other formats).
const TIEBitmap& Bits1(const TIEBitmap& image, TIEBitmap& store) {
    if (image.PixelFormat() == ie1g) return image;
    store.Assign(image);
    store.SetPixelFormat(ie1g);
    return store;
}

std::array<int64_t, 256> Histogram(const TIEBitmap& grey, bool progress) {
    std::array<int64_t, 256> h{};
    for (int y = 0; y < grey.Height(); ++y) {
        const uint8_t* r = grey.ScanLine(y);
        for (int x = 0; x < grey.Width(); ++x) ++h[r[x]];
        if (progress) BildFilterProgress(y, grey.Height());
    }
    return h;
}

// Set-bit count of every byte value, for the bytewise loops of CountXorBody.
constexpr std::array<uint8_t, 256> kBitsInByte = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] =
            static_cast<uint8_t>((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) + ((i >> 3) & 1) +
                                 ((i >> 4) & 1) + ((i >> 5) & 1) + ((i >> 6) & 1) + ((i >> 7) & 1));
    return t;
}();

// Counts the set bits of a XOR b in rows [y0, y1) and bytes [k0, k1), every `step`-th.
template <class Pop>
[[gnu::always_inline]] inline int CountXorBody(const TIEBitmap& a, const TIEBitmap& b, int step) {
    const int H = a.Height(), R = a.RowLen();
    // Only the central part is compared, rows and bytes from 3 % to 97 %: for H = 1000 and a
    // 100-byte row, rows 30 to 969 and bytes 3 to 96.
    const int y0 = 3 * H / 100, y1 = 97 * H / 100;
    const int k0 = 3 * R / 100, k1 = 97 * R / 100;
    const int hb = b.Height(), rb = b.RowLen();
    int64_t count = 0;
    for (int y = y0; y < y1; y += step) {
        const uint8_t* pa = a.ScanLine(y);
        // Rows and bytes beyond b count as zero in b, so each set bit of a there is a difference;
        // a null pb makes kEnd 0 and skips both xor loops.
        const uint8_t* pb = y < hb ? b.ScanLine(y) : nullptr;
        const int kEnd = std::min(k1, pb ? rb : 0);
        int k = k0;
        // Whole 8-byte words are used only when every byte is wanted; with step 4, every fourth
        // row and every fourth byte from k0 is sampled.
        if (step == 1) {
            for (; k + 8 <= kEnd; k += 8) {
                uint64_t wa, wb;
                std::memcpy(&wa, pa + k, 8);
                std::memcpy(&wb, pb + k, 8);
                count += Pop::Count(wa ^ wb);
            }
        }
        // The byte loop starts where the word loop stopped, so each byte is counted once.
        for (; k < kEnd; k += step) count += kBitsInByte[pa[k] ^ pb[k]];
        for (; k < k1; k += step) count += kBitsInByte[pa[k]];  // beyond b: zero
    }
    return static_cast<int>(count);
}

// Compiled for popcnt, so the inlined body uses the instruction; reached only after HatPopcnt
// reports it.
BRIVEL_POPCNT_TARGET int CountXorHard(const TIEBitmap& a, const TIEBitmap& b, int step) {
    return CountXorBody<PopHard>(a, b, step);
}

int CountXor(const TIEBitmap& a, const TIEBitmap& b, int step) {
    return HatPopcnt() ? CountXorHard(a, b, step) : CountXorBody<PopSoft>(a, b, step);
}

// Inputs not already ie1g are compared through the bitmap's own ie1g conversion, not the median
// threshold.
int DiffNumber(const TIEBitmap& a, const TIEBitmap& b, int step) {
    TIEBitmap sa, sb;
    return CountXor(Bits1(a, sa), Bits1(b, sb), step);
}

template <class Fmt>
float PixelDiff(const TIEBitmap& a, const TIEBitmap& b, int T, int step) {
    using S = typename Fmt::Sample;
    constexpr int C = Fmt::Traits::channels;
    const int W = a.Width(), H = a.Height();
    // A border of min(W, H) / 5 is skipped on each side wherever more than 4 pixels would remain:
    // 100 by 100 compares 20 to 79 each way, and a width of 12 with o = 2 keeps columns 2 to 9.
    const int o = std::min(W, H) / 5;
    int ya = 0, yb = H, xa = 0, xb = W;
    if (H - 2 * o > 4) {
        ya = o;
        yb = H - o;
    }
    if (W - 2 * o > 4) {
        xa = o;
        xb = W - o;
    }
    float sum = 0.0f;
    for (int y = ya; y < yb; y += step) {
        const S* ra = a.Row<S>(y);
        const S* rb = b.Row<S>(y);
        for (int x = xa; x < xb; x += step) {
            int d = 0;
            for (int c = 0; c < C; ++c)
                d += std::abs(static_cast<int>(ra[x * C + c]) - static_cast<int>(rb[x * C + c]));
            // d sums absolute differences over all channels; only pixels with d above T count, and
            // they add all of d, not d - T.
            if (d > T) sum += static_cast<float>(d);
        }
        BildFilterProgress(y, H);
    }
    return sum;
}

float PixelDifferenz(const TIEBitmap& a, const TIEBitmap& b, float t, int step) {
    // Size and format mismatches return their error codes, cast to float, in place of a sum.
    if (a.Height() != b.Height() || a.Width() != b.Width())
        return static_cast<float>(ERR_DIMENSIONENDIFFERENT);
    if (a.PixelFormat() != b.PixelFormat()) return static_cast<float>(ERR_PIXELFORMATDIFFERENT);
    // Stays ERR_PIXELFORMATFALSCH unless DispatchIntFormat runs the lambda for this format.
    float result = static_cast<float>(ERR_PIXELFORMATFALSCH);
    DispatchIntFormat(a.PixelFormat(), [&](auto tag) {
        using Fmt = decltype(tag);
        // t is a fraction of the format's largest sample, rounded half away from zero: 0.1 with a
        // maxValue of 255 gives 25.5, so T = 26.
        const float scaled = t * static_cast<float>(Fmt::Traits::maxValue);
        const int T = static_cast<int>(std::lround(scaled));
        result = PixelDiff<Fmt>(a, b, T, step);
    });
    return result;
}

float PixelMTBDifferenz(const TIEBitmap& a, const TIEBitmap& b, int step) {
    if (a.Height() != b.Height() || a.Width() != b.Width())
        return static_cast<float>(ERR_DIMENSIONENDIFFERENT);
    if (a.PixelFormat() != b.PixelFormat()) return static_cast<float>(ERR_PIXELFORMATDIFFERENT);
    return static_cast<float>(DiffNumber(a, b, step));
}

// 8-bit grey of the source by the bitmap's own conversion, converted in bands of rows so that
// no full-size copy of a colour image is needed.
void GreyInBands(const TIEBitmap& source, TIEBitmap& grey) {
    const int W = source.Width(), H = source.Height();
    grey.Allocate(W, H, ie8g);
    // Only one band of 32 rows is converted at a time, so the extra memory is 32 rows in the
    // source format rather than a full copy.
    constexpr int kBand = 32;
    TIEBitmap band;
    for (int y0 = 0; y0 < H; y0 += kBand) {
        const int rows = std::min(kBand, H - y0);
        band.Allocate(W, rows, source.PixelFormat());
        source.CopyRectTo(band, 0, y0, 0, 0, W, rows);
        band.SetPixelFormat(ie8g);
        for (int y = 0; y < rows; ++y) std::memcpy(grey.ScanLine(y0 + y), band.ScanLine(y), W);
    }
}

// v / 100 for v <= 25500 (the largest weighted sum) by a multiply and a shift.
constexpr unsigned Div100(unsigned v) { return (v * 5243u) >> 19; }
// Checks at compile time that the multiply and shift equal v / 100 for every v up to 25500; 25500
// * 5243 still fits in 32 bits.
constexpr bool Div100Exact() {
    for (unsigned v = 0; v <= 25500; ++v)
        if (Div100(v) != v / 100) return false;
    return true;
}
static_assert(Div100Exact());

// Grey of one ie24RGB row (B, G, R bytes) by the bitmap's own conversion rule.
void GreyRow24(const uint8_t* s, int w, uint8_t* g) {
    // The weights 11, 59 and 30 on bytes 2, 1 and 0 sum to 100, so the sum stays in Div100's
    // checked range and the result within 0 to 255.
    for (int x = 0; x < w; ++x)
        g[x] =
            static_cast<uint8_t>(Div100(11u * s[3 * x + 2] + 59u * s[3 * x + 1] + 30u * s[3 * x]));
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels at a time: the B, G and R bytes gathered with byte shuffles, the weighted sum
// in 16-bit lanes (at most 25500) and Div100 as (v * 5243) >> 16 >> 3.
__attribute__((target("ssse3"))) void GreyRow24Ssse3(const uint8_t* s, int w, uint8_t* g) {
    // Lane of each output byte in the three input vectors (-1: take nothing).
    alignas(16) static constexpr int8_t kSel[3][3][16] = {
        // B
        {{0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13}},
        // G
        {{1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14}},
        // R
        {{2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15}}};
    // The table is 16-byte aligned because the masks are read with an aligned load.
    __m128i sel[3][3];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 3; ++v)
            sel[c][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(kSel[c][v]));
    const __m128i z = _mm_setzero_si128();
    const __m128i wB = _mm_set1_epi16(30), wG = _mm_set1_epi16(59), wR = _mm_set1_epi16(11);
    const __m128i m5243 = _mm_set1_epi16(5243);
    int x = 0;
    // 16 pixels are 48 bytes; the three loads read exactly those and nothing past the 16th pixel.
    for (; x + 16 <= w; x += 16) {
        const uint8_t* p = s + 3 * x;
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        __m128i ch[3];
        // Lanes marked -1 come out of pshufb as zero, so ORing the three shuffles gathers one
        // channel's 16 bytes.
        for (int c = 0; c < 3; ++c)
            ch[c] = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(v0, sel[c][0]), _mm_shuffle_epi8(v1, sel[c][1])),
                _mm_shuffle_epi8(v2, sel[c][2]));
        const auto grey8 = [&](__m128i b, __m128i gg, __m128i r) {
            const __m128i sum =
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, wR), _mm_mullo_epi16(gg, wG)),
                              _mm_mullo_epi16(b, wB));
            // The weighted sum is at most 25500 and fits an unsigned 16-bit lane; mulhi gives (sum
            // * 5243) >> 16 and the shift by 3 completes >> 19, the same as Div100, so results
            // match GreyRow24.
            return _mm_srli_epi16(_mm_mulhi_epu16(sum, m5243), 3);
        };
        const __m128i lo = grey8(_mm_unpacklo_epi8(ch[0], z), _mm_unpacklo_epi8(ch[1], z),
                                 _mm_unpacklo_epi8(ch[2], z));
        const __m128i hi = grey8(_mm_unpackhi_epi8(ch[0], z), _mm_unpackhi_epi8(ch[1], z),
                                 _mm_unpackhi_epi8(ch[2], z));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), _mm_packus_epi16(lo, hi));
    }
    // The fewer than 16 pixels left go through the scalar loop.
    GreyRow24(s + 3 * x, w - x, g + x);
}

// The processor check runs once, during static initialisation.
const bool kSsse3 = __builtin_cpu_supports("ssse3");
#endif

// Bit-reversed bytes: movemask puts pixel x in bit 0, while ie1g rows keep the leftmost pixel in
// the top bit, so 0x01 becomes 0x80.
constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}();

void PackThreshold(const uint8_t* g, int W, int m, uint8_t* d) {
    std::array<uint8_t, 256> set{};
    // A pixel is set only above m + 1, so levels m and m + 1 stay clear.
    for (int v = 0; v < 256; ++v) set[v] = v > m + 1 ? 1 : 0;
    int x = 0;
#if defined(__SSE2__)
    // Unsigned g > t as a signed compare of both biased by 128; t = 255 sets nothing.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    // t is capped at 255; with m of 254 or 255 nothing is set, as in the table, where no level
    // exceeds 255.
    const __m128i t = _mm_set1_epi8(static_cast<char>(std::min(m + 1, 255) ^ 0x80));
    for (; x + 16 <= W; x += 16) {
        const __m128i v =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)), bias);
        const int bits = _mm_movemask_epi8(_mm_cmpgt_epi8(v, t));  // bit i: pixel x + i
        // Sixteen pixels starting at a multiple of 16 fill two whole bytes.
        d[x >> 3] = kReversed[bits & 0xFF];
        d[(x >> 3) + 1] = kReversed[bits >> 8];
    }
#endif
    for (; x + 8 <= W; x += 8)
        d[x >> 3] = static_cast<uint8_t>(set[g[x]] << 7 | set[g[x + 1]] << 6 | set[g[x + 2]] << 5 |
                                         set[g[x + 3]] << 4 | set[g[x + 4]] << 3 |
                                         set[g[x + 5]] << 2 | set[g[x + 6]] << 1 | set[g[x + 7]]);
    // Tail bits are only ORed in, so the last partial byte must arrive with them clear.
    for (; x < W; ++x)
        if (set[g[x]]) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// The first level (0..254) whose running histogram sum exceeds half the pixels, else 255.
int MedianLevel(const std::array<int64_t, 256>& hist, int64_t pixels) {
    // For 10 pixels half is 5; with 3 pixels at level 0 and 3 at level 1 the running sum first
    // exceeds 5 at level 1. Level 255 is never tested; it is the fallback.
    const int64_t half = pixels / 2;
    int64_t run = 0;
    for (int level = 0; level <= 254; ++level) {
        run += hist[level];
        if (run > half) return level;
    }
    return 255;
}

// Grey of one ie24RGB row by the bitmap's own conversion rule.
void GreyRow(const uint8_t* s, int w, uint8_t* g) {
#if defined(__x86_64__) || defined(__i386__)
    if (kSsse3) {
        GreyRow24Ssse3(s, w, g);
        return;
    }
#endif
    GreyRow24(s, w, g);
}

// BitmapMTBBinaer of an ie8g or ie24RGB image in two passes over its rows. Colour rows are
// turned into grey twice, into a row buffer: cheaper than the fresh pages of a grey copy.
// Large images are split into bands of rows for worker threads (each with its own buffer and
// counters; the histogram is their sum).
void MTBBinaerRows(const TIEBitmap& source, TIEBitmap& destination) {
    const int W = source.Width(), H = source.Height();
    // The output is allocated before any work, and an empty allocation ends the call.
    destination.Allocate(W, H, ie1g);
    if (destination.IsEmpty()) return;
    const bool colour = source.PixelFormat() != ie8g;
    constexpr int64_t kBandPixels = 1 << 17;
    constexpr int kMaxBands = 16;
    // One band per 2^17 pixels, clamped to 1 to 16: 512 by 256 runs on the calling thread, 4000 by
    // 3000 uses 16 bands.
    const int bands = static_cast<int>(
        std::clamp<int64_t>(static_cast<int64_t>(W) * H / kBandPixels, 1, kMaxBands));
    const auto bandRows = [&](int band, int& ya, int& yb) {
        // Bands split H in proportion, so each row belongs to exactly one band and bands write
        // disjoint destination rows.
        ya = static_cast<int>(static_cast<int64_t>(H) * band / bands);
        yb = static_cast<int>(static_cast<int64_t>(H) * (band + 1) / bands);
    };
    const auto eachBand = [&](const auto& fn) {
        // A single band runs inline, with no thread-pool call.
        if (bands == 1)
            fn(0);
        else
            TParallel::For(1, 0, bands - 1, fn);
    };
    const auto greyRow = [&](int y, std::vector<uint8_t>& buffer) -> const uint8_t* {
        if (!colour) return source.ScanLine(y);
        GreyRow(source.ScanLine(y), W, buffer.data());
        return buffer.data();
    };
    // Each band fills only its own histogram, so workers share no counters; the histograms are
    // summed after the pass.
    std::vector<std::array<int64_t, 256>> bandHist(static_cast<size_t>(bands));
    eachBand([&](int band) {
        int ya, yb;
        bandRows(band, ya, yb);
        // Each band owns its grey row buffer, left empty for ie8g rows, which are read in place.
        std::vector<uint8_t> buffer(colour ? static_cast<size_t>(W) : 0);
        std::array<std::array<uint32_t, 256>, 4>
            part{};  // four counters hide the store-to-load stalls
        std::array<int64_t, 256>& hist = bandHist[static_cast<size_t>(band)];
        hist.fill(0);
        for (int y = ya; y < yb; ++y) {
            const uint8_t* g = greyRow(y, buffer);
            int x = 0;
            for (; x + 4 <= W; x += 4) {
                ++part[0][g[x]];
                ++part[1][g[x + 1]];
                ++part[2][g[x + 2]];
                ++part[3][g[x + 3]];
            }
            // Leftover pixels of a row go to the first counter.
            for (; x < W; ++x) ++part[0][g[x]];
            // A uint32_t counter gains at most W / 4 + 3 per row; flushing every 1024 rows keeps
            // it below 2^32 for W up to 2^20, and wider rows flush every row.
            if (((y - ya) & 1023) == 1023 || y == yb - 1 ||
                W > (1 << 20)) {  // flush before a counter can overflow
                for (auto& p : part) {
                    for (int v = 0; v < 256; ++v) hist[v] += p[v];
                    p.fill(0);
                }
            }
        }
    });
    std::array<int64_t, 256> hist{};
    for (const auto& h : bandHist)
        for (int v = 0; v < 256; ++v) hist[v] += h[v];
    // The median needs the whole image's histogram, so thresholding starts only after every band
    // has finished the first pass.
    const int m = MedianLevel(hist, static_cast<int64_t>(W) * H);
    // Second pass: colour rows are converted to grey again rather than kept from the first pass.
    eachBand([&](int band) {
        int ya, yb;
        bandRows(band, ya, yb);
        std::vector<uint8_t> buffer(colour ? static_cast<size_t>(W) : 0);
        for (int y = ya; y < yb; ++y)
            PackThreshold(greyRow(y, buffer), W, m, destination.ScanLine(y));
    });
}

}  // namespace

void BitmapMTBBinaer(const TIEBitmap& source, TIEBitmap& destination) {
    // ie8g and ie24RGB rows are thresholded directly when source and destination differ; other
    // formats and aliased calls take the path below.
    if ((source.PixelFormat() == ie8g || source.PixelFormat() == ie24RGB) &&
        &source != &destination) {
        MTBBinaerRows(source, destination);
        return;
    }
    TIEBitmap store;
    if (source.PixelFormat() != ie8g) {
        // ie1g input is converted as a whole copy; every other format except ie8g goes through the
        // banded conversion.
        if (source.PixelFormat() == ie1g) {  // bit rows: convert a copy as a whole
            store.Assign(source);
            store.SetPixelFormat(ie8g);
        } else {
            GreyInBands(source, store);
        }
    }
    // ie8g input is read in place.
    const TIEBitmap& grey = source.PixelFormat() == ie8g ? source : store;
    const int W = grey.Width(), H = grey.Height();
    destination.Allocate(W, H, ie1g);
    if (destination.IsEmpty()) return;
    const auto hist = Histogram(grey, false);
    const int64_t half = static_cast<int64_t>(W) * H / 2;
    int m = 255;
    int64_t run = 0;
    // The same median rule as MedianLevel, followed by the same g > m + 1 packing as
    // PackThreshold, here without SIMD.
    for (int level = 0; level <= 254; ++level) {
        run += hist[level];
        if (run > half) {
            m = level;
            break;
        }
    }
    std::array<uint8_t, 256> set{};
    for (int v = 0; v < 256; ++v) set[v] = v > m + 1 ? 1 : 0;
    for (int y = 0; y < H; ++y) {
        const uint8_t* g = grey.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        int x = 0;
        for (; x + 8 <= W; x += 8)
            d[x >> 3] = static_cast<uint8_t>(
                set[g[x]] << 7 | set[g[x + 1]] << 6 | set[g[x + 2]] << 5 | set[g[x + 3]] << 4 |
                set[g[x + 4]] << 3 | set[g[x + 5]] << 2 | set[g[x + 6]] << 1 | set[g[x + 7]]);
        for (; x < W; ++x)
            if (set[g[x]]) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
}

void BitmapMTBBinaerS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapMTBBinaer(s, d); });
}

void BitmapMTBGrau(const TIEBitmap& source, TIEBitmap& destination) {
    TIEBitmap store;
    // Unlike BitmapMTBBinaer, the output is ie8g holding 0 or 255, and the threshold is g > m, not
    // g > m + 1.
    const TIEBitmap& grey = Grey8(source, store);
    const int W = grey.Width(), H = grey.Height();
    destination.Allocate(W, H, ie8g);
    if (destination.IsEmpty()) return;
    const auto hist = Histogram(grey, true);
    const int64_t half = static_cast<int64_t>(W) * H / 2;
    int m = 255, lo = -1, hi = 0;
    int64_t run = 0;
    bool found = false;
    // The same loop also records the lowest and highest occupied levels.
    for (int level = 0; level <= 255; ++level) {
        if (hist[level] > 0) {
            if (lo < 0) lo = level;
            hi = level;
        }
        run += hist[level];
        if (!found && run > half) {
            m = level;
            found = true;
        }
    }
    // A median within 2 levels of either end, as in a mostly black or mostly white picture, is
    // replaced by the midpoint of the occupied levels: with most pixels at 0 and the brightest at
    // 200, m becomes 100.
    if (m >= 253) m = (lo + hi) / 2;
    if (m <= 2) m = (lo + hi) / 2;
    for (int y = 0; y < H; ++y) {
        const uint8_t* g = grey.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        for (int x = 0; x < W; ++x) d[x] = g[x] > m ? 255 : 0;
        BildFilterProgress(y, H);
    }
}

void BitmapMTBGrauS(TIEBitmap& image) {
    InPlaceTwin(image, [](const TIEBitmap& s, TIEBitmap& d) { BitmapMTBGrau(s, d); });
}

void BitmapMTBGraulokal(const TIEBitmap& source, TIEBitmap& destination, int lower, int upper,
                        int n) {
    // Windows narrower than 3 pixels leave a copy of the source.
    if (n < 3) {
        destination.Assign(source);
        return;
    }
    TIEBitmap grey;
    BitmapToie8g(source, grey);
    // Formats without an ie8g conversion, or an empty result, also leave a copy.
    if (grey.PixelFormat() != ie8g || grey.IsEmpty()) {
        destination.Assign(source);  // no grey version of this format
        return;
    }
    // The grey image gets a border of n + 5 that BitmapRemoveRandS takes off again at the end; the
    // loops start at h = n / 2, so every window stays inside the bordered image.
    BitmapAddSpiegelRandS(grey, n + 5);
    const int Wb = grey.Width(), Hb = grey.Height(), h = n / 2;
    destination.Allocate(Wb, Hb, ie8g);
    std::vector<uint8_t> window(static_cast<size_t>(n) * n);
    const size_t mid = window.size() / 2;
    for (int y = h; y < Hb - h; ++y) {
        uint8_t* d = destination.ScanLine(y);
        for (int x = h; x < Wb - h; ++x) {
            const int c = grey.ScanLine(y)[x];
            // Pixels below lower become black and those above upper white without a window; only
            // the rest pay for a median.
            if (c < lower) {
                d[x] = 0;
                continue;
            }
            if (c > upper) {
                d[x] = 255;
                continue;
            }
            // The n by n window is copied row by row, and nth_element puts its middle element at
            // mid: for n = 5, the 13th smallest of 25.
            size_t i = 0;
            for (int yy = y - h; yy < y - h + n; ++yy) {
                const uint8_t* r = grey.ScanLine(yy);
                for (int xx = x - h; xx < x - h + n; ++xx) window[i++] = r[xx];
            }
            std::nth_element(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(mid),
                             window.end());
            // A pixel becomes white when it is at least as bright as its neighbourhood's median.
            d[x] = window[mid] <= c ? 255 : 0;
        }
        // Progress is reported up to Hb - h, where the row loop ends.
        BildFilterProgress(y, Hb - h);
    }
    BitmapRemoveRandS(destination, n + 5);
}

// Step 1 counts every byte of the central area; step 4 samples every fourth row and byte.
int getdiffNumber1g11(const TIEBitmap& a, const TIEBitmap& b) { return DiffNumber(a, b, 1); }
int getdiffNumber1g14(const TIEBitmap& a, const TIEBitmap& b) { return DiffNumber(a, b, 4); }

float BitmapsPixelDifferenz01(const TIEBitmap& a, const TIEBitmap& b, float t) {
    return PixelDifferenz(a, b, t, 1);
}
float BitmapsPixelDifferenz04(const TIEBitmap& a, const TIEBitmap& b, float t) {
    return PixelDifferenz(a, b, t, 4);
}

float BitmapsPixelMTBDifferenz01(const TIEBitmap& a, const TIEBitmap& b) {
    return PixelMTBDifferenz(a, b, 1);
}
float BitmapsPixelMTBDifferenz04(const TIEBitmap& a, const TIEBitmap& b) {
    return PixelMTBDifferenz(a, b, 4);
}
