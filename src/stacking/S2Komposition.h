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

// K is 255 for an ie24RGB base, else 65535.
S2Faktor S2FaktorBerechnen(const TIEBitmap& basis, const TIEBitmap& bandSumme);

// w = float(double(factor x sharpness) + 0.0001).
float S2Gewicht(float factor, float sharpness);

// Adds band 1, then band 0 onto basis with factors (w, 1.0): the 24-bit row-parallel form for
// an ie24RGB basis, the 48-bit form otherwise.
void S2BaenderAuftragen(TFokusparaBild& fp, const TIEBitmap& band0, const TIEBitmap& band1,
                        TIEBitmap& basis, float w);
