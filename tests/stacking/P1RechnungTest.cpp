/*
 * Pins the exact results of the pure computations behind the P1 synthesis stage. They run from
 * band-zero smoothing and the file-name suffix, through the factors, level weights, contrast
 * factor and variants, to a luminance order. Floats are compared with EXPECT_EQ, so each test also
 * fixes whether a value is computed in float or rounded once from double; reordering that
 * arithmetic breaks them.
 */
#include "stacking/P1Rechnung.h"

#include <gtest/gtest.h>

TEST(P1Rechnung, DenoiseSelectsTheSmoothingOfBandZero) {
    // The cases sit on both edges of each range. Up to 35 there is no smoothing; 36 to 50 gives
    // kernel 3 with sigma 1; 51 to 70 gives kernel 5 with sigma 1; from 71 the kernel is 5 with
    // sigma 1.2.
    struct Fall {
        int d, kern;
        float sigma;
    } faelle[] = {{0, 0, 0.0f},  {35, 0, 0.0f}, {36, 3, 1.0f}, {50, 3, 1.0f},
                  {51, 5, 1.0f}, {70, 5, 1.0f}, {71, 5, 1.2f}, {100, 5, 1.2f}};
    for (const Fall& f : faelle) {
        const P1Glaettung g = P1Entrauschen(f.d);
        EXPECT_EQ(g.kern, f.kern) << f.d;
        EXPECT_EQ(g.sigma, f.sigma) << f.d;
    }
}

TEST(P1Rechnung, SuffixPadsBothSettingsToThreeDigits) {
    EXPECT_EQ(P1Suffix(5, 100), "Sh005St100");
    EXPECT_EQ(P1Suffix(0, 0), "Sh000St000");
    EXPECT_EQ(P1Suffix(50, 7), "Sh050St007");
}

TEST(P1Rechnung, FactorsNeverReachZero) {
    // The three cases fit s = first argument / 80 + 0.0001 and t = second argument / 50 + 0.0001.
    // For example, 40 and 100 give 0.5 + 0.0001 and 2 + 0.0001, so a setting of 0 still leaves
    // 0.0001.
    const P1Faktoren null = P1FaktorenBerechnen(0, 0);
    EXPECT_EQ(null.t, 0.0001f);
    EXPECT_EQ(null.s, 0.0001f);
    const P1Faktoren f = P1FaktorenBerechnen(80, 50);
    EXPECT_EQ(f.t, static_cast<float>(1.0001));
    EXPECT_EQ(f.s, static_cast<float>(1.0001));
    // Sharpness weights the fine side, structure the coarse side.
    const P1Faktoren g = P1FaktorenBerechnen(40, 100);
    EXPECT_EQ(g.s, static_cast<float>(0.5001));
    EXPECT_EQ(g.t, static_cast<float>(2.0001));
}

TEST(P1Rechnung, BandSumWeightsMixFineAndCoarseSides) {
    const P1Faktoren f{2.0f, 1.0f};
    // The braces fill t, then s. For level 3 with t = 2 and s = 1 the formula gives (6 + 4) * 0.2
    // / 7, about 0.2857.
    const std::array<float, 7> g = P1BandsummenGewichte(f);
    // (L t + (7 - L) s) c_L / 7.
    const double c[7] = {1, 0.5, 0.3, 0.2, 0.2, 0.1, 0.1};
    for (int l = 0; l < 7; ++l)
        EXPECT_EQ(g[l], static_cast<float>((2.0 * l + (7 - l)) * c[l] / 7.0)) << l;
    // Level 0 is the sharpness factor alone.
    for (float s : {0.0001f, 0.5001f, 1.2501f})
        EXPECT_EQ(P1BandsummenGewichte({3.0f, s})[0], s) << s;
}

