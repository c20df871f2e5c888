#pragma once
// Thresholds, colour cast removal, bitwise operations with constants and float
// normalisation. M is 65535 for ie48RGB/ie16g and 255 for ie24RGB/ie8g.
//
// BitmapCut and BitmapCutLow judge a colour pixel by its luminance (30 R + 59 G + 11 B) / 100;
// BitmapFarbstich uses the grey 0.11 R + 0.59 G + 0.30 B. The two are not interchangeable.
// All but the bitwise operations report progress every 100 rows.
#include <cstdint>

#include "imaging/bitmap/TIEBitmap.h"

// Clip both ends (lo, hi relative 0..1). Copy first; lo >= hi leaves the copy. Colour: a
// pixel brighter than hi*S has every channel scaled by hi, one darker than lo*S turns
// black. Grey: above hi*S becomes hi*S, below lo*S becomes 0. ie32f likewise with lo, hi.
void BitmapCut(const TIEBitmap& source, TIEBitmap& destination, float lo, float hi);
void BitmapCutS(TIEBitmap& image, float lo, float hi);

// Keeps what is brighter than x (0..1), everything else black. x <= 0 leaves a copy.
void BitmapCutLow(const TIEBitmap& source, TIEBitmap& destination, float x);
void BitmapCutLowS(TIEBitmap& image, float x);

// Every sample >= x*M becomes M (ie32f: >= x becomes 1.0). x >= 1 leaves the copy.
void BitmapSetHigh(const TIEBitmap& source, TIEBitmap& destination, float x);
void BitmapSetHighS(TIEBitmap& image, float x);

// Shifts each channel so that its mean becomes the mean grey (mode 2: 128 on the format's
// own scale). ie48RGB and ie24RGB; other formats give a copy and ERR_PIXELFORMATFALSCH.
int BitmapFarbstich(const TIEBitmap& source, TIEBitmap& destination, int mode);
int BitmapFarbstichS(TIEBitmap& image, int mode);

// Bitwise operations; the mask type chooses the width. 8-bit masks work on ie24RGB/ie8g,
// 16-bit masks on ie48RGB/ie16g. Three masks are R, G, B; a grey image takes the first
// (8-bit) or the second (16-bit) of them.
void BitmapAnd(const TIEBitmap& source, TIEBitmap& destination, uint8_t r, uint8_t g, uint8_t b);
void BitmapAndS(TIEBitmap& image, uint8_t r, uint8_t g, uint8_t b);
// One mask: formats other than ie24RGB/ie8g leave the destination untouched.
void BitmapAnd(const TIEBitmap& source, TIEBitmap& destination, uint8_t m);
void BitmapAndS(TIEBitmap& image, uint8_t m);
void BitmapAnd(const TIEBitmap& source, TIEBitmap& destination, uint16_t r, uint16_t g, uint16_t b);
void BitmapAndS(TIEBitmap& image, uint16_t r, uint16_t g, uint16_t b);
// One mask: formats other than ie48RGB/ie16g leave the destination untouched.
void BitmapAnd(const TIEBitmap& source, TIEBitmap& destination, uint16_t m);
void BitmapAndS(TIEBitmap& image, uint16_t m);
void BitmapOr(const TIEBitmap& source, TIEBitmap& destination, uint8_t m);
void BitmapOrS(TIEBitmap& image, uint8_t m);
void BitmapOr(const TIEBitmap& source, TIEBitmap& destination, uint16_t m);
void BitmapOrS(TIEBitmap& image, uint16_t m);
void BitmapXor(const TIEBitmap& source, TIEBitmap& destination, uint8_t m);
void BitmapXorS(TIEBitmap& image, uint8_t m);
void BitmapXor(const TIEBitmap& source, TIEBitmap& destination, uint16_t m);
void BitmapXorS(TIEBitmap& image, uint16_t m);

// ie32f: floor((v - min) / (max - min)) per sample (1.0 at the maximum, 0.0 elsewhere), min
// starting at the largest float and max at 0.0. Returns max - min; a range <= 0 leaves the
// copy. Other formats give a copy and 0.0.
float BitmapNormalisieren32f(const TIEBitmap& source, TIEBitmap& destination);
float BitmapNormalisieren32fS(TIEBitmap& image);
