#pragma once
// Integer-factor down- and upscaling.
//
// Downscaling by f per axis to floor(W / f) x floor(H / f) (the last W mod f columns and
// H mod f rows take no part), per channel: block mean (integer sum truncated; ie32f float
// sum), subsampling of one block pixel (Einfach), or block maximum / minimum. The f = 3
// block of output (x, y) is centred on source (3x, 3y): columns 3x - 1 .. 3x + 1; for
// output column (row) 0 the column (row) -1 is read mirrored as column (row) 1, so every
// output pixel is written. Formats ie48RGB, ie24RGB, ie16g, ie8g, ie32f; other formats get
// a zero destination of the reduced size. Source and destination may be the same bitmap.
//
// Upscaling by f per axis: block members copy each source pixel into its f x f block,
// centre members (09fachsimpel, 49fachEinfach) put it at the block's centre on a zero image
// and place only source pixels with x, y <= W - 1 - m, H - 1 - m (m = 2 for f = 3, 4 for
// f = 7).
#include "imaging/bitmap/TIEBitmap.h"

void BitmapEin04telEinfach(const TIEBitmap& source, TIEBitmap& destination);  // pixel (2x, 2y)
void BitmapEin04tel(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin04telMax(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin04telMin(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin09telEinfach(const TIEBitmap& source,
                           TIEBitmap& destination);  // pixel (3x - 1, 3y - 1)
void BitmapEin09tel(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin09telMax(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin09telMin(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin16telEinfach(const TIEBitmap& source, TIEBitmap& destination);  // two f = 2 steps
void BitmapEin16tel(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin25telEinfach(const TIEBitmap& source,
                           TIEBitmap& destination);  // centre (5x + 2, 5y + 2)
void BitmapEin25tel(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin49telEinfach(const TIEBitmap& source,
                           TIEBitmap& destination);  // centre (7x + 3, 7y + 3)
void BitmapEin49tel(const TIEBitmap& source, TIEBitmap& destination);
void BitmapEin64telEinfach(const TIEBitmap& source, TIEBitmap& destination);  // three f = 2 steps
void BitmapEin64tel(const TIEBitmap& source, TIEBitmap& destination);  // three nested 2 x 2 means
void BitmapEin81telEinfach(const TIEBitmap& source,
                           TIEBitmap& destination);  // centre (9x + 4, 9y + 4)

void BitmapEin04telEinfachS(TIEBitmap& image);
void BitmapEin04telS(TIEBitmap& image);
void BitmapEin04telMaxS(TIEBitmap& image);
void BitmapEin04telMinS(TIEBitmap& image);
void BitmapEin09telEinfachS(TIEBitmap& image);
void BitmapEin09telS(TIEBitmap& image);
void BitmapEin09telMaxS(TIEBitmap& image);
void BitmapEin09telMinS(TIEBitmap& image);
void BitmapEin16telEinfachS(TIEBitmap& image);
void BitmapEin16telS(TIEBitmap& image);
void BitmapEin25telEinfachS(TIEBitmap& image);
void BitmapEin25telS(TIEBitmap& image);
void BitmapEin49telEinfachS(TIEBitmap& image);
void BitmapEin49telS(TIEBitmap& image);
void BitmapEin64telEinfachS(TIEBitmap& image);
void BitmapEin64telS(TIEBitmap& image);
void BitmapEin81telEinfachS(TIEBitmap& image);

void Bitmap04fachEinfach(const TIEBitmap& source, TIEBitmap& destination);  // 2W x 2H blocks
void Bitmap09fach(const TIEBitmap& source, TIEBitmap& destination);         // 3W x 3H blocks
void Bitmap09fachsimpel(const TIEBitmap& source,
                        TIEBitmap& destination);                     // centres (3x + 1, 3y + 1)
void Bitmap25fach(const TIEBitmap& source, TIEBitmap& destination);  // 5W x 5H blocks
void Bitmap49fach(const TIEBitmap& source, TIEBitmap& destination);  // 7W x 7H blocks
void Bitmap49fachEinfach(const TIEBitmap& source,
                         TIEBitmap& destination);  // centres (7x + 3, 7y + 3)
void Bitmap04fachEinfachS(TIEBitmap& image);
void Bitmap09fachS(TIEBitmap& image);
void Bitmap09fachsimpelS(TIEBitmap& image);
void Bitmap25fachS(TIEBitmap& image);
void Bitmap49fachS(TIEBitmap& image);
void Bitmap49fachEinfachS(TIEBitmap& image);
