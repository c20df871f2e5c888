#pragma once
// Rotation by any angle about the image centre, onto a canvas that holds the whole turned
// image: width ceil(|w cos a| + |h sin a|), height ceil(|w sin a| + |h cos a|) (a quarter turn
// swaps the sides exactly). Positive angles turn counter-clockwise as seen on screen. Each
// result pixel is the bilinear mix of the four source pixels around its source point; pixels
// outside the source count as black, so the corners of the canvas are black and the image's
// edge is smoothed into them. Formats: ie8g, ie16g, ie24RGB, ie48RGB, ie32f; others and empty
// images are left as they are. Rows run on the pool.
#include "imaging/bitmap/TIEBitmap.h"

void BitmapDrehen(const TIEBitmap& source, TIEBitmap& destination, double angleDegrees);
void BitmapDrehenS(TIEBitmap& image, double angleDegrees);
