#pragma once
// Per-pixel operations: constants, level transforms, fills, scaling, channel moves,
// inversion, tinting, channel views, grey values and bit masking. M is 65535 for
// ie48RGB/ie16g and 255 for ie24RGB/ie8g. The grey of a colour pixel is
// (11 R + 59 G + 30 B) / 100. Channel indices count in memory order (ie24RGB: B, G, R;
// ie48RGB: R, G, B). Every operation that walks the rows reports progress every 100 rows,
// the two fills excepted. Twins with a trailing S work in place.
#include <cstdint>

#include "imaging/bitmap/TIEBitmap.h"

// Copy, then add trunc(x M) to every sample (x clamped to -1..1), clamped to 0..M;
// ie32f adds x and clamps to 0..1. Other formats: the copy.
void BitmapAdd(const TIEBitmap& source, TIEBitmap& destination, float x);
void BitmapAddS(TIEBitmap& image, float x);

// Linear level transform onto [a M, b M]: colour to BitmapTransformRGB, ie16g/ie8g to
// BitmapTransformgrau, ie32f to BitmapTransform32f; other formats: a copy.
void BitmapTransform(const TIEBitmap& source, TIEBitmap& destination, float a, float b);
void BitmapTransformS(TIEBitmap& image, float a, float b);
// Grey: [min, max] onto [L, U] with a slope in hundredths. A flat image, or L = U, is
// filled with L.
void BitmapTransformgrau(const TIEBitmap& source, TIEBitmap& destination, float a, float b);
void BitmapTransformgrauS(TIEBitmap& image, float a, float b);
// Colour: each channel moves as the common range moves onto [L, U], keeping its offsets.
// a = b gives a flat image at U; a flat channel is filled with its lower target level.
void BitmapTransformRGB(const TIEBitmap& source, TIEBitmap& destination, float a, float b);
void BitmapTransformRGBS(TIEBitmap& image, float a, float b);
// ie32f: [min, max] onto [a, b]; a flat range (or a flat image) is filled with a.
void BitmapTransform32f(const TIEBitmap& source, TIEBitmap& destination, float a, float b);
void BitmapTransform32fS(TIEBitmap& image, float a, float b);

// Converts the image to ie48RGB when needed and sets every pixel to (r, g, b). Returns 0.
int BitmapFill48RGB(TIEBitmap& image, uint16_t r, uint16_t g, uint16_t b);
// ie24RGB only: every pixel (r, g, b); other formats ERR_PIXELFORMATFALSCH, unchanged.
int BitmapFill24RGB(TIEBitmap& image, uint8_t r, uint8_t g, uint8_t b);

// Scales every sample by x (integer formats), saturating at M. x <= 0 fills with 0
// (any format); x = 1 does nothing.
void BitmaprelS(TIEBitmap& image, float x);
// ie24RGB: pulls every byte towards 128 by x (0 = flat grey; above 0.99 nothing).
void BitmapShiftGrauS(TIEBitmap& image, float x);

// Copy; channel `to` takes channel `from` (ie24RGB, ie48RGB). Other formats, or indices
// outside 0..2, leave the destination untouched.
void BitmapFTransfer(const TIEBitmap& source, TIEBitmap& destination, int from, int to);
// ie24RGB: channels i and j exchanged. Other formats or indices leave it untouched.
void BitmapFExChange(const TIEBitmap& source, TIEBitmap& destination, int i, int j);
// ie24RGB: new (B, G, R) = old (R, B, G) and old (G, R, B) respectively.
void BitmapFRotate1(const TIEBitmap& source, TIEBitmap& destination);
void BitmapFRotate2(const TIEBitmap& source, TIEBitmap& destination);

// M - v (ie32f: 1 - v) into a fresh destination; other formats stay unwritten.
void BitmapInvert(const TIEBitmap& source, TIEBitmap& destination);
void BitmapInvertS(TIEBitmap& image);

// Adds r, g, b (8-bit scale; 255 r for ie48RGB) to the channels, clamped.
void BitmapEinfaerben(const TIEBitmap& source, TIEBitmap& destination, int r, int g, int b);
void BitmapEinfaerbenS(TIEBitmap& image, int r, int g, int b);

// The named channel copied into the other two (ie24RGB, ie48RGB).
void BitmapKanalr(const TIEBitmap& source, TIEBitmap& destination);
void BitmapKanalg(const TIEBitmap& source, TIEBitmap& destination);
void BitmapKanalb(const TIEBitmap& source, TIEBitmap& destination);
void BitmapKanalrS(TIEBitmap& image);
void BitmapKanalgS(TIEBitmap& image);
void BitmapKanalbS(TIEBitmap& image);

// ie8g of min(B + G + R, 255) of an ie24RGB source; ie8g sources are copied.
void BitmapFSummeBG(const TIEBitmap& source, TIEBitmap& destination);
void BitmapFSummeBGS(TIEBitmap& image);

// Every channel becomes the pixel's grey (ie48RGB, ie24RGB).
void BitmapGrauwerte(const TIEBitmap& source, TIEBitmap& destination);
void BitmapGrauwerteS(TIEBitmap& image);

// ie24RGB, ie8g: every byte AND 255 >> n (n = 0..7, else 1), or AND (255 << n) & 255
// (n = 0..7, else 0).
void BitmapDelBitH8BKanal(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapDelBitH8BKanalS(TIEBitmap& image, int n);
void BitmapDelBitL8BKanal(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapDelBitL8BKanalS(TIEBitmap& image, int n);
