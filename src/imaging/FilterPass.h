#pragma once
// Shared machinery of the neighbourhood filters: the filter region, the mirror rule read
// through reflected indices, and the one-dimensional correlation pass over rows or columns.
//
// The filters are defined on a canvas: the source with a four-sided mirror border (mirror
// about the edge pixel, the edge not repeated). Reading sample i < 0 as sample -i and
// sample i >= N as sample 2 (N - 1) - i gives the same values without building the canvas;
// the canvas rows are still walked for the progress hook.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/BildFilterBasis.h"
#include "imaging/TIEBitmap.h"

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

// Float to int, halves away from zero; out-of-range values saturate at about +-2^31.
inline int32_t RundeInt(float q) {
    q = std::max(-2147483520.0f, std::min(q, 2147483520.0f));
    int32_t t = static_cast<int32_t>(q);
    const float r = q - static_cast<float>(t);
    t += static_cast<int32_t>(r >= 0.5f) - static_cast<int32_t>(r <= -0.5f);
    return t;
}

inline int32_t AbrundeInt(float q) {
    q = std::max(-2147483520.0f, std::min(q, 2147483520.0f));
    int32_t t = static_cast<int32_t>(q);
    t -= static_cast<int32_t>(q < static_cast<float>(t));
    return t;
}

// One correlation pass with kernel K (element k weights offset k - half) over the filtered
// region, accumulating in Acc (uint32_t: 32-bit wrap-around integer sums; float: single
// precision in kernel order). dst must already be a copy of src. speichern(accRow, outRow,
// from, to) turns the sums of samples [from, to) into output samples.
template <class T, class Acc, class KT, class Store>
void Durchgang(const TIEBitmap& src, TIEBitmap& dst, const Bereich& b, const std::vector<KT>& K,
               int channels, bool vertikal, Store&& speichern) {
    const int count = static_cast<int>(K.size());
    const int half = count / 2;
    const int W = src.Width(), H = src.Height();
    const int from = b.x0 * channels, to = b.x1 * channels;
    if (to <= from) {
        FuerZeilen(b, [](int) {});
        return;
    }
    std::vector<Acc> kern(K.size());
    for (size_t k = 0; k < K.size(); ++k) kern[k] = static_cast<Acc>(K[k]);
    std::vector<Acc> acc(static_cast<size_t>(W) * channels);
    std::vector<Acc> ext;
    const int pad = count;
    if (!vertikal) ext.resize(static_cast<size_t>(W + 2 * pad) * channels);
    std::vector<const T*> zeilen(static_cast<size_t>(count));

    FuerZeilen(b, [&](int y) {
        Acc* a = acc.data();
        std::fill(a + from, a + to, Acc(0));
        if (vertikal) {
            for (int k = 0; k < count; ++k) zeilen[static_cast<size_t>(k)] = src.Row<T>(Spiegel(y + k - half, H));
            for (int k = 0; k < count; ++k) {
                const T* s = zeilen[static_cast<size_t>(k)];
                const Acc w = kern[static_cast<size_t>(k)];
                for (int i = from; i < to; ++i) a[i] += static_cast<Acc>(s[i]) * w;
            }
        } else {
            const T* s = src.Row<T>(y);
            Acc* e = ext.data();
            for (int x = -pad; x < W + pad; ++x) {
                const T* p = s + static_cast<size_t>(Spiegel(x, W)) * channels;
                Acc* q = e + static_cast<size_t>(x + pad) * channels;
                for (int c = 0; c < channels; ++c) q[c] = static_cast<Acc>(p[c]);
            }
            const Acc* e0 = e + static_cast<size_t>(pad) * channels;
            for (int k = 0; k < count; ++k) {
                const Acc* s2 = e0 + (k - half) * channels;
                const Acc w = kern[static_cast<size_t>(k)];
                for (int i = from; i < to; ++i) a[i] += s2[i] * w;
            }
        }
        speichern(static_cast<const Acc*>(a), dst.Row<T>(y), from, to);
    });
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
