#include "imaging/align/Strecken.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/MitAvx2.h"
#include "foundation/TThreadPool.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/ResampleBilinear.h"
#include "imaging/filter/FilterPass.h"
#include "imaging/point/BildRaender.h"

using filter_detail::Lade4;
using filter_detail::V4f;
using filter_detail::V4i;
using filter_detail::Vier;

namespace {

// One axis of the interpolation: target k lies at k * step; floor/ceil neighbours and the
// fraction, all in single precision as the samples are computed.
struct Tap {
    int i0, i1;
    float f;
};

std::vector<Tap> Taps(int srcLen, int dstLen) {
    std::vector<Tap> taps(std::max(dstLen, 0));
    const float step =
        dstLen > 1 ? static_cast<float>(static_cast<double>(srcLen - 1) / (dstLen - 1)) : 0.0f;
    for (int k = 1; k < dstLen - 1; ++k) {
        const float x = static_cast<float>(k) * step;
        const float fl = std::floor(x);
        Tap t;
        t.i0 = std::min(static_cast<int>(fl), srcLen - 1);
        t.i1 = std::min(static_cast<int>(std::ceil(x)), srcLen - 1);
        t.f = x - fl;
        taps[k] = t;
    }
    return taps;
}

// Taps of one axis as flat sample offsets (i0 * C + c, i1 * C + c) and the two weights of
// every output sample; the first and last output take their edge sample alone (weight 0 on
// the second tap gives that sample exactly).
// Output samples [j0, j1) whose taps are j + d0 and j + d1.
struct Lauf {
    int j0, j1, d0, d1;
};

struct FlatTaps {
    std::vector<int> off0, off1;
    std::vector<float> f, g;  // weight of off1, and 1 - f
    std::vector<Lauf> laeufe;
};

FlatTaps FlatTapsOf(int srcLen, int dstLen, int from, int count, int C, bool lastWins) {
    auto tap = Taps(srcLen, dstLen);
    const Tap first{0, 0, 0.0f}, last{srcLen - 1, srcLen - 1, 0.0f};
    if (dstLen > 0) {
        // With a single output the columns take the last sample, the rows the first.
        if (lastWins) {
            tap[0] = first;
            tap[dstLen - 1] = last;
        } else {
            tap[dstLen - 1] = last;
            tap[0] = first;
        }
    }
    FlatTaps t;
    const size_t n = static_cast<size_t>(count) * C;
    t.off0.resize(n);
    t.off1.resize(n);
    t.f.resize(n);
    t.g.resize(n);
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < C; ++c) {
            const Tap& a = tap[from + k];
            const size_t j = static_cast<size_t>(k) * C + c;
            t.off0[j] = a.i0 * C + c;
            t.off1[j] = a.i1 * C + c;
            t.f[j] = a.f;
            t.g[j] = 1.0f - a.f;
        }
    for (size_t j = 0; j < n; ++j) {
        const int j32 = static_cast<int>(j), d0 = t.off0[j] - j32, d1 = t.off1[j] - j32;
        if (t.laeufe.empty() || t.laeufe.back().d0 != d0 || t.laeufe.back().d1 != d1)
            t.laeufe.push_back({j32, j32 + 1, d0, d1});
        else
            t.laeufe.back().j1 = j32 + 1;
    }
    return t;
}

// floor(s1 * f + s0 * (1 - f)) of four samples; the sum is never negative, so truncation is
// the floor.
template <class T>
inline void Lerp4(V4f s0, V4f s1, V4f f, V4f g, T* out) {
    const auto t = __builtin_convertvector(__builtin_convertvector(s1 * f + s0 * g, V4i),
                                           typename Vier<T>::type);
    std::memcpy(out, &t, sizeof t);
}

