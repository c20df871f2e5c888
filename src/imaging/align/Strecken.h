#pragma once
// Bilinear enlargement of its own and the content stretch: the content is rescaled by a few
// pixels and brought back to the image's size, centred.
#include <cstdint>
#include <functional>

#include "imaging/bitmap/TIEBitmap.h"

class TThreadPool;

// Bilinear resampling to newW x newH; the first and last pixel of each axis map onto the
// first and last pixel of the result. _08: ie24RGB and ie8g; _16: ie48RGB and ie16g.
// Other formats give a destination of the new size and format with nothing written.
void BitmapMagni_08Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH);
void BitmapMagni_16Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH);
// Do nothing; the destination is left as it was.
void BitmapMini_24Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH);
void BitmapMini_48Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH);

// Bilinear enlargement when both sides grow (ie48RGB, ie24RGB, ie16g, ie8g); else a copy.
void BitmapMagniBilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH);
// Enlargement by the factor on both axes (sizes rounded, halves away from zero).
void BitmapMagniBilin(const TIEBitmap& source, TIEBitmap& destination, float factor);
void BitmapMagniBilinS(TIEBitmap& image, int newW, int newH);
// The enlargement BitmapMagniBilin computes for an ie48RGB or ie16g source that grows on both
// axes, handed over row by row instead of stored: zeile(y, row) gets each output row
// 0 .. newH - 1 once (newW x channels samples, valid during the call), from the pool's workers
// (TParallel::For) in runs of consecutive rows, runs in no particular order: zeile must be safe
// to call at once for different rows. Anything else hands over nothing and returns false.
bool BitmapMagniBilinZeilen16Par(const TIEBitmap& source, int newW, int newH,
                                 const std::function<void(int, const uint16_t*)>& zeile,
                                 TThreadPool* pool);
void BitmapMagniBilinS(TIEBitmap& image, float factor);

// Content rescaled to (W + dx) x (H + dy), then cut (positive values) or mirror-padded
// (negative values) back to W x H: floor(|d| / 2) on the left/top, the rest on the
// right/bottom. Both values >= 0 use BitmapMagniBilin (which needs both to grow); a negative
// value, or an ie1g image, uses the bitmap's bilinear Resample.
void BitmapStretchContent(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy);
// dx = round(W * factor - W), dy = round(H * factor - H) in single precision.
void BitmapStretchContent(const TIEBitmap& source, TIEBitmap& destination, float factor);
void BitmapStretchContentS(TIEBitmap& image, int dx, int dy);
void BitmapStretchContentS(TIEBitmap& image, float factor);
