#pragma once
// Renderings of the rework playground: pencil sketches, hatchings, sketches blended with the
// source, relief differences and posterised colour images.
//
// The sketch functions take a source and a destination the caller owns; the destination is
// replaced. ReworkZeichnung draws one of the nine drawing types from the rework state without
// changing it (BildErgebnis and the bands are only read).
#include "imaging/bitmap/TIEBitmap.h"

class TReworkKern;

// Pencil sketch: black lines (0) on white (255) where the source, masked by the density's bit
// mask (1: 128, 2: 64, 3: 160, 4: 96; density clamped to 1 .. 4), has a Sobel response of 51
// or more in one of four orientations. The destination is ie24RGB.
void BitmapStrichzeichnung1(const TIEBitmap& src, TIEBitmap& dst, int dichte);
// The pencil sketch with the darkest 7 % of the stretched source kept as grey inside it.
void BitmapStrichzeichnung2(const TIEBitmap& src, TIEBitmap& dst, int dichte);
// Hatchings in 7 x 7 cells on a white ie24RGB image: up to fifteen steps of short strokes
// (Strich1, cell sum / 784) or five whole strokes (Strich2, cell sum / 2107); images under
// 11 pixels in either dimension stay white. The int is not read.
void BitmapWaageStrich1(const TIEBitmap& src, TIEBitmap& dst, int unbenutzt);
void BitmapWaageStrich2(const TIEBitmap& src, TIEBitmap& dst, int unbenutzt);
// Sketch (art 1: Strichzeichnung1, 2: Strichzeichnung2, other: dst as it is) blended by
// geometric mean with a copy of the source whose contrast is reduced by f (0 .. 1); Zeichnen1
// on grey values, Zeichnen2 in colour.
void BitmapZeichnen1(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f);
void BitmapZeichnen2(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f);
// BitmapZeichnen2 laid over the source through the source's 3x3 sharpness: the normalised
// weight as ie16g, lowered by 0.6 of full scale, stretched and blurred (Gauss 5), blends the
// source (low) with the sketch (high); then a full-range stretch. The source is blended as its
// ie24RGB copy; the destination is ie24RGB. M2 is the same rendering.
void BitmapZeichnenM1(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f);
void BitmapZeichnenM2(const TIEBitmap& src, TIEBitmap& dst, int dichte, int art, float f);

// Drawing type 0 .. 8 of the playground with the line density index 0 .. 2.
TIEBitmap ReworkZeichnung(const TReworkKern& kern, int art, int dichte);
// A rendering no control draws: the base (ie24RGB) darkened by 0.2, band 4 added with 0.1 when
// it is a map of the base's size, box mean 5, stretched, every channel ANDed with 192, then
// saturation -10 and lightness +5 points.
TIEBitmap DoPainting8(const TReworkKern& kern);
