#pragma once
// Shared machinery of the neighbourhood filters: the filter region, the mirror rule read
// through reflected indices, and the one-dimensional correlation pass over rows or columns.
//
// The filters are defined on a canvas: the source with a four-sided mirror border (mirror
// about the edge pixel, the edge not repeated). Reading sample i < 0 as sample -i and
// sample i >= N as sample 2 (N - 1) - i gives the same values without building the canvas;
// the canvas rows are still walked for the progress hook.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/TIEBitmap.h"

namespace filter_detail {

// Mirror index without repeating the edge; folds again for indices beyond one reflection.
inline int Spiegel(int i, int n) {
    if (i >= 0 && i < n) return i;
    if (n <= 1) return 0;
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0) i += period;
    return i < n ? i : period - i;
}

// The filter region after clamping: columns [x0, x1) and rows [y0, y1) of the image are
// filtered. rStart .. rEnd - 1 are the rows the canvas loop visits (border `rand`), for the
// progress hook.
struct Bereich {
    bool leer = true;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int rStart = 0, rEnd = 0, rand = 0;
};

// Region rule: x0' = max(x0, 0); x1' = x1 below W, else W - 1 (likewise y); empty when
// 0 < x1' <= x0' or 0 < y1' <= y0'; x1' = 0 (y1' = 0) means up to the last column (row).
inline Bereich KlemmeBereich(int W, int H, int x0, int y0, int x1, int y1, int rand, int half) {
    Bereich b;
    const int ax0 = std::max(x0, 0), ay0 = std::max(y0, 0);
    const int ax1 = x1 < W ? x1 : W - 1;
    const int ay1 = y1 < H ? y1 : H - 1;
    if ((ax1 > 0 && ax1 <= ax0) || (ay1 > 0 && ay1 <= ay0)) return b;
    b.leer = false;
    b.x0 = std::min(ax0, W);
    b.x1 = std::clamp(ax1 == 0 ? W : ax1, b.x0, W);
    b.y0 = std::min(ay0, H);
    b.y1 = std::clamp(ay1 == 0 ? H : ay1, b.y0, H);
    b.rand = rand;
    b.rStart = y0 <= 0 ? half : ay0 + rand;
    b.rEnd = ay1 == 0 ? H + 2 * rand - half : ay1 + rand;
    return b;
}

// Walks the canvas rows of the region, calls zeile(y) for the image rows inside it and the
// progress hook after every canvas row that is a multiple of 100.
template <class F>
void FuerZeilen(const Bereich& b, F&& zeile) {
    for (int r = b.rStart; r < b.rEnd; ++r) {
        const int y = r - b.rand;
        if (y >= b.y0 && y < b.y1) zeile(y);
        BildFilterProgress(r, b.rEnd);
    }
}

// A filter that ran both of its passes in one sweep over the rows reports afterwards what the two
// passes would have reported, one after the other.
inline void ZweiDurchgaengeMelden(const Bereich& b) {
    if (!BildFilter_progressZeiger.isSet()) return;
    FuerZeilen(b, [](int) {});
    FuerZeilen(b, [](int) {});
}

// Float to int, halves away from zero; out-of-range values saturate at about +-2^31 (NaN
// at the upper bound).
inline float Begrenze(float q) {
    q = q < 2147483520.0f ? q : 2147483520.0f;
    return q >= -2147483520.0f ? q : -2147483520.0f;
}

inline int32_t RundeInt(float q) {
    q = Begrenze(q);
    const int32_t t = static_cast<int32_t>(q);
    const float r = q - static_cast<float>(t);
    return t + static_cast<int32_t>(r >= 0.5f) - static_cast<int32_t>(r <= -0.5f);
}

inline int32_t AbrundeInt(float q) {
    q = Begrenze(q);
    const int32_t t = static_cast<int32_t>(q);
    return t - static_cast<int32_t>(q < static_cast<float>(t));
}

// Four-lane float and int vectors (the compiler's vector extension; plain SSE2 code).
using V4f = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));

