#pragma once
// Local sharpness over the 3 x 3 neighbourhood.
//
// Every measure works on an ie48RGB copy of the source (any format is converted) with a
// 10-pixel mirror border and never changes the source. For each computed pixel and channel
// d = centre - neighbour over the 8 neighbours; sums are formed in 64 bits.
//   BitmapMSE33   P = (sum of d^2 over the channels) * 8.0 / n', n' = n, or 1 when n < 1;
//                 computed rows 1 .. Hb - 3, columns 1 .. Wb - 3 of the bordered copy.
//   BitmapMCE33   P = sum of |d|^3 over the channels (n is not read); rows 1 .. Hb - 2,
//                 columns 1 .. Wb - 2.
//   D = sqrt(P) when P > 2.0, else 1.2; sample = trunc(D) - a, limited to 0 .. 65535, with
//   the offset a = floor(x' * 65535), x' = x clamped to 0 .. 1. A flat image gives 1 - a.
//   The brightness-weighted BitmapMSE33 takes B = table[L] of the centre's luminance index
//   L = (11 R + 59 G + 30 B) / 25600 of the 16-bit words; P in double from float channel
//   sums, compared with 2.0 in single precision; sample = trunc(2B (512B + D - a)), limited
//   to 0 .. 65535. A table under 256 entries gives the zero map and {0, 65535, 0}.
// dst is ie16g of the source's size; the record's Mittel divides the double sum of the
// computed samples (the mirror band's included) by the bordered area Wb x Hb.
//
// Normalised float maps (ie32f of the source's size): (t - Min) * q with q = 1 / (Max - Min)
// (1 when Max <= Min), rows and columns from 1 on; row 0 and column 0 stay 0. A measure that
// computed nothing (the short table) gives the all-zero float map.
//   BitmapMSE33_f with a reduction factor k: the measure runs on the source resampled
//   (Linear) to (W / k) x (H / k) and its map is resampled (Bilinear) back to W x H. k below
//   1 counts as 1; k is limited so that at least one pixel remains. x is limited to at most 1.
// Progress: after every bordered row that is a multiple of 100, row * 100 / source height.
// An empty source gives an empty map and {0, 65535, 0}.
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/measure/MittelMinMax.h"

TMittelMinMax BitmapMCE33(const TIEBitmap& source, TIEBitmap& destination, int n, float x);
TMittelMinMax BitmapMCE33(const TIEBitmap& source, TIEBitmap& destination);
void BitmapMCE33_f(const TIEBitmap& source, TIEBitmap& destination, float x);

TMittelMinMax BitmapMSE33(const TIEBitmap& source, TIEBitmap& destination, int n, float x);
TMittelMinMax BitmapMSE33(const TIEBitmap& source, TIEBitmap& destination);
TMittelMinMax BitmapMSE33(const TIEBitmap& source, TIEBitmap& destination,
                          const std::vector<float>& table, int n, float x);

void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, int n, float x, int k);
void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, int n, float x);
void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, float x, int k);
void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, float x);
void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, const std::vector<float>& table,
                   int n, float x, int k);
void BitmapMSE33_f(const TIEBitmap& source, TIEBitmap& destination, const std::vector<float>& table,
                   int n, float x);
