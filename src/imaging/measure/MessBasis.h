#pragma once
// Shared pieces of the local measures: the statistics of a map, the 3 x 3 neighbourhood of
// a pixel read through row pointers, and the row loop over a work copy that reports
// progress.
#include <algorithm>
#include <cmath>
#include <cstdint>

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

// The 3 x 3 neighbourhood of pixel x: position k = 0 .. 8 row by row (UL, U, UR, L, C, R,
// DL, D, DR), channel c.
template <class S, int C>
struct Umgebung33 {
    const S* z[3];
    int x;
    int operator()(int k, int c) const { return z[k / 3][(x + k % 3 - 1) * C + c]; }
};

enum : int { UL = 0, U = 1, UR = 2, L = 3, M = 4, R = 5, DL = 6, D = 7, DR = 8 };

// Calls fn(umgebung, x, y) for rows y0 .. y1 and columns x0 .. x1 (inclusive; every
// neighbour must lie inside the image), and after every row the progress hook with
// y * 100 / progressHeight.
template <class S, int C, class Fn>
void Fenster33(const TIEBitmap& bild, int y0, int y1, int x0, int x1, int progressHeight, Fn&& fn) {
    for (int y = y0; y <= y1; ++y) {
        Umgebung33<S, C> u{{bild.Row<S>(y - 1), bild.Row<S>(y), bild.Row<S>(y + 1)}, 0};
        for (int x = x0; x <= x1; ++x) {
            u.x = x;
            fn(u, x, y);
        }
        BildFilterProgress(y, progressHeight);
    }
}

// Eight-neighbour sum of absolute differences to the centre, over all channels.
template <class S, int C>
inline int NachbarSumme(const Umgebung33<S, C>& u) {
    int s = 0;
    for (int c = 0; c < C; ++c) {
        const int m = u(M, c);
        for (int k = 0; k < 9; ++k)
            if (k != M) s += std::abs(m - u(k, c));
    }
    return s;
}

inline int Begrenze(int64_t v, int hi) { return v < 0 ? 0 : (v > hi ? hi : static_cast<int>(v)); }

}  // namespace mess
