#pragma once
// Wallis local-contrast filter. Per sample, with m and s the mean and standard deviation of the
// window around it (clipped at the image border):
//   r = A * sd / (A * s + sd), at most rmax (rmax <= 0: no limit)
//   g = (v - m) * r + a * md + (1 - a) * m, rounded and clamped to the sample range
// with md the target mean, sd the target standard deviation (both in 8-bit units, scaled by
// 257 for 16-bit samples), A the gain, a = edge / 100 (clamped to 0..1) the weight of the
// target mean. Channels are filtered independently. Formats: ie8g, ie16g, ie24RGB, ie48RGB;
// others are left unchanged. A window side below 1 counts as 1.
#include "imaging/bitmap/TIEBitmap.h"

// Parameter order: window width, window height, target mean, target contrast, gain, edge,
// maximum gain, grey output (ignored: the output keeps the image's format).
void WallisFilter(TIEBitmap& image, int windowWidth, int windowHeight, int mean, int contrast,
                  int gain, int edge, int maximum, bool outputGray);
