#pragma once
// Shared pieces of the local measures: the statistics of a map, the 3 x 3 neighbourhood of
// a pixel read through row pointers, and the row loop over a work copy that reports
// progress.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/measure/MittelMinMax.h"

namespace mess {

// Width of the mirror border the measures give their work copy.
constexpr int kRand = 10;

// Min, Max and the double sum of the samples a measure computes.
struct Statistik {
    int min = 65535;
    int max = 0;
    double summe = 0.0;
    void Nimm(int v) {
        min = std::min(min, v);
        max = std::max(max, v);
        summe += v;
    }
    // The record with Mittel = trunc(sum / count); count below 1 gives Mittel 0.
    TMittelMinMax Ergebnis(double anzahl) const {
        const int mittel = anzahl >= 1.0 ? static_cast<int>(std::trunc(summe / anzahl)) : 0;
        return {mittel, min, max};
    }
};

// fn(std::integral_constant<int, i>) for i = 0 .. N - 1, unrolled.
template <class Fn, int... I>
inline void FuerImpl(Fn&& fn, std::integer_sequence<int, I...>) {
    (fn(std::integral_constant<int, I>{}), ...);
}
template <int N, class Fn>
inline void Fuer(Fn&& fn) {
    FuerImpl(fn, std::make_integer_sequence<int, N>{});
}

// The 3 x 3 neighbourhood of a pixel: p[k] points at the first sample of position k = 0 .. 8,
// row by row (UL, U, UR, L, C, R, DL, D, DR).
template <class S, int C>
struct Umgebung33 {
    const S* p[9];
    int operator()(int k, int c) const { return p[k][c]; }
};

enum : int { UL = 0, U = 1, UR = 2, L = 3, M = 4, R = 5, DL = 6, D = 7, DR = 8 };

// Calls fn(umgebung, x, y) for rows y0 .. y1 and columns x0 .. x1 (inclusive; every
// neighbour must lie inside the image), and after every row the progress hook with
// y * 100 / progressHeight.
template <class S, int C, class Fn>
void Fenster33(const TIEBitmap& bild, int y0, int y1, int x0, int x1, int progressHeight, Fn&& fn) {
    for (int y = y0; y <= y1; ++y) {
        Umgebung33<S, C> u;
        for (int k = 0; k < 9; ++k) u.p[k] = bild.Row<S>(y + k / 3 - 1) + (x0 + k % 3 - 1) * C;
        for (int x = x0; x <= x1; ++x) {
            fn(static_cast<const Umgebung33<S, C>&>(u), x, y);
            for (int k = 0; k < 9; ++k) u.p[k] += C;
        }
        BildFilterProgress(y, progressHeight);
    }
}

// Eight-neighbour sum of absolute differences to the centre, over all channels.
template <class S, int C>
inline int NachbarSumme(const Umgebung33<S, C>& u) {
    int s = 0;
    Fuer<C>([&](auto c) {
        const int m = u.p[M][c];
        Fuer<9>([&](auto k) {
            if constexpr (k != M) s += std::abs(m - static_cast<int>(u.p[k][c]));
        });
    });
    return s;
}

inline int Begrenze(int64_t v, int hi) { return v < 0 ? 0 : (v > hi ? hi : static_cast<int>(v)); }

}  // namespace mess