#if defined(__SSE2__)
// Sixteen 8-bit samples: the same four-lane sums, widened and narrowed with SSE2 unpacks and
// packs (every result lies in 0..255, so the saturating packs keep it).
inline void Lerp16(const uint8_t* s0, const uint8_t* s1, const float* f, const float* g,
                   uint8_t* out) {
    const __m128i z = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1));
    const __m128i a16[2] = {_mm_unpacklo_epi8(a, z), _mm_unpackhi_epi8(a, z)};
    const __m128i b16[2] = {_mm_unpacklo_epi8(b, z), _mm_unpackhi_epi8(b, z)};
    __m128i t[4];
    for (int q = 0; q < 4; ++q) {
        const __m128i a32 =
            q & 1 ? _mm_unpackhi_epi16(a16[q >> 1], z) : _mm_unpacklo_epi16(a16[q >> 1], z);
        const __m128i b32 =
            q & 1 ? _mm_unpackhi_epi16(b16[q >> 1], z) : _mm_unpacklo_epi16(b16[q >> 1], z);
        const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(b32), _mm_loadu_ps(f + 4 * q)),
                                    _mm_mul_ps(_mm_cvtepi32_ps(a32), _mm_loadu_ps(g + 4 * q)));
        t[q] = _mm_cvttps_epi32(v);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_packs_epi32(t[0], t[1]), _mm_packs_epi32(t[2], t[3])));
}
#endif

template <class T>
inline T Lerp1(T s0, T s1, float f, float g) {
    return static_cast<T>(
        static_cast<int32_t>(static_cast<float>(s1) * f + static_cast<float>(s0) * g));
}

// Columns [ox, ox + outW) and rows [oy, oy + outH) of the bilinear resampling of the
// source to newW x newH, row k written to ziel(k) and then handed to fertig(k, row).
// Rows k0 .. k1 - 1 of the window whose column and row taps are tx and ty (n samples a row).
template <class Fmt, class Ziel, class Fertig>
void MagniBilinZeilenMit(const TIEBitmap& source, const FlatTaps& tx, const FlatTaps& ty, int n,
                         int k0, int k1, Ziel&& ziel, Fertig&& fertig) {
    using T = typename Fmt::Sample;
    // Horizontal passes of the two source rows in use, each computed once.
    std::vector<T> zeilen[2] = {std::vector<T>(n), std::vector<T>(n)};
    int hat[2] = {-1, -1};
    const auto horizontal = [&](int y, int keep) -> const T* {
        if (hat[0] == y) return zeilen[0].data();
        if (hat[1] == y) return zeilen[1].data();
        // Rows only move down: drop the upper one, never the row still in use.
        const int slot = hat[0] == keep ? 1 : hat[1] == keep ? 0 : hat[0] < hat[1] ? 0 : 1;
        hat[slot] = y;
        const T* __restrict s = source.Row<T>(y);
        T* __restrict d = zeilen[slot].data();
        if constexpr (sizeof(T) == 2) {
            // 16-bit samples: one loop over the flat taps (an enlargement's runs are a pixel
            // long); the operations of Lerp1.
            const int* o0 = tx.off0.data();
            const int* o1 = tx.off1.data();
            const float* fx = tx.f.data();
            const float* gx = tx.g.data();
            for (int j = 0; j < n; ++j) d[j] = Lerp1(s[o0[j]], s[o1[j]], fx[j], gx[j]);
            return d;
        }
        for (const Lauf& r : tx.laeufe) {
            // Inside a run both taps move with the output sample: plain vector loads.
            const T* s0 = s + r.d0;
            const T* s1 = s + r.d1;
            int j = r.j0;
#if defined(__SSE2__)
            if constexpr (sizeof(T) == 1)
                for (; j + 16 <= r.j1; j += 16) Lerp16(s0 + j, s1 + j, &tx.f[j], &tx.g[j], d + j);
#endif
            for (; j + 4 <= r.j1; j += 4) {
                V4f f, g;
                std::memcpy(&f, &tx.f[j], sizeof f);
                std::memcpy(&g, &tx.g[j], sizeof g);
                Lerp4(Lade4(s0 + j), Lade4(s1 + j), f, g, d + j);
            }
            for (; j < r.j1; ++j) d[j] = Lerp1(s0[j], s1[j], tx.f[j], tx.g[j]);
        }
        return d;
    };
    for (int k = k0; k < k1; ++k) {
        const T* __restrict a = horizontal(ty.off0[k], -1);
        const T* __restrict b = horizontal(ty.off1[k], ty.off0[k]);
        T* __restrict d = ziel(k);
        const float f = ty.f[k], g = ty.g[k];
        if (f == 0.0f) {  // the row itself
            std::memcpy(d, a, static_cast<size_t>(n) * sizeof(T));
            fertig(k, static_cast<const T*>(d));
            continue;
        }
        int j = 0;
        if constexpr (sizeof(T) == 2) {
            // A plain loop: the compiler vectorises it as wide as the target allows (MitAvx2),
            // with the operations of Lerp1.
            for (; j < n; ++j) d[j] = Lerp1(a[j], b[j], f, g);
        } else {
#if defined(__SSE2__)
            const float fs[16] = {f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f};
            const float gs[16] = {g, g, g, g, g, g, g, g, g, g, g, g, g, g, g, g};
            for (; j + 16 <= n; j += 16) Lerp16(a + j, b + j, fs, gs, d + j);
#endif
            const V4f fv = {f, f, f, f}, gv = {g, g, g, g};
            for (; j + 8 <= n; j += 8) {
                Lerp4(Lade4(a + j), Lade4(b + j), fv, gv, d + j);
                Lerp4(Lade4(a + j + 4), Lade4(b + j + 4), fv, gv, d + j + 4);
            }
            for (; j < n; ++j) d[j] = Lerp1(a[j], b[j], f, g);
        }
        fertig(k, static_cast<const T*>(d));
    }
}

