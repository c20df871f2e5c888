/*
 * Declares the mask-weighted blend entry points, each returning an int status. Q2 and Z2 take the
 * three-image form, and the A, B, C and D families take the four-image form, some with an extra
 * float p, an int k or float tables. In every signature the source and source mask are const. The
 * destination and, for four-image calls, the destination mask are non-const, so they are the only
 * images a call can change.
 */
#pragma once
// Mask-weighted blends of two ie24RGB images.
//
// Three-image form (source, destination, mask): one mask of the images' size (any format,
// read as ie16g) weighs the source against the destination.
// Four-image form (source, destination, source mask, destination mask[, parameter]): a running
// blend; the destination holds the accumulated image and the destination mask its weight.
// Masks are ie16g (ie32f for the _f members) and must cover the images (else
// ERR_MASKEDIMENSIONENDIFFERENT); tables read at mask values need 65536 entries (else
// ERR_FILTERARRAYDIMENSIONFALSCH). Every error is returned before anything is written.
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// Only destination is writable here, and because the mask may have any format, the caller does not
// convert it to ie16g first.
int BitmapsMittelnMaskeQ2(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& mask);
int BitmapsMittelnMaskeZ2(const TIEBitmap& source, TIEBitmap& destination, const TIEBitmap& mask);

// A0 and A1 take only the four images. destinationMask is non-const because, in the running blend,
// it carries the accumulated weight into the next call.
int BitmapsMittelnMaskeA0(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeA1(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeB00(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
// The _f1 and _f2 variants keep B00's four-image signature but read both masks as ie32f rather
// than ie16g, so callers must supply float masks for them.
int BitmapsMittelnMaskeB00_f1(const TIEBitmap& source, TIEBitmap& destination,
                              const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeB00_f2(const TIEBitmap& source, TIEBitmap& destination,
                              const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
// p is passed by value as a float; B01, B02, B04, B15, C1 and D0 to D2 share this shape.
int BitmapsMittelnMaskeB01(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p);
int BitmapsMittelnMaskeB02(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p);
int BitmapsMittelnMaskeB03(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeB04(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p);
int BitmapsMittelnMaskeB05(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
// B12 is the only declaration here with an int parameter, k.
int BitmapsMittelnMaskeB12(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, int k);
int BitmapsMittelnMaskeB13(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeB14(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeB15(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p);
// The table is read at mask values, so with ie16g masks it needs one entry for each possible value
// 0 to 65535. B21 and B24 take their table the same way.
int BitmapsMittelnMaskeB20(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask,
                           const std::vector<float>& table);
int BitmapsMittelnMaskeB21(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask,
                           const std::vector<float>& table);
int BitmapsMittelnMaskeB22(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
// B23 takes two tables, one read at source mask values and one at destination mask values, and
// each must hold 65536 entries to pass the error check.
int BitmapsMittelnMaskeB23(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask,
                           const std::vector<float>& sourceTable,
                           const std::vector<float>& destinationTable);
int BitmapsMittelnMaskeB24(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask,
                           const std::vector<float>& table);
int BitmapsMittelnMaskeB25(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeB26(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeB27(const TIEBitmap& source, TIEBitmap& destination,
                           const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeC0(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask);
int BitmapsMittelnMaskeC1(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p);
// D0, D1 and D2 all require p; no D form without it is declared.
int BitmapsMittelnMaskeD0(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p);
int BitmapsMittelnMaskeD1(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p);
int BitmapsMittelnMaskeD2(const TIEBitmap& source, TIEBitmap& destination,
                          const TIEBitmap& sourceMask, TIEBitmap& destinationMask, float p);
