/*
 * Computes per-pixel sharpness maps from the differences between each pixel of a bordered 16-bit
 * RGB copy and its eight neighbours, using cubed or squared differences. An offset is subtracted,
 * and one variant also weights the result by a brightness table. Schaerfe supplies the shared
 * frame (copy, border, 3 x 3 window, statistics, border removal) and takes the per-pixel rule as a
 * lambda. The _f variants wrap a measure in Normiert, which may shrink the source first and then
 * scales the 16-bit map to 0 .. 1 through Normiere, using the record's Min and Max.
 */
#include "imaging/measure/Schaerfe33.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "imaging/measure/MessBasis.h"
#include "imaging/point/BildRaender.h"

using mess::M;

namespace {

using Umgebung = mess::Umgebung33<uint16_t, 3>;

// a = floor(x' * 65535) in single precision, so that x = 1 / 65535 gives 1.
int Versatz(float x) {
    const float xs = std::clamp(x, 0.0f, 1.0f);
    return static_cast<int>(std::floor(xs * 65535.0f));
}

// A divisor n below 1 is replaced by 1, so the squared sum is never divided by zero or a negative
// count.
double Teiler(int n) { return n > 0 ? static_cast<double>(n) : 1.0; }

// Sum over the channels and the 8 neighbours of |d|^p (p = 2 or 3).
template <int p>
int64_t Potenzsumme(const Umgebung& u) {
    // The sums are 64-bit. One squared difference can reach 65535^2, already past 2^31, and 24
    // cubed terms of up to about 2.8e14 each need the wide type.
    int64_t s = 0;
    mess::Fuer<3>([&](auto c) {
        const int64_t m = u.p[M][c];
        mess::Fuer<9>([&](auto k) {
            if constexpr (k != M) {
                const int64_t d = std::llabs(m - u.p[k][c]);
                s += p == 2 ? d * d : d * d * d;
            }
        });
    });
    return s;
}

// A P of 2.0 or less, as in a flat neighbourhood, gives 1.2 instead of its root. After truncation
// such a pixel is 1 before the offset is subtracted.
double Wurzel(double P) { return P > 2.0 ? std::sqrt(P) : 1.2; }

// The common frame: ie48RGB work copy with the mirror border, wert(u) for rows and columns
// 1 .. bordered size - 1 - ende, the border removed again.
template <class Wert>
TMittelMinMax Schaerfe(const TIEBitmap& src, TIEBitmap& dst, int ende, Wert&& wert) {
    if (src.IsEmpty()) {
        dst.Allocate(0, 0, ie16g);
        return {};
    }
    TIEBitmap kopie;
    kopie.Assign(src);
    kopie.SetPixelFormat(ie48RGB);
    TIEBitmap work;
    BitmapAddSpiegelRand(kopie, work, mess::kRand);
    kopie.Clear();
    const int Wb = work.Width(), Hb = work.Height();
    TIEBitmap map(Wb, Hb, ie16g);
    mess::Statistik st;
    // With ende 1 the loop ends at bordered size - 2, and with ende 2 at size - 3. Either way the
    // right and lower neighbours of the last computed pixel lie inside the work copy, as Fenster33
    // requires.
    mess::Fenster33<uint16_t, 3>(work, 1, Hb - 1 - ende, 1, Wb - 1 - ende, src.Height(),
                                 [&](const Umgebung& u, int x, int y) {
                                     const int v = wert(u);
                                     map.Row<uint16_t>(y)[x] = static_cast<uint16_t>(v);
                                     st.Nimm(v);
                                 });
    BitmapRemoveRandS(map, mess::kRand);
    dst = std::move(map);
    return st.Ergebnis(static_cast<double>(Wb) * Hb);
}

// The float map of a measure's ie16g map t.
void Normiere(const TIEBitmap& t, const TMittelMinMax& r, TIEBitmap& dst) {
    TIEBitmap out(t.Width(), t.Height(), ie32f);
    // Only the record of a measure that computed nothing, {0, 65535, 0}, has Max below Min. No
    // samples are written into the float map in that case.
    if (r.Max < r.Min) {  // nothing measured
        dst = std::move(out);
        return;
    }
    // Example: Min 1 and Max 201 give q = 1 / 200, so a sample of 101 becomes 0.5. A map whose
    // samples are all equal divides by 1 and becomes 0.
    const int g = r.Max - r.Min > 0 ? r.Max - r.Min : 1;
    const float q = static_cast<float>(1.0 / g);
    for (int y = 1; y < t.Height(); ++y) {
        const uint16_t* s = t.Row<uint16_t>(y);
        float* d = out.Row<float>(y);
        for (int x = 1; x < t.Width(); ++x) d[x] = static_cast<float>(s[x] - r.Min) * q;
    }
    dst = std::move(out);
}

// Reduced by k, measured, enlarged back and normalised.
template <class Mass>
void Normiert(const TIEBitmap& src, TIEBitmap& dst, int k, Mass&& mass) {
    const int W = src.Width(), H = src.Height();
    // k is clamped to 1 .. the smaller side. A 640 x 480 source with k = 4 is measured at 160 x
    // 120 and its map resampled back to 640 x 480. An empty source yields kk = 1, so no resampling
    // happens.
    const int kk = std::min(std::max(k, 1), std::max(1, std::min(W, H)));
    TIEBitmap kopie;
    kopie.Assign(src);
    if (kk >= 2) kopie.Resample(W / kk, H / kk, TResampleFilter::Linear);
    TIEBitmap t;
    const TMittelMinMax r = mass(kopie, t);
    if (kk >= 2) t.Resample(W, H, TResampleFilter::Bilinear);
    Normiere(t, r, dst);
}

}  // namespace