template <class T>
struct Vier;
template <>
struct Vier<uint8_t> {
    using type = uint8_t __attribute__((vector_size(4)));
};
template <>
struct Vier<uint16_t> {
    using type = uint16_t __attribute__((vector_size(8)));
};

// Four samples converted to floats.
template <class T>
inline V4f Lade4(const T* p) {
    if constexpr (std::is_same_v<T, float>) {
        V4f v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        typename Vier<T>::type v;
        std::memcpy(&v, p, sizeof v);
        return __builtin_convertvector(v, V4f);
    }
}

// a[i] = sum over k of Acc(taps[k][i]) * kern[k], added in kernel order, for i in
// [from, to). Blocks of eight samples keep their sums in registers across all taps; the
// float sums use four-lane vectors, which add each sample's products in the same order.
template <class Acc, class T>
inline void Korrelation(Acc* __restrict a, const T* const* taps, const Acc* kern, int count,
                        int from, int to) {
    int i = from;
    if constexpr (std::is_same_v<Acc, float>) {
        for (; i + 8 <= to; i += 8) {
            V4f v0 = {0, 0, 0, 0}, v1 = {0, 0, 0, 0};
            for (int k = 0; k < count; ++k) {
                const T* t = taps[k] + i;
                const float w = kern[k];
                v0 += Lade4(t) * w;
                v1 += Lade4(t + 4) * w;
            }
            std::memcpy(a + i, &v0, sizeof v0);
            std::memcpy(a + i + 4, &v1, sizeof v1);
        }
    } else {
        for (; i + 8 <= to; i += 8) {
            Acc v[8] = {};
            for (int k = 0; k < count; ++k) {
                const T* __restrict t = taps[k] + i;
                const Acc w = kern[k];
                for (int j = 0; j < 8; ++j) v[j] += static_cast<Acc>(t[j]) * w;
            }
            for (int j = 0; j < 8; ++j) a[i + j] = v[j];
        }
    }
    for (; i < to; ++i) {
        Acc v = Acc(0);
        for (int k = 0; k < count; ++k) v += static_cast<Acc>(taps[k][i]) * kern[k];
        a[i] = v;
    }
}

// out[i] = low bits of round(a[i] / D) (halves away from zero), or of floor(a[i] / D).
template <class T, bool abrunden>
inline void RundeZeile(const float* a, T* out, int from, int to, float D) {
    int i = from;
    for (; i + 4 <= to; i += 4) {
        V4f q;
        std::memcpy(&q, a + i, sizeof q);
        q = q / D;
        q = q < 2147483520.0f ? q : 2147483520.0f;
        q = q >= -2147483520.0f ? q : -2147483520.0f;
        V4i t = __builtin_convertvector(q, V4i);
        const V4f tf = __builtin_convertvector(t, V4f);
        if constexpr (abrunden) {
            t += (q < tf);  // true lanes are -1
        } else {
            const V4f r = q - tf;
            t -= (r >= 0.5f);
            t += (r <= -0.5f);
        }
        for (int j = 0; j < 4; ++j) out[i + j] = static_cast<T>(t[j]);
    }
    for (; i < to; ++i)
        out[i] = static_cast<T>(abrunden ? AbrundeInt(a[i] / D) : RundeInt(a[i] / D));
}

// out[i] = fn(a[i]) for i in [from, to), in blocks of eight.
template <class Acc, class T, class Fn>
inline void Wandle(const Acc* __restrict a, T* __restrict out, int from, int to, Fn&& fn) {
    int i = from;
    for (; i + 8 <= to; i += 8)
        for (int j = 0; j < 8; ++j) out[i + j] = fn(a[i + j]);
    for (; i < to; ++i) out[i] = fn(a[i]);
}

