#pragma once
// Hue, saturation and lightness variation of colour images.
#include "imaging/bitmap/TIEBitmap.h"

// In place, for ie24RGB and ie48RGB (other formats stay as they are): every pixel is taken to
// hue (degrees), saturation and lightness (0 .. 100 %) by the usual HSL model; the hue is
// turned by `hue` degrees (modulo 360), `sat` and `light` percentage points are added to
// saturation and lightness, each clamped to 0 .. 100; then back to RGB, rounded to the nearest
// sample. (0, 0, 0) leaves every pixel as it is.
void BitmapHSLVariation(TIEBitmap& image, float hue, float sat, float light);
