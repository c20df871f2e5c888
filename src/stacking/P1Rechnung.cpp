/*
 * Pure functions that turn the stack's integer settings into the P1 floats: band table, smoothing,
 * synthesis factors, band-sum weights, contrast factor, the eight variant factor sets and a
 * luminance order. None of them keeps state. D gives the products the header calls "double": it
 * widens the float, multiplies, and rounds to float once.
 */
#include "stacking/P1Rechnung.h"

#include <algorithm>
#include <numeric>

#include "foundation/StringUtils.h"

namespace {

// float(x * f) with the product taken in double.
float D(double f, float x) { return static_cast<float>(f * static_cast<double>(x)); }

}  // namespace

std::array<P1Band, 7> P1BandTabelle(int schaerfe, int struktur, int rauschRed) {
    // Sharpness 50 gives a = 1.0f. The band weights are then 0.8, 0.5 and 0.3.
    const float a = static_cast<float>(schaerfe) * 0.02f;
    const float b = static_cast<float>(struktur) * 0.02f;
    // Denoise 50 gives k0 = 0.01, a threshold of 1 % of 65535 for band 0.
    const float k0 = static_cast<float>(rauschRed / 5000.0);
    return {{
        {D(0.8, a), k0},
        {a * 0.5f, D(0.2, k0)},
        {D(0.3, a), D(0.1, k0)},
        {D(0.4, b), D(0.1, k0)},
        {D(0.1, b), D(0.05, k0)},
        {D(0.1, b), D(0.03, k0)},
        {D(0.1, b), D(0.01, k0)},
    }};
}

std::string P1Suffix(int schaerfe, int struktur) {
    return "Sh" + intoString_form0(schaerfe, 3) + "St" + intoString_form0(struktur, 3);
}

P1Glaettung P1Entrauschen(int rauschRed) {
    // Thresholds are tested from the top: 71 gets 5 / 1.2, 40 gets 3 / 1.0, 35 gets none.
    if (rauschRed >= 71) return {5, 1.2f};
    if (rauschRed >= 51) return {5, 1.0f};
    if (rauschRed >= 36) return {3, 1.0f};
    return {};
}

P1Faktoren P1FaktorenBerechnen(int schaerfe, int struktur) {
    // For settings of 0 or more, the added 0.0001 keeps both factors above zero; structure 50
    // gives t = 1.0001.
    return {static_cast<float>(struktur / 50.0 + 0.0001),
            static_cast<float>(schaerfe / 80.0 + 0.0001)};
}

std::array<float, 7> P1BandsummenGewichte(const P1Faktoren& f) {
    static constexpr double c[7] = {1, 0.5, 0.3, 0.2, 0.2, 0.1, 0.1};
    std::array<float, 7> g{};
    for (int l = 0; l < 7; ++l) {
        // For L = 0 the weight is 7s / 7 = s. For L = 6 it is (6t + s) · 0.1 / 7.
        const float klammer = static_cast<float>(l) * f.t + static_cast<float>(7 - l) * f.s;
        g[l] = static_cast<float>(static_cast<double>(klammer) * c[l] / 7.0);
    }
    return g;
}

float P1KontrastFaktor(int lowR, int highR, int lowS, int highS, bool& ohneSpanne) {
    ohneSpanne = highS <= lowS;
    if (ohneSpanne) return 0.0f;
    // Example: lowR 1000, highR 60000 and a band-sum span of 1000 give 6535 / 1000 / 5 = 1.307.
    return static_cast<float>(65535 + lowR - highR) / static_cast<float>(highS - lowS) / 5.0f;
}

std::array<P1Variante, 8> P1Varianten(const P1Faktoren& f, float m) {
    const float t = f.t * m;
    const float s = f.s * m;
    // st is the band-sum factor of EM11, EM13 and EM15.
    const float st = D(0.08, t);
    using B = P1Basis;
    return {{
        {"EM10", B::Reduziert, {t, s, s, s, 3.0f * s}},
        {"EM11", B::Reduziert, {st, 2.5f * s, 2.0f * s, 1.5f * s, 2.0f * s}},
        {"EM13", B::Reduziert, {st, D(3.1, s), 3.0f * s, D(2.3, s), 3.0f * s}},
        {"EM15", B::Reduziert, {st, 4.0f * s, 5.0f * s, 5.0f * s, 5.0f * s}},
        {"EM16", B::Mittel, {0.05f, D(0.9, t), D(0.7, t), m, 2.0f * m}},
        {"EM19", B::Mittel, {0.05f, D(1.6, t), D(1.3, t), D(2.3, m), 5.0f * m}},
        {"EM20", B::Mittel, {0.05f, D(1.9, t), 1.5f * t, D(2.6, m), 6.0f * m}},
        {"EM21", B::Mittel, {0.05f, D(2.2, t), D(1.7, t), 3.0f * m, 7.0f * m}},
    }};
}

std::array<int, 5> P1HelligkeitsOrdnung(const std::array<int, 5>& helligkeit) {
    std::array<int, 5> i{};
    std::iota(i.begin(), i.end(), 0);
    // Equal values keep index order: {5, 3, 5, 1, 3} gives {3, 1, 4, 0, 2}.
    std::stable_sort(i.begin(), i.end(),
                     [&](int a, int b) { return helligkeit[a] < helligkeit[b]; });
    return i;
}
