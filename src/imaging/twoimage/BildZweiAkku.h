#pragma once
// Accumulation of ie24RGB images into an ie48RGB running sum, saturating at 65535.
// Every form returns 0, ERR_DIMENSIONENDIFFERENT or ERR_PIXELFORMATFALSCH and writes nothing
// on an error. Tables are indexed by the source pixel's brightness and need 256 entries
// (shorter ones are refused with ERR_FILTERARRAYDIMENSIONFALSCH).
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum);
int BitmapsAdd24zu48Faktor(const TIEBitmap& source, TIEBitmap& sum, float factor);
int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum, const std::vector<float>& table);
int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum, const std::vector<float>& table,
                     const std::vector<float>& offsetTable);
// Adds only the rise of the table weight over the weight already applied (used plane, ie32f).
int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum, TIEBitmap& usedPlane,
                     const std::vector<float>& table);
int BitmapsAdd24zu48(const TIEBitmap& source, TIEBitmap& sum, const TIEBitmap& focusPlane,
                     TIEBitmap& usedPlane, const std::vector<float>& table);
int BitmapsAdd24zu48Fokus(const TIEBitmap& source, TIEBitmap& sum, const TIEBitmap& focusPlane,
                          const std::vector<float>& table);