template <class Fmt, class Ziel, class Fertig>
void MagniBilinZeilen(const TIEBitmap& source, int newW, int newH, int ox, int oy, int outW,
                      int outH, Ziel&& ziel, Fertig&& fertig) {
    constexpr int C = Fmt::Traits::channels;
    const FlatTaps tx = FlatTapsOf(source.Width(), newW, ox, outW, C, true);
    const FlatTaps ty = FlatTapsOf(source.Height(), newH, oy, outH, 1, false);
    MagniBilinZeilenMit<Fmt>(source, tx, ty, outW * C, 0, outH, ziel, fertig);
}

// The same window written to the destination (outW x outH, allocated).
template <class Fmt>
void MagniBilinFenster(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH, int ox,
                       int oy) {
    using T = typename Fmt::Sample;
    MagniBilinZeilen<Fmt>(
        source, newW, newH, ox, oy, destination.Width(), destination.Height(),
        [&destination](int k) { return destination.Row<T>(k); }, [](int, const T*) {});
}

// Index into the resampled line (length len + d) that output i of the stretch shows: the
// cut (d > 0) starts at d / 2; the mirrored borders (d < 0) are the ones BitmapStretchContent
// adds (columns: right, then left; rows: top, then bottom). -1 where a border would be left
// zero because the line is too short to mirror.
int StretchIndex(int i, int len, int d, bool columns) {
    if (d >= 0) return i + d / 2;
    const int n = len + d, e = -d;
    if (columns) {
        const int r = e - e / 2, l = e / 2;
        const auto afterRight = [&](int j) {  // column j of the image with the right border
            if (j < n) return j;
            const int k = j - n + 1;
            return k <= n ? n - k : -1;
        };
        if (i >= l) return afterRight(i - l);
        const int k = l - i;
        return k <= n + r - 1 ? afterRight(k) : -1;
    }
    const int o = e / 2;
    const auto afterTop = [&](int j) {  // row j of the image with the top border
        if (j >= o) return j - o;
        const int k = o - j;
        return k <= n - 1 ? k : -1;
    };
    if (i < n + o) return afterTop(i);
    const int k = i - (n + o) + 1;
    return k <= n + o ? afterTop(n + o - k) : -1;
}

