#pragma once
// The automatic composition of an S2 stack: how strongly the two summed detail bands are laid
// over the base, and laying them over it.
#include "imaging/bitmap/TIEBitmap.h"

class TFokusparaBild;

struct S2Faktor {
    int freeMF = 0;       // tonal range the base leaves free: lo + K - hi of its 99.5 % span
    float span0 = 0.0f;   // 99.5 % span of the band sum
    float factor = 0.0f;  // freeMF / span0 / 20 in single precision; 0 when span0 <= 0
};

// freeMF of the base alone (K is 255 for an ie24RGB base, else 65535), so that it can be
// taken before the band sum is known.
int S2FreierBereich(const TIEBitmap& basis);
// The factor from the base's freeMF and the band sum.
S2Faktor S2FaktorBerechnen(int freeMF, const TIEBitmap& bandSumme);
// Both steps.
S2Faktor S2FaktorBerechnen(const TIEBitmap& basis, const TIEBitmap& bandSumme);

// summe = the band sum as BFAdd48U makes it (clamp(band0 + band1 - 0x7FFF) per sample),
// row-parallel when both bands are ie48RGB of one size; otherwise a copy of band0 with band1
// added by BFAdd48U.
void S2BandSumme(const TIEBitmap& band0, const TIEBitmap& band1, TIEBitmap& summe);

// w = float(double(factor x sharpness) + 0.0001).
float S2Gewicht(float factor, float sharpness);

// Adds band 1, then band 0 onto basis with factors (w, 1.0): the 24-bit row-parallel form for
// an ie24RGB basis, the 48-bit form otherwise.
void S2BaenderAuftragen(TFokusparaBild& fp, const TIEBitmap& band0, const TIEBitmap& band1,
                        TIEBitmap& basis, float w);
