#pragma once
// Format normalisation and 16-to-8-bit conversions.
#include "imaging/bitmap/TIEBitmap.h"

// Keeps ie24RGB and ie48RGB; converts every other format to ie24RGB. Returns 0.
int SetPixelFormat_24_48(TIEBitmap& image);
// Keeps ie48RGB, ie24RGB and ie16g; ie1g and ie32f become ie16g; the rest ie24RGB. Returns 0.
int SetPixelFormat_16_24_48(TIEBitmap& image);

// 8-bit grey version of the source: ie8g copied; ie16g min(v / 255, 255);
// ie48RGB min((11 R + 59 G + 30 B) / 25500, 255); ie24RGB (11 R + 59 G + 30 B) / 100.
// Other formats leave the destination untouched (and the twin leaves the image unchanged).
void BitmapToie8g(const TIEBitmap& source, TIEBitmap& destination);
void BitmapToie8gS(TIEBitmap& image);

// 16 to 8 bits through a three-segment curve with breakpoints lo, hi on the 8-bit scale.
// A source of the wrong format gives a black destination of its size.
void BitmapAie48RGBToie24RGB(const TIEBitmap& source, TIEBitmap& destination, int lo, int hi);
void Bitmapie48RGBToie24RGBS(TIEBitmap& image, int lo, int hi);
void BitmapAie48RGBToie8g(const TIEBitmap& source, TIEBitmap& destination, int lo, int hi);
void BitmapAie48RGBToie8gS(TIEBitmap& image, int lo, int hi);
void BitmapAie16gToie8g(const TIEBitmap& source, TIEBitmap& destination, int lo, int hi);
void BitmapAie16gToie8gS(TIEBitmap& image, int lo, int hi);