// Resample taps of every output index of one axis of the stretch; false where a zero border
// would be needed.
bool StretchResampleTaps(int len, int d, bool columns, std::vector<BilinearTap>& out) {
    const auto full = BilinearTaps(len, len + d);
    out.resize(len);
    for (int i = 0; i < len; ++i) {
        const int j = StretchIndex(i, len, d, columns);
        if (j < 0 || j >= len + d) return false;
        out[i] = full[j];
    }
    return true;
}

void MagniFor(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH, TIEPixelFormat a,
              TIEPixelFormat b) {
    const TIEPixelFormat f = source.PixelFormat();
    destination.Allocate(newW, newH, f);
    if ((f != a && f != b) || destination.IsEmpty() || source.IsEmpty()) return;
    DispatchIntFormat(f, [&](auto tag) {
        MagniBilinFenster<decltype(tag)>(source, destination, newW, newH, 0, 0);
    });
}

int RoundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

// ---- 1-bit content stretch -------------------------------------------------------------
//
// The same result as TIEBitmap::Resample (bilinear) followed by the crops or edge-repeating
// borders, computed in one pass straight into the destination, 64 pixels at a time.

constexpr int kFracBits = kBilinearFracBits;
constexpr int kOne = kBilinearOne;
constexpr int64_t kHalf = int64_t{1} << (2 * kFracBits - 1);

// The bilinear taps of TIEBitmap::Resample along one axis.
using LinearTap = BilinearTap;
inline std::vector<LinearTap> ResampleTaps(int srcLen, int dstLen) {
    return BilinearTaps(srcLen, dstLen);
}

// Taps of every output index of one axis: resampled to len + d, then cut back to len
// (d > 0: floor(d / 2) removed before) or padded with the edge (d < 0: floor(-d / 2) before).
std::vector<LinearTap> StretchTaps(int len, int d) {
    const int n = len + d;
    const auto taps = ResampleTaps(len, n);
    std::vector<LinearTap> out(len);
    const int before = d > 0 ? d / 2 : -((-d) / 2);
    for (int i = 0; i < len; ++i) out[i] = taps[std::clamp(i + before, 0, n - 1)];
    return out;
}

inline uint64_t LoadBE64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// 64 bits of a padded row starting at bit `pos` (pos >= -64), leftmost pixel in the top bit.
inline uint64_t Bits64At(const uint8_t* padded, int pos) {
    const uint8_t* p = padded + 8 + (pos >> 3);
    const int sh = pos & 7;
    const uint64_t hi = LoadBE64(p);
    return sh == 0 ? hi : (hi << sh) | (p[8] >> (8 - sh));
}

// Columns [x0, x1) whose source columns are x + s0 (left tap) and x + s1 (right tap).
struct Strecke {
    int x0, x1, s0, s1;
};

class BitStretcher {
public:
    BitStretcher(const TIEBitmap& src, int dx, int dy)
        : src_(src),
          W_(src.Width()),
          words_((W_ + 63) / 64),
          tx_(StretchTaps(W_, dx)),
          ty_(StretchTaps(src.Height(), dy)) {
        for (int x = 0; x < W_; ++x) {
            const int s0 = tx_[x].i0 - x, s1 = tx_[x].i1 - x;
            if (runs_.empty() || runs_.back().s0 != s0 || runs_.back().s1 != s1)
                runs_.push_back({x, x + 1, s0, s1});
            else
                runs_.back().x1 = x + 1;
        }
        fLe_.assign(words_, 0);
        fGe_.assign(words_, 0);
        for (int x = 0; x < W_; ++x) {
            const uint64_t bit = uint64_t{1} << (63 - (x & 63));
            if (tx_[x].f <= kOne / 2) fLe_[x >> 6] |= bit;
            if (tx_[x].f >= kOne / 2) fGe_[x >> 6] |= bit;
        }
        padded_.assign(static_cast<size_t>(src.RowLen()) + 32, 0);
        for (auto& s : slot_) {
            s.row = -1;
            s.left.assign(words_, 0);
            s.right.assign(words_, 0);
        }
    }