// Gives dst the source's size and format (reusing its buffer when they match) and copies
// the source into every part of it that the region leaves unfiltered.
template <class T>
void KopiereAussen(const TIEBitmap& src, TIEBitmap& dst, const Bereich& b, int channels) {
    if (dst.Width() != src.Width() || dst.Height() != src.Height() ||
        dst.PixelFormat() != src.PixelFormat())
        dst.Allocate(src.Width(), src.Height(), src.PixelFormat());
    const int n = src.Width() * channels;
    const int from = b.x0 * channels, to = b.x1 * channels;
    for (int y = 0; y < src.Height(); ++y) {
        const T* s = src.Row<T>(y);
        T* d = dst.Row<T>(y);
        if (y < b.y0 || y >= b.y1 || to <= from) {
            std::copy(s, s + n, d);
        } else {
            std::copy(s, s + from, d);
            std::copy(s + to, s + n, d + to);
        }
    }
}

// d[i] = Acc(s[i]) for i in [from, to).
template <class T, class Acc>
inline void Konvertiere(const T* s, Acc* d, int from, int to) {
    int i = from;
    if constexpr (std::is_same_v<Acc, float> && !std::is_same_v<T, float>)
        for (; i + 4 <= to; i += 4) {
            const V4f v = Lade4(s + i);
            std::memcpy(d + i, &v, sizeof v);
        }
    for (; i < to; ++i) d[i] = static_cast<Acc>(s[i]);
}

// The source rows of the vertical window (positions y - half .. y - half + count - 1,
// mirrored), each converted to Acc once while the window slides down.
template <class T, class Acc>
class ZeilenFenster {
public:
    ZeilenFenster(const TIEBitmap& src, int count, int channels, int from, int to)
        : src_(src),
          count_(count),
          stride_(static_cast<size_t>(src.Width()) * channels),
          from_(from),
          to_(to),
          pos_(static_cast<size_t>(count), INT32_MIN) {
        if constexpr (!std::is_same_v<T, Acc>) daten_.resize(stride_ * static_cast<size_t>(count));
    }
    const Acc* Hole(int p) {
        const int zeile = Spiegel(p, src_.Height());
        if constexpr (std::is_same_v<T, Acc>) {
            return src_.Row<T>(zeile);
        } else {
            const size_t slot = static_cast<size_t>(((p % count_) + count_) % count_);
            Acc* d = daten_.data() + slot * stride_;
            if (pos_[slot] != p) {
                Konvertiere(src_.Row<T>(zeile), d, from_, to_);
                pos_[slot] = p;
            }
            return d;
        }
    }

private:
    const TIEBitmap& src_;
    int count_;
    size_t stride_;
    int from_, to_;
    std::vector<int> pos_;
    std::vector<Acc> daten_;
};

// Sums of one row of the vertical pass: rows y - half .. y - half + count - 1, mirrored.
template <class T, class Acc>
void SummeVertikal(ZeilenFenster<T, Acc>& fenster, int y, const std::vector<Acc>& kern, Acc* a,
                   int from, int to) {
    const int count = static_cast<int>(kern.size()), half = count / 2;
    const Acc* taps[64];
    std::vector<const Acc*> viele;
    const Acc** t = taps;
    if (count > 64) {
        viele.resize(static_cast<size_t>(count));
        t = viele.data();
    }
    for (int k = 0; k < count; ++k) t[k] = fenster.Hole(y + k - half);
    Korrelation(a, t, kern.data(), count, from, to);
}

// Sums of one row of the horizontal pass over the samples of `row` (width W); ext holds
// at least (W + 2 count) * channels elements.
template <class T, class Acc>
void SummeHorizontal(const T* row, int W, int channels, const std::vector<Acc>& kern, Acc* ext,
                     Acc* a, int from, int to) {
    const int count = static_cast<int>(kern.size()), half = count / 2;
    const int pad = count;
    Konvertiere(row, ext + static_cast<size_t>(pad) * channels, 0, W * channels);
    for (int x = -pad; x < W + pad; x = (x == -1 ? W : x + 1)) {
        const T* p = row + static_cast<size_t>(Spiegel(x, W)) * channels;
        Acc* q = ext + static_cast<size_t>(x + pad) * channels;
        for (int c = 0; c < channels; ++c) q[c] = static_cast<Acc>(p[c]);
    }
    const Acc* e0 = ext + static_cast<size_t>(pad) * channels;
    std::vector<const Acc*> taps(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) taps[static_cast<size_t>(k)] = e0 + (k - half) * channels;
    Korrelation(a, taps.data(), kern.data(), count, from, to);
}

