#pragma once
// Global tone changes: scaling, contrast reduction around the middle, contrast stretches
// (whole image, under a mask, per channel, over-stretched), a contrast curve and a two-level
// threshold. M is 65535 for ie48RGB/ie16g and 255 for ie24RGB/ie8g; "the five" formats are
// those and ie32f. Every operation reports progress every 100 rows while it walks the rows.
// Twins with a trailing S work in place.
#include "imaging/bitmap/TIEBitmap.h"

// Copy; every sample times max(0, x), at most M (ie32f unbounded).
void BitmapFak(const TIEBitmap& source, TIEBitmap& destination, float x);
void BitmapFakS(TIEBitmap& image, float x);

// Copy; v f + (1 - f) M / 2, floored (f clamped to 0..1; 1 keeps the copy, 0 gives flat
// mid-grey: 32767, 127 or 0.5). Returns 0.
int BitmapReduCon(const TIEBitmap& source, TIEBitmap& destination, float f);
int BitmapReduConS(TIEBitmap& image, float f);

// Copy; trunc(v a + (1 - a - b) M), clamped to 0..M (a, b clamped to 0..1; a = 0 gives flat
// mid-grey). ie32f: max(0, v a + 1 - a - b).
void BitmapReduConFak(const TIEBitmap& source, TIEBitmap& destination, float a, float b);
void BitmapReduConFakS(TIEBitmap& image, float a, float b);

// Copy; the minimum..maximum over all channels stretched onto [trunc((1 - f) M), trunc(f M)]
// with f clamped to 0.52..1 (ie32f: onto [0, f]). Returns the scale; a flat image keeps the
// copy and gives 1.0.
float BitmapContrast(const TIEBitmap& source, TIEBitmap& destination, float factor);
float BitmapContrast(const TIEBitmap& source, TIEBitmap& destination);
float BitmapContrastS(TIEBitmap& image, float factor);
float BitmapContrastS(TIEBitmap& image);

// Stretch measured and applied where the ie32f mask is > 0. A mask of another format gives
// ERR_MASKEPIXELFORMATFALSCH, one of another size ERR_DIMENSIONENDIFFERENT; the destination
// (the twin's image) is then left as it was.
int BitmapContrastMaske_f(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& mask);
int BitmapContrastMaskeS_f(TIEBitmap& image, const TIEBitmap& mask);

// Each colour channel stretched to 0..M on its own (a flat channel becomes 0). Grey images go
// to BitmapContrast with 1.0.
void BitmapContrastRGB(const TIEBitmap& source, TIEBitmap& destination);
void BitmapContrastRGBS(TIEBitmap& image);

// Per-channel stretch scaled by n / 1000, saturating at M.
void BitmapOverContrast(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapOverContrastS(TIEBitmap& image, int n);

// Contrast curve through a table: strength a (-255..255, 0 keeps the copy) around the fixed
// point 100 - b on the 8-bit scale (b clamped to -100..100; 255 times that for 16 bits).
// The ie48RGB path lets the host process pending messages every 100 rows: GUI thread only.
void BitmapContrast3(const TIEBitmap& source, TIEBitmap& destination, int a, int b);
void BitmapContrast3S(TIEBitmap& image, int a, int b);

// Every sample above trunc(x M) becomes M, the others 0 (ie32f: above x becomes 1.0).
void BitmapTrennen(const TIEBitmap& source, TIEBitmap& destination, float x);
void BitmapTrennenS(TIEBitmap& image, float x);