    void Run(TIEBitmap& dst) {
        const int H = dst.Height(), R = dst.RowLen();
        const uint64_t lastMask = (W_ & 63) ? ~uint64_t{0} << (64 - (W_ & 63)) : ~uint64_t{0};
        for (int y = 0; y < H; ++y) {
            const LinearTap t = ty_[y];
            const Gathered& g0 = Gather(t.i0);
            const Gathered& g1 = Gather(t.i1);
            const int fy = t.f, gy = kOne - fy;
            const uint64_t topWins = gy >= kOne / 2 ? ~uint64_t{0} : 0;
            const uint64_t bottomWins = fy >= kOne / 2 ? ~uint64_t{0} : 0;
            const uint64_t yLe = fy <= kOne / 2 ? ~uint64_t{0} : 0;
            const uint64_t yGe = fy >= kOne / 2 ? ~uint64_t{0} : 0;
            uint8_t* d = dst.ScanLine(y);
            for (int k = 0; k < words_; ++k) {
                const uint64_t a0 = g0.left[k], b0 = g0.right[k], a1 = g1.left[k], b1 = g1.right[k];
                const uint64_t le = fLe_[k], ge = fGe_[k];
                const uint64_t odd = a0 ^ b0 ^ a1 ^ b1;  // one or three bits set
                const uint64_t top = a0 & b0 & ~a1 & ~b1, bottom = a1 & b1 & ~a0 & ~b0;
                const uint64_t left = a0 & a1 & ~b0 & ~b1, right = b0 & b1 & ~a0 & ~a1;
                const uint64_t diag = a0 & b1 & ~b0 & ~a1, anti = b0 & a1 & ~a0 & ~b1;
                uint64_t v = (a0 & b0 & a1 & b1) | (top & topWins) | (bottom & bottomWins) |
                             (left & le) | (right & ge) | (diag & ((le & yLe) | (ge & yGe))) |
                             (anti & ((le & yGe) | (ge & yLe)));
                for (uint64_t m = odd; m;) {
                    const int b = __builtin_clzll(m);
                    m &= ~(uint64_t{1} << (63 - b));
                    const int x = 64 * k + b;
                    const int64_t fx = tx_[x].f, gx = kOne - fx;
                    const uint64_t bit = uint64_t{1} << (63 - b);
                    const int64_t top4 = ((a0 & bit) ? gx : 0) + ((b0 & bit) ? fx : 0);
                    const int64_t bot4 = ((a1 & bit) ? gx : 0) + ((b1 & bit) ? fx : 0);
                    if (top4 * gy + bot4 * fy >= kHalf) v |= bit;
                }
                if (k == words_ - 1) v &= lastMask;
                const int bytes = std::min(8, R - 8 * k);
                if (bytes == 8) {
                    const uint64_t be = __builtin_bswap64(v);
                    std::memcpy(d + 8 * k, &be, 8);
                } else {
                    for (int i = 0; i < bytes; ++i)
                        d[8 * k + i] = static_cast<uint8_t>(v >> (56 - 8 * i));
                }
            }
        }
    }

private:
    struct Gathered {
        int row;
        std::vector<uint64_t> left, right;  // bits of the left and right taps of every column
    };

    const Gathered& Gather(int row) {
        Gathered& g = slot_[row & 1];
        if (g.row == row) return g;
        g.row = row;
        std::memcpy(padded_.data() + 8, src_.ScanLine(row), src_.RowLen());
        std::fill(g.left.begin(), g.left.end(), 0);
        std::fill(g.right.begin(), g.right.end(), 0);
        for (const Strecke& s : runs_) {
            for (int k = s.x0 >> 6; k <= (s.x1 - 1) >> 6; ++k) {
                const int lo = std::max(s.x0, 64 * k) - 64 * k,
                          hi = std::min(s.x1, 64 * k + 64) - 64 * k;
                const uint64_t mask =
                    (~uint64_t{0} >> lo) & (hi == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> hi));
                g.left[k] |= Bits64At(padded_.data(), 64 * k + s.s0) & mask;
                g.right[k] |= Bits64At(padded_.data(), 64 * k + s.s1) & mask;
            }
        }
        return g;
    }

    const TIEBitmap& src_;
    int W_, words_;
    std::vector<LinearTap> tx_, ty_;
    std::vector<Strecke> runs_;
    std::vector<uint64_t> fLe_, fGe_;  // columns whose right weight is <= / >= one half
    std::vector<uint8_t> padded_;
    Gathered slot_[2];
};

}  // namespace