TEST(P1Rechnung, BandTableFollowsSharpnessStructureAndDenoise) {
    const std::array<P1Band, 7> b = P1BandTabelle(50, 100, 50);  // a = 1, b = 2, k0 = 0.01
    const float gewicht[7] = {0.8f, 0.5f, 0.3f, 0.8f, 0.2f, 0.2f, 0.2f};
    const double schwelle[7] = {1, 0.2, 0.1, 0.1, 0.05, 0.03, 0.01};
    for (int l = 0; l < 7; ++l) {
        EXPECT_FLOAT_EQ(b[l].gewicht, gewicht[l]) << l;
        EXPECT_FLOAT_EQ(b[l].schwelle, static_cast<float>(0.01 * schwelle[l])) << l;
    }
    // Level 1 is a float product, the others are rounded from double.
    const std::array<P1Band, 7> c = P1BandTabelle(33, 0, 0);
    // This is the first argument times 0.02 in float: 50 gives the a = 1 noted above, and 33 gives
    // 0.66.
    const float a = 33.0f * 0.02f;
    EXPECT_EQ(c[1].gewicht, a * 0.5f);
    EXPECT_EQ(c[0].gewicht, static_cast<float>(0.8 * static_cast<double>(a)));
    for (int l = 3; l < 7; ++l) EXPECT_EQ(c[l].gewicht, 0.0f);
    for (int l = 0; l < 7; ++l) EXPECT_EQ(c[l].schwelle, 0.0f);
}

TEST(P1Rechnung, ContrastFactorFromTheSpans) {
    bool ohne = true;
    // R spans 10000 .. 50000: 25535 left free; S spans 30000 .. 35107.
    EXPECT_FLOAT_EQ(P1KontrastFaktor(10000, 50000, 30000, 35107, ohne), 25535.0f / 5107 / 5);
    EXPECT_FALSE(ohne);
    // A zero S span (32767 to 32767) and an inverted one (32767 to 32000) both give 0 and set the
    // flag.
    for (int hi : {32767, 32000}) {
        EXPECT_EQ(P1KontrastFaktor(10000, 50000, 32767, hi, ohne), 0.0f) << hi;
        EXPECT_TRUE(ohne);
    }
}

TEST(P1Rechnung, VariantsTakeTheirFactorsFromTAndSOrM) {
    const P1Faktoren f{2.0f, 0.5f};
    const float m = 0.25f;  // t' = 0.5, s' = 0.125
    const std::array<P1Variante, 8> v = P1Varianten(f, m);
    const char* namen[8] = {"EM10", "EM11", "EM13", "EM15", "EM16", "EM19", "EM20", "EM21"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(v[i].name, namen[i]);
        EXPECT_EQ(v[i].basis, i < 4 ? P1Basis::Reduziert : P1Basis::Mittel) << namen[i];
    }
    // EM10 takes t' once, s' three times and 3 s' last.
    const std::array<float, 5> em10{0.5f, 0.125f, 0.125f, 0.125f, 0.375f};
    EXPECT_EQ(v[0].faktoren, em10);
    EXPECT_EQ(v[2].faktoren[1], static_cast<float>(3.1 * 0.125));
    EXPECT_EQ(v[3].faktoren[0], static_cast<float>(0.08 * 0.5));
    const std::array<float, 5> em21{0.05f, static_cast<float>(2.2 * 0.5),
                                    static_cast<float>(1.7 * 0.5), 0.75f, 1.75f};
    EXPECT_EQ(v[7].faktoren, em21);
    // Without spread only the fixed share of the band sum reaches the results.
    for (const P1Variante& w : P1Varianten(f, 0.0f))
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(w.faktoren[k], (w.basis == P1Basis::Mittel && k == 0) ? 0.05f : 0.0f)
                << w.name << " " << k;
}

TEST(P1Rechnung, LuminanceOrderIsStable) {
    using O = std::array<int, 5>;
    // Indices come out ordered by rising value, with ties kept in input order. In {30, 10, 30, 10,
    // 20} the two 10s (1, 3) lead, then 20 (4), then the two 30s (0, 2).
    EXPECT_EQ(P1HelligkeitsOrdnung({50, 40, 30, 20, 10}), (O{4, 3, 2, 1, 0}));
    EXPECT_EQ(P1HelligkeitsOrdnung({7, 7, 7, 7, 7}), (O{0, 1, 2, 3, 4}));
    EXPECT_EQ(P1HelligkeitsOrdnung({30, 10, 30, 10, 20}), (O{1, 3, 4, 0, 2}));
}