template <class Acc, class KT>
std::vector<Acc> KernAls(const std::vector<KT>& K) {
    std::vector<Acc> kern(K.size());
    for (size_t k = 0; k < K.size(); ++k) kern[k] = static_cast<Acc>(K[k]);
    return kern;
}

// One correlation pass with kernel K (element k weights offset k - half) over the filtered
// region, accumulating in Acc (uint32_t: 32-bit wrap-around integer sums; float: single
// precision in kernel order). speichern(sums, outRow, from, to) turns the sums of samples
// [from, to) into output samples; everything else of dst is the source.
template <class T, class Acc, class KT, class Store>
void Durchgang(const TIEBitmap& src, TIEBitmap& dst, const Bereich& b, const std::vector<KT>& K,
               int channels, bool vertikal, Store&& speichern) {
    KopiereAussen<T>(src, dst, b, channels);
    const int W = src.Width();
    const int from = b.x0 * channels, to = b.x1 * channels;
    if (to <= from) {
        FuerZeilen(b, [](int) {});
        return;
    }
    const std::vector<Acc> kern = KernAls<Acc>(K);
    std::vector<Acc> acc(static_cast<size_t>(W) * channels);
    std::vector<Acc> ext(vertikal ? 0 : static_cast<size_t>(W + 2 * K.size()) * channels);
    ZeilenFenster<T, Acc> fenster(src, vertikal ? static_cast<int>(K.size()) : 1, channels, from,
                                  to);
    FuerZeilen(b, [&](int y) {
        if (vertikal)
            SummeVertikal(fenster, y, kern, acc.data(), from, to);
        else
            SummeHorizontal(src.Row<T>(y), W, channels, kern, ext.data(), acc.data(), from, to);
        speichern(static_cast<const Acc*>(acc.data()), dst.Row<T>(y), from, to);
    });
}

// Vertical pass then horizontal pass with the same kernel and region, row by row: the
// horizontal pass of row y reads only row y of the vertical result, so that row is kept in
// a row buffer instead of a temporary image. The progress hook sees the vertical pass's
// rows, then the horizontal pass's.
template <class T, class Acc, class KT, class StoreY, class StoreX>
void DurchgangXY(const TIEBitmap& src, TIEBitmap& dst, const Bereich& b, const std::vector<KT>& K,
                 int channels, StoreY&& speichernY, StoreX&& speichernX) {
    KopiereAussen<T>(src, dst, b, channels);
    const int W = src.Width();
    const int from = b.x0 * channels, to = b.x1 * channels;
    if (to > from) {
        const std::vector<Acc> kern = KernAls<Acc>(K);
        std::vector<Acc> acc(static_cast<size_t>(W) * channels);
        std::vector<Acc> ext(static_cast<size_t>(W + 2 * K.size()) * channels);
        std::vector<T> zeile(static_cast<size_t>(W) * channels);
        ZeilenFenster<T, Acc> fenster(src, static_cast<int>(K.size()), channels, from, to);
        for (int y = b.y0; y < b.y1; ++y) {
            const T* s = src.Row<T>(y);
            std::copy(s, s + from, zeile.data());
            std::copy(s + to, s + W * channels, zeile.data() + to);
            SummeVertikal(fenster, y, kern, acc.data(), from, to);
            speichernY(static_cast<const Acc*>(acc.data()), zeile.data(), from, to);
            SummeHorizontal(static_cast<const T*>(zeile.data()), W, channels, kern, ext.data(),
                            acc.data(), from, to);
            speichernX(static_cast<const Acc*>(acc.data()), dst.Row<T>(y), from, to);
        }
    }
    ZweiDurchgaengeMelden(b);
}

// Runs fn(source, destination) through a temporary when both are the same bitmap.
template <class F>
void OhneAlias(const TIEBitmap& source, TIEBitmap& destination, F&& fn) {
    if (&source == &destination) {
        TIEBitmap temp;
        fn(source, temp);
        destination = std::move(temp);
    } else {
        fn(source, destination);
    }
}

}  // namespace filter_detail