void BitmapMagni_08Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    MagniFor(source, destination, newW, newH, ie24RGB, ie8g);
}

void BitmapMagni_16Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    MagniFor(source, destination, newW, newH, ie48RGB, ie16g);
}

void BitmapMini_24Bilin(const TIEBitmap&, TIEBitmap&, int, int) {}
void BitmapMini_48Bilin(const TIEBitmap&, TIEBitmap&, int, int) {}

void BitmapMagniBilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    destination.Assign(source);
    if (source.Width() >= newW || source.Height() >= newH) return;
    switch (source.PixelFormat()) {
        case ie48RGB:
        case ie16g:
            BitmapMagni_16Bilin(source, destination, newW, newH);
            break;
        case ie24RGB:
        case ie8g:
            BitmapMagni_08Bilin(source, destination, newW, newH);
            break;
        default:
            break;
    }
}

void BitmapMagniBilin(const TIEBitmap& source, TIEBitmap& destination, float factor) {
    const int newW = RoundHalfAway(static_cast<float>(source.Width()) * factor);
    const int newH = RoundHalfAway(static_cast<float>(source.Height()) * factor);
    BitmapMagniBilin(source, destination, newW, newH);
}

bool BitmapMagniBilinZeilen16Par(const TIEBitmap& source, int newW, int newH,
                                 const std::function<void(int, const uint16_t*)>& zeile,
                                 TThreadPool* pool) {
    const TIEPixelFormat f = source.PixelFormat();
    if ((f != ie48RGB && f != ie16g) || source.IsEmpty() || source.Width() >= newW ||
        source.Height() >= newH)
        return false;
    const int C = f == ie48RGB ? 3 : 1;
    // The taps of every column and row, once for all runs.
    const FlatTaps tx = FlatTapsOf(source.Width(), newW, 0, newW, C, true);
    const FlatTaps ty = FlatTapsOf(source.Height(), newH, 0, newH, 1, false);
    constexpr int kLauf = 32;  // output rows per run
    const int laeufe = (newH + kLauf - 1) / kLauf;
    TParallel::For(
        1, 0, laeufe - 1,
        [&](int l) {
            thread_local std::vector<uint16_t> puffer;
            puffer.resize(static_cast<size_t>(newW) * C);
            const int k0 = l * kLauf, k1 = std::min(k0 + kLauf, newH);
            const auto ziel = [](int) { return puffer.data(); };
            MitAvx2([&] {
                if (f == ie48RGB)
                    MagniBilinZeilenMit<FormatTag<ie48RGB>>(source, tx, ty, newW * C, k0, k1,
                                                            ziel, zeile);
                else
                    MagniBilinZeilenMit<FormatTag<ie16g>>(source, tx, ty, newW * C, k0, k1, ziel,
                                                          zeile);
            });
        },
        pool);
    return true;
}

void BitmapMagniBilinS(TIEBitmap& image, int newW, int newH) {
    InPlaceTwin(image,
                [&](const TIEBitmap& s, TIEBitmap& d) { BitmapMagniBilin(s, d, newW, newH); });
}

void BitmapMagniBilinS(TIEBitmap& image, float factor) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapMagniBilin(s, d, factor); });
}

