// Sharpness weight masks: one measuring frame over window and statistic.
#include "focus/Schaerfemasken.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/point/BildRaender.h"

namespace {

// The Zentrum kinds leave the centre out (8 r samples), the Mittel kinds include it (1 + 8 r
// samples); KanalMass computes the value for one channel and Messen sums the three channels.
enum class Statistik {
    AbsZentrum,   // |c0 - c| over the neighbours
    QuadZentrum,  // (c0 - c)^2 over the neighbours
    QuadMittel,   // (u - c)^2 over the star, u the mean of the inner star
    AbsMittel,    // |u - c| over the star
    Ableitung,    // |second differences| along three lines
};

// Resolved per pixel by GewichtAus; WurzelZehntel48 is decided by the source format at each call,
// so one member serves both formats.
enum class Gewicht {
    SoderKlein,       // S, or 0.01 for S = 0
    WurzelEins,       // sqrt(S + 1.0) in single precision
    WurzelZehntel,    // sqrt(S + 0.1) in double precision
    WurzelZehntel48,  // ie48RGB as WurzelZehntel, ie24RGB as SoderKlein
};

// b is the mirror border added to the image and the planes; Messen starts at s = b - m in the
// bordered copy, so it processes m pixels beyond each edge. Every member keeps s at least as large
// as the farthest offset its statistic reads (radius, mittelRadius, or 4 for Ableitung), e.g.
// kQM99 has s = 6 and reads 4 away, so reads stay inside the copy.
struct Mitglied {
    int b, m;
    Statistik statistik;
    int radius;        // star of the deviations (or neighbours)
    int mittelRadius;  // star of the mean
    Gewicht gewicht;
    bool blauVoll;  // red and green sums divided by 10, blue not
};

// Rows up to 4 above and below the centre are fetched for every member, the farthest any statistic
// reads.
constexpr int kMaxRadius = 4;

// The samples of one channel around a centre: c(dy, dx).
template <class S>
struct Fenster {
    const S* const* zeilen;  // zeilen[dy] for dy = -4 .. 4, already offset to the centre row
    int spalte;              // sample index of the centre in its row, channel included
    // Samples are interleaved RGB, so a step of one pixel is 3 samples; spalte already includes
    // the channel offset.
    int64_t operator()(int dy, int dx) const { return zeilen[dy][spalte + 3 * dx]; }
};

// Up, down, left, right, then the four diagonals; the sums are exact integers, so this order does
// not affect any result.
constexpr int kRichtung[8][2] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                 {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Visits the centre once, then the eight kRichtung samples for each distance k: 1 + 8 radius
// samples in all, the count the mean divides by.
template <class Fn>
void JedesSternSample(int radius, Fn&& fn) {
    fn(0, 0);
    for (int k = 1; k <= radius; ++k)
        for (const auto& d : kRichtung) fn(d[0] * k, d[1] * k);
}

template <Mitglied g, class S>
int64_t KanalMass(const Fenster<S>& c) {
    int64_t s = 0;
    switch (g.statistik) {
        case Statistik::AbsZentrum:
        case Statistik::QuadZentrum: {
            const int64_t c0 = c(0, 0);
            const bool quad = g.statistik == Statistik::QuadZentrum;
            for (int k = 1; k <= g.radius; ++k)
                for (const auto& d : kRichtung) {
                    const int64_t e = c0 - c(d[0] * k, d[1] * k);
                    s += quad ? e * e : std::llabs(e);
                }
            return s;
        }
        case Statistik::QuadMittel:
        case Statistik::AbsMittel: {
            int64_t summe = 0;
            JedesSternSample(g.mittelRadius, [&](int dy, int dx) { summe += c(dy, dx); });
            // Truncating division, which for the non-negative samples is the floor: star 1 with a
            // sum of 100 over 9 samples gives u = 11.
            const int64_t u = summe / (1 + 8 * g.mittelRadius);
            const bool quad = g.statistik == Statistik::QuadMittel;
            JedesSternSample(g.radius, [&](int dy, int dx) {
                const int64_t e = u - c(dy, dx);
                s += quad ? e * e : std::llabs(e);
            });
            return s;
        }
        case Statistik::Ableitung: {
            for (int linie = 0; linie < 3; ++linie) {
                const int sy = linie == 1 || linie == 2 ? 1 : 0;
                const int sx = linie == 0 || linie == 2 ? 1 : 0;
                int64_t L[9];
                for (int j = 0; j < 9; ++j) L[j] = c((j - 4) * sy, (j - 4) * sx);
                for (int j = 0; j < 7; ++j) s += std::llabs(L[j + 2] - 2 * L[j + 1] + L[j]);
            }
            return s;
        }
    }
    return s;
}

template <Mitglied g>
float GewichtAus(int64_t S, bool ist48) {
    const Gewicht art = g.gewicht == Gewicht::WurzelZehntel48
                            ? (ist48 ? Gewicht::WurzelZehntel : Gewicht::SoderKlein)
                            : g.gewicht;
    const float s = static_cast<float>(S);
    switch (art) {
        case Gewicht::WurzelEins:
            return std::sqrt(s + 1.0f);
        case Gewicht::WurzelZehntel:
            return static_cast<float>(std::sqrt(static_cast<double>(s) + 0.1));
        default:
            return S > 0 ? s : 0.01f;
    }
}

bool PasstEbene(const TIEBitmap& e, const TIEBitmap& src) {
    return e.PixelFormat() == ie32f && e.Width() == src.Width() && e.Height() == src.Height();
}

template <Mitglied g, TIEPixelFormat F>
void Messen(const TIEBitmap& kopie, TIEBitmap* ebenen[4], TEbenenSpanne& r) {
    using T = PixelTraits<F>;
    using S = typename T::Sample;
    // Sample indices of the channels within a pixel, taken from PixelTraits, so the format's
    // channel layout is respected.
    const int kanal[3] = {T::R, T::G, T::B};
    const int s = g.b - g.m;
    const int Hb = kopie.Height(), Wb = kopie.Width();
    const S* zeilen[2 * kMaxRadius + 1] = {};
    for (int y = s; y <= Hb - 1 - s; ++y) {
        for (int dy = -kMaxRadius; dy <= kMaxRadius; ++dy) {
            const int zy = y + dy;
            // Rows outside the copy are set to null; they are never read, because s covers the
            // farthest row offset of every member.
            zeilen[dy + kMaxRadius] = zy >= 0 && zy < Hb ? kopie.Row<S>(zy) : nullptr;
        }
        const S* const* mitte = zeilen + kMaxRadius;
        float* e[4];
        for (int i = 0; i < 4; ++i) e[i] = ebenen[i]->Row<float>(y);
        for (int x = s; x <= Wb - 1 - s; ++x) {
            int64_t summe = 0;
            for (int k = 0; k < 3; ++k) {
                const int64_t v = KanalMass<g, S>(Fenster<S>{mitte, 3 * x + kanal[k]});
                // blauVoll divides the first two kanal entries (red, green) by 10 with truncation
                // before adding them: V(R) = 25, V(G) = 9 and V(B) = 7 give 2 + 0 + 7 = 9.
                summe += g.blauVoll && k < 2 ? v / 10 : v;
            }
            const float w = GewichtAus<g>(summe, F == ie48RGB);
            // The weighted colours are the centre pixel's own samples, taken from the mirrored
            // copy.
            const S* p = mitte[0] + 3 * x;
            for (int k = 0; k < 3; ++k) e[k][x] += static_cast<float>(p[kanal[k]]) * w;
            e[3][x] += w;
            // The range tracks the accumulated weight-plane value, not w alone, and includes
            // border positions that are removed afterwards.
            if (e[3][x] < r[0]) r[0] = e[3][x];
            if (e[3][x] > r[1]) r[1] = e[3][x];
        }
    }
}

template <Mitglied g>
TEbenenSpanne Gewichte(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, TIEBitmap& B,
                       TIEBitmap& W) {
    // Any measured value lowers the minimum; the maximum can start at 0 because weights are never
    // negative.
    TEbenenSpanne r = {std::numeric_limits<float>::max(), 0.0f};
    const TIEPixelFormat f = src.PixelFormat();
    if ((f != ie48RGB && f != ie24RGB) || src.IsEmpty()) return r;
    TIEBitmap* ebenen[4] = {&R, &G, &B, &W};
    for (TIEBitmap* e : ebenen)
        if (!PasstEbene(*e, src)) return r;
    TIEBitmap kopie;
    // The image and the planes get the same border b, so one row and column index addresses the
    // same pixel in all five images.
    BitmapAddSpiegelRand(src, kopie, g.b);
    for (TIEBitmap* e : ebenen) BitmapAddSpiegelRandS(*e, g.b);
    if (f == ie48RGB)
        Messen<g, ie48RGB>(kopie, ebenen, r);
    else
        Messen<g, ie24RGB>(kopie, ebenen, r);
    // Removing the border drops the values accumulated outside the image; they still counted
    // towards r.
    for (TIEBitmap* e : ebenen) BitmapRemoveRandS(*e, g.b);
    return r;
}

template <Mitglied g>
void Maske(const TIEBitmap& src, TIEBitmap& mask) {
    // G and B are assigned from R so that all three channel planes have the source's size and are
    // ie32f, as PasstEbene requires; only the weight plane is kept.
    TIEBitmap R(src.Width(), src.Height(), ie32f), G, B;
    G.Assign(R);
    B.Assign(R);
    mask.Allocate(src.Width(), src.Height(), ie32f);
    const TEbenenSpanne r = Gewichte<g>(src, R, G, B, mask);
    // For an unmeasured source r stays (FLT_MAX, 0), so spanne is negative and the mask keeps its
    // allocated contents; the negated test also stops on a NaN range.
    const float spanne = r[1] - r[0];
    if (!(spanne > 0.0f)) return;
    // The reciprocal is computed once in double, then applied as a float multiply per pixel: with
    // min 0.01 and max 10.01, f = 0.1 and a weight of 5.01 becomes 0.5.
    const float f = static_cast<float>(1.0 / static_cast<double>(spanne));
    for (int y = 0; y < mask.Height(); ++y) {
        float* p = mask.Row<float>(y);
        for (int x = 0; x < mask.Width(); ++x) p[x] = (p[x] - r[0]) * f;
    }
}

// The fields are b, m, statistic, radius, mean radius, weight and blauVoll.
constexpr Mitglied k33{3, 2, Statistik::AbsZentrum, 1, 0, Gewicht::SoderKlein, false};
constexpr Mitglied kQ33{3, 2, Statistik::QuadZentrum, 1, 0, Gewicht::SoderKlein, false};
constexpr Mitglied kQM33{3, 2, Statistik::QuadMittel, 1, 1, Gewicht::SoderKlein, true};
constexpr Mitglied k55{5, 3, Statistik::AbsZentrum, 2, 0, Gewicht::SoderKlein, false};
constexpr Mitglied kQ55{5, 3, Statistik::QuadZentrum, 2, 0, Gewicht::WurzelEins, false};
constexpr Mitglied kQM55{5, 2, Statistik::QuadMittel, 2, 2, Gewicht::WurzelZehntel, false};
constexpr Mitglied kQM77{8, 3, Statistik::QuadMittel, 3, 3, Gewicht::WurzelZehntel, false};
constexpr Mitglied kM77{8, 3, Statistik::AbsMittel, 3, 3, Gewicht::SoderKlein, false};
constexpr Mitglied kQM99{9, 3, Statistik::QuadMittel, 4, 3, Gewicht::WurzelZehntel48, false};
constexpr Mitglied kM99{9, 3, Statistik::AbsMittel, 4, 3, Gewicht::SoderKlein, false};
constexpr Mitglied kAbleitung99{9, 3, Statistik::Ableitung, 4, 0, Gewicht::SoderKlein, false};

}  // namespace

// Gives each member a weighting function and a mask function with external linkage, both
// instantiating the templates with the member's constant.
#define SCHAERFEMASKE(name, mitglied)                                                       \
    TEbenenSpanne BFGewichte##name##to32f(const TIEBitmap& src, TIEBitmap& R, TIEBitmap& G, \
                                          TIEBitmap& B, TIEBitmap& W) {                     \
        return Gewichte<mitglied>(src, R, G, B, W);                                         \
    }                                                                                       \
    void BFGetMaske##name##f(const TIEBitmap& src, TIEBitmap& mask) { Maske<mitglied>(src, mask); }

SCHAERFEMASKE(33, k33)
SCHAERFEMASKE(Q33, kQ33)
SCHAERFEMASKE(QM33, kQM33)
SCHAERFEMASKE(55, k55)
SCHAERFEMASKE(Q55, kQ55)
SCHAERFEMASKE(QM55, kQM55)
SCHAERFEMASKE(QM77, kQM77)
SCHAERFEMASKE(M77, kM77)
SCHAERFEMASKE(QM99, kQM99)
SCHAERFEMASKE(M99, kM99)
SCHAERFEMASKE(Ableitung99, kAbleitung99)
