#pragma once
// One-click image improvements of the viewer windows, for ie8g, ie16g, ie24RGB and ie48RGB
// (other formats stay unchanged and the functions return false). Rows run in parallel. An
// image without contrast (every sample equal) stays as it is.
#include "imaging/bitmap/TIEBitmap.h"

// Thresholded unsharp mask: d = v - (3 x 3 box mean, border pixels repeated); every sample
// with |d| > rate x full scale becomes v + intensity / 100 x d, rounded and clamped. Channels
// are sharpened separately.
bool BitmapAutoSharp(TIEBitmap& image, int intensity, double rate);

// Brightness stretch with a mild gamma. The brightness histogram (grey: the sample; colour:
// (11 R + 59 G + 30 B) / 100) loses cutPercent % of the pixels at each end; the remaining
// range lo..hi is stretched to the full scale, then a gamma (clamped to 0.8 .. 1.25) moves
// the stretched mean brightness towards the middle. The result is blended with the original
// by strength / 100. The same curve applies to every channel, so colours keep their hue.
// hi <= lo leaves the image unchanged.
bool BitmapAutoImageEnhance3(TIEBitmap& image, double cutPercent, int strength);

// Per-channel levels stretch: each channel's minimum .. maximum becomes 0 .. full scale
// (rounded). A channel with a single value stays unchanged.
bool BitmapAdjustGainOffset(TIEBitmap& image);