void BitmapStretchContent(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy) {
    const int W = source.Width(), H = source.Height();
    if (source.PixelFormat() == ie1g && (dx != 0 || dy != 0) && &source != &destination &&
        W + dx >= 1 && H + dy >= 1 && !source.IsEmpty()) {
        if (destination.Width() != W || destination.Height() != H ||
            destination.PixelFormat() != ie1g)
            destination.Allocate(W, H, ie1g);
        if (destination.IsEmpty()) return;
        BitStretcher(source, dx, dy).Run(destination);
        return;
    }
    const TIEPixelFormat pf = source.PixelFormat();
    if (dx > 0 && dy > 0 && &source != &destination && !source.IsEmpty() &&
        (pf == ie48RGB || pf == ie24RGB || pf == ie16g || pf == ie8g)) {
        // Only the window that stays after the cut: columns from dx / 2, rows from dy / 2.
        destination.Allocate(W, H, pf);
        if (destination.IsEmpty()) return;
        DispatchIntFormat(pf, [&](auto tag) {
            MagniBilinFenster<decltype(tag)>(source, destination, W + dx, H + dy, dx / 2, dy / 2);
        });
        return;
    }
    if ((dx < 0 || dy < 0) && &source != &destination && !source.IsEmpty() && W + dx >= 1 &&
        H + dy >= 1 && (pf == ie48RGB || pf == ie24RGB || pf == ie16g || pf == ie8g)) {
        // Resampling, cuts and mirrored borders in one pass: the borders are folded into the taps.
        std::vector<BilinearTap> mx, my;
        if (StretchResampleTaps(W, dx, true, mx) && StretchResampleTaps(H, dy, false, my)) {
            destination.Allocate(W, H, pf);
            if (destination.IsEmpty()) return;
            const int channels = pf == ie48RGB || pf == ie24RGB ? 3 : 1;
            BilinearInteger(source, destination, channels, mx, my);
            return;
        }
    }
    destination.Assign(source);
    if (dx == 0 && dy == 0) return;
    if (dx < 0 || dy < 0 || source.PixelFormat() == ie1g) {
        destination.Resample(W + dx, H + dy, TResampleFilter::Bilinear);
    } else {
        TIEBitmap temp;
        BitmapMagniBilin(destination, temp, W + dx, H + dy);
        destination = std::move(temp);
    }
    const int w = destination.Width();
    if (dx > 0 && w > W) {
        const int e = w - W;
        if (e - e / 2 > 0) BitmapRemoveRandrS(destination, e - e / 2);
        if (e / 2 > 0) BitmapRemoveRandlS(destination, e / 2);
    } else if (dx < 0 && w < W) {
        const int e = W - w;
        if (e - e / 2 > 0) BitmapAddSpiegelRandrS(destination, e - e / 2);
        if (e / 2 > 0) BitmapAddSpiegelRandlS(destination, e / 2);
    }
    const int h = destination.Height();
    if (dy > 0 && h > H) {
        const int e = h - H;
        if (e / 2 > 0) BitmapRemoveRandoS(destination, e / 2);
        if (e - e / 2 > 0) BitmapRemoveRanduS(destination, e - e / 2);
    } else if (dy < 0 && h < H) {
        const int e = H - h;
        if (e / 2 > 0) BitmapAddSpiegelRandoS(destination, e / 2);
        if (e - e / 2 > 0) BitmapAddSpiegelRanduS(destination, e - e / 2);
    }
}

void BitmapStretchContent(const TIEBitmap& source, TIEBitmap& destination, float factor) {
    const float w = static_cast<float>(source.Width()), h = static_cast<float>(source.Height());
    const int dx = RoundHalfAway(w * factor - w);
    const int dy = RoundHalfAway(h * factor - h);
    BitmapStretchContent(source, destination, dx, dy);
}

void BitmapStretchContentS(TIEBitmap& image, int dx, int dy) {
    InPlaceTwin(image,
                [&](const TIEBitmap& s, TIEBitmap& d) { BitmapStretchContent(s, d, dx, dy); });
}

void BitmapStretchContentS(TIEBitmap& image, float factor) {
    InPlaceTwin(image,
                [&](const TIEBitmap& s, TIEBitmap& d) { BitmapStretchContent(s, d, factor); });
}