TMittelMinMax BitmapMCE33(const TIEBitmap& source, TIEBitmap& destination, int, float x) {
    const int a = Versatz(x);
    return Schaerfe(source, destination, 1, [a](const Umgebung& u) {
        const double D = Wurzel(static_cast<double>(Potenzsumme<3>(u)));
        return mess::Begrenze(static_cast<int64_t>(D) - a, 65535);
    });
}

TMittelMinMax BitmapMCE33(const TIEBitmap& source, TIEBitmap& destination) {
    return BitmapMCE33(source, destination, 1, 0.0f);
}

void BitmapMCE33_f(const TIEBitmap& source, TIEBitmap& destination, float x) {
    Normiert(source, destination, 1, [x](const TIEBitmap& s, TIEBitmap& t) {
        // x is capped at 1 here, and values below 0 are clamped later by Versatz.
        return BitmapMCE33(s, t, 1, std::min(x, 1.0f));
    });
}

TMittelMinMax BitmapMSE33(const TIEBitmap& source, TIEBitmap& destination, int n, float x) {
    const int a = Versatz(x);
    const double teiler = Teiler(n);
    return Schaerfe(source, destination, 2, [a, teiler](const Umgebung& u) {
        const double D = Wurzel(static_cast<double>(Potenzsumme<2>(u)) * 8.0 / teiler);
        return mess::Begrenze(static_cast<int64_t>(D) - a, 65535);
    });
}

TMittelMinMax BitmapMSE33(const TIEBitmap& source, TIEBitmap& destination) {
    return BitmapMSE33(source, destination, 1, 0.0f);
}

TMittelMinMax BitmapMSE33(const TIEBitmap& source, TIEBitmap& destination,
                          const std::vector<float>& table, int n, float x) {
    // L reaches at most 255, so a table of 256 or more entries keeps tab[L] in range. A shorter
    // table yields a source-sized ie16g map and the default record without any measuring.
    if (table.size() < 256) {
        TIEBitmap leer(source.Width(), source.Height(), ie16g);
        destination = std::move(leer);
        return {};
    }
    const double a = Versatz(x);
    const double teiler = Teiler(n);
    const float* tab = table.data();
    return Schaerfe(source, destination, 2, [a, teiler, tab](const Umgebung& u) {
        const int L = (11 * u(M, 0) + 59 * u(M, 1) + 30 * u(M, 2)) / 25600;
        const double B = tab[L];
        float kanal[3] = {0.0f, 0.0f, 0.0f};
        mess::Fuer<3>([&](auto c) {
            const int64_t m = u.p[M][c];
            mess::Fuer<9>([&](auto k) {
                if constexpr (k != M) {
                    const int64_t d = m - u.p[k][c];
                    kanal[c] += static_cast<float>(d * d);
                }
            });
        });
        const float P =
            static_cast<float>(static_cast<double>(kanal[0] + kanal[1] + kanal[2]) * 8.0 / teiler);
        const double D = P > 2.0f ? std::sqrt(static_cast<double>(P)) : 1.2;
        // Example: B = 1, D = 100 and a = 0 give 2 x (512 + 100) = 1224. B = 0 gives 0 whatever
        // the contrast, and a large offset drives v negative, which is limited to 0.
        const double v = std::trunc(2.0 * B * (512.0 * B + D - a));
        return v <= 0.0 ? 0 : (v >= 65535.0 ? 65535 : static_cast<int>(v));
    });
}

void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, int n, float x, int k) {
    Normiert(source, destination, k, [n, x](const TIEBitmap& s, TIEBitmap& t) {
        return BitmapMSE33(s, t, n, std::min(x, 1.0f));
    });
}

void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, int n, float x) {
    BitmapMSE33_f(source, destination, n, x, 1);
}

void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, float x, int k) {
    BitmapMSE33_f(source, destination, 1, x, k);
}

void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, float x) {
    BitmapMSE33_f(source, destination, 1, x, 1);
}

void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, const std::vector<float>& table,
                   int n, float x, int k) {
    Normiert(source, destination, k, [&table, n, x](const TIEBitmap& s, TIEBitmap& t) {
        return BitmapMSE33(s, t, table, n, std::min(x, 1.0f));
    });
}

void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, const std::vector<float>& table,
                   int n, float x) {
    BitmapMSE33_f(source, destination, table, n, x, 1);
}
