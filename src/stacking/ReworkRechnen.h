#pragma once
// Arithmetic of the rework window: slider positions, band weights, the band factor and the
// row-parallel band sum and compositions over 48U detail maps (ie48RGB, detail = u - 0x7FFF).
//
// The sums and compositions run over row blocks on the worker pool and give, sample for
// sample, what the serial map functions give (each row is computed alone, in the same float
// order). Every map must have the target's size and be ie48RGB; the callers check this when
// they load. Float results reach an int only after limiting (NaN counts as 0), so no factor
// can overflow a conversion; stored samples are clamped to 0 .. 0xFFFF.
#include <array>
#include <optional>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// Slider positions: bands 0 (finest) .. 6, brightness, contrast; each 0 .. 100.
struct ReworkRegler {
    std::array<int, 7> Band{50, 50, 50, 50, 50, 50, 50};
    int Helligkeit = 50;
    int Kontrast = 50;
    bool operator==(const ReworkRegler&) const = default;
};

constexpr int kReglerMax = 100;
constexpr int kReglerMitte = kReglerMax / 2;
constexpr int kReglerSchritt = kReglerMax / 20;

// All-bands buttons. Bands 0 and 1 always; bands 2 .. 6 too when alleBaender (P1).
// Alleweniger: each lowered by the step when above the step.
void Alleweniger(ReworkRegler& r, bool alleBaender);
// Allemehr: each raised by the step when below max - step.
void Allemehr(ReworkRegler& r, bool alleBaender);
// All seven bands in both modes: 1 when at 2 or more, else 0.
void AlleanAnfang(ReworkRegler& r);
// All seven bands in both modes: to the maximum.
void AlleanEnde(ReworkRegler& r);

// P1 band weights: w_i = p_i * faktor / d_i + 0.0001 with d = 8, 10, .., 20 (product in float,
// the rest in double, stored as float).
std::array<float, 7> GewichteP1(const ReworkRegler& r, float faktorP1);
// P1 contrast g = p / 100 * 0.4 + 0.6 and brightness h = p / 200 - 0.35.
float KontrastP1(const ReworkRegler& r);
float HelligkeitP1(const ReworkRegler& r);
// S2 weights w0 = p0 * faktor * 0.5 + 0.0001, w1 = p1 * faktor * 0.25 + 0.0001, and the
// brightness offset c = (p - 50) / 100 as a fraction of full scale.
std::array<float, 2> GewichteS2(const ReworkRegler& r, float faktorS2);
float HelligkeitS2(const ReworkRegler& r);

// Band factor: min(lo_base, 65535 - hi_base) / (hi_sum - lo_sum) / teiler in float, with
// (lo, hi) the 0.25 % and 99.75 % levels of each image. A sum without spread gives nothing.
std::optional<float> BandFaktor(const TIEBitmap& basis, const TIEBitmap& summe, float teiler);

// summe := clamp(summe + (band - 0x7FFF) * gewicht) per sample (gewicht 1: the plain sum).
void ReworkBandSumme(const TIEBitmap& band, TIEBitmap& summe, int gewicht);
// Up to seven bands added in this order, each step clamped as above, in one pass over summe.
struct ReworkBandGewicht {
    const TIEBitmap* band;
    int gewicht;
};
void ReworkBandSumme(const std::vector<ReworkBandGewicht>& baender, TIEBitmap& summe);

// a := clamp(a + T(u1 f1 + .. + u7 f7 - Z)), Z = T((f1 + .. + f7) 32767); factors max(f, 0),
// the sum formed left to right.
void ReworkKomposition7(const std::array<const TIEBitmap*, 7>& baender,
                        const std::array<float, 7>& f, TIEBitmap& a);
// a := clamp(a + T(c 65535) + T(u1 f1 + u2 f2 - Z)), Z = T((f1 + f2) 32767).
void ReworkKomposition2H(const TIEBitmap& band0, float f0, const TIEBitmap& band1, float f1,
                         TIEBitmap& a, float c);
