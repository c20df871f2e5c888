#pragma once
// Plain and weighted means of two images, and the exchange of two ie24RGB images.
// The destination is the second operand: it is first given the source's height, width and
// pixel format (in that order, each only where it differs), then combined in place.
// On ie48RGB images every form of BitmapsMitteln lets the host process pending messages
// every 100 rows, so those calls belong on the GUI thread.
#include "imaging/bitmap/TIEBitmap.h"

// destination := (source + destination) >> 1 per sample (ie32f: (s + d) * 0.5).
void BitmapsMitteln(const TIEBitmap& source, TIEBitmap& destination);
// result := mean(first, second); result ends with first's size and format.
void BitmapsMitteln(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result);
// destination := floor((d * wd + s * ws) / (ws + wd)); negative weights count as 0;
// both 0 fills the destination with 0, wd = 0 makes it a copy of the source.
void BitmapsMitteln(const TIEBitmap& source, TIEBitmap& destination, float sourceWeight,
                    float destinationWeight);
// Mean in which zero source pixels (all channels zero) keep the destination pixel.
void BitmapsMittelnEx0(const TIEBitmap& source, TIEBitmap& destination);
// Exchanges the pixels of two ie24RGB images (nothing happens unless first is ie24RGB).
void BitmapsTausch(TIEBitmap& first, TIEBitmap& second);
