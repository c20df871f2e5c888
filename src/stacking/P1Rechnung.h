#pragma once
// The numbers of the pyramid stack P1: the band table of the image loop, the factors of the
// result synthesis, the denoise of band 0, the result-name suffix and the luminance order.
//
// Rounding: every value is the float the stack works with. Where a product is "double" the
// float operand is widened, multiplied in double and the product rounded to float once.
#include <array>
#include <string>

// Weight and noise threshold of one detail band (threshold: fraction of 65535).
struct P1Band {
    float gewicht = 0.0f;
    float schwelle = 0.0f;
};

// Bands 0 .. 6 from sharpness, structure (0 .. 100) and denoise. With a = sharpness * 0.02f,
// b = structure * 0.02f and k0 = float(denoise / 5000.0):
//   weights    0.8 a, 0.5 a (float), 0.3 a, 0.4 b, 0.1 b, 0.1 b, 0.1 b
//   thresholds k0, 0.2 k0, 0.1 k0, 0.1 k0, 0.05 k0, 0.03 k0, 0.01 k0
std::array<P1Band, 7> P1BandTabelle(int schaerfe, int struktur, int rauschRed);

// "Sh" + sharpness + "St" + structure, each padded to three digits.
std::string P1Suffix(int schaerfe, int struktur);

// Smoothing of band 0 before the synthesis: kernel 0 means none.
struct P1Glaettung {
    int kern = 0;
    float sigma = 0.0f;
};
// denoise >= 71: 5 / 1.2; >= 51: 5 / 1.0; >= 36: 3 / 1.0; below: none.
P1Glaettung P1Entrauschen(int rauschRed);

// The factors of the synthesis. t weights the coarse bands and the band sum, s the fine
// bands: t = float(structure / 50.0 + 0.0001), s = float(sharpness / 80.0 + 0.0001).
struct P1Faktoren {
    float t = 0.0f, s = 0.0f;
};
P1Faktoren P1FaktorenBerechnen(int schaerfe, int struktur);

// Weight of band L in the band sum: float((L t + (7 - L) s) * c_L / 7.0) with the bracket a
// float sum and c = 1, 0.5, 0.3, 0.2, 0.2, 0.1, 0.1.
std::array<float, 7> P1BandsummenGewichte(const P1Faktoren& f);

// Contrast factor m = float(65535 + lowR - highR) / float(highS - lowS) / 5 from the central
// spans of the reduced mean R and of the band sum S. A band sum without spread (highS <=
// lowS) has no finite factor: gives 0 and sets ohneSpanne.
float P1KontrastFaktor(int lowR, int highR, int lowS, int highS, bool& ohneSpanne);

// The eight result variants: base (R, the reduced mean, or B, the mean) and the factors of
// the band sum S and of bands 0 .. 3, added in that order.
enum class P1Basis { Reduziert, Mittel };
struct P1Variante {
    const char* name;  // "EM10" .. "EM21"
    P1Basis basis;
    std::array<float, 5> faktoren;  // S, band 0, band 1, band 2, band 3
};
// Variants EM10, EM11, EM13, EM15, EM16, EM19, EM20, EM21 in this order, from t, s and m
// (t' = t m, s' = s m).
std::array<P1Variante, 8> P1Varianten(const P1Faktoren& f, float m);

// Stable ascending order of five mean luminances: the indices of the darkest first; equal
// values keep their listed order.
std::array<int, 5> P1HelligkeitsOrdnung(const std::array<int, 5>& helligkeit);
