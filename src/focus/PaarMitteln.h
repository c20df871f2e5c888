#pragma once
// Pairwise merges: image A is merged into the running result B in place, pixel by pixel, so
// a stack builds pair by pair (B starts as the first image). Serial, on the calling thread.
//
// Every function returns 0 or an error code; on an error B and the masks are unchanged.
// Formats an operation does not handle pass the checks and leave B unchanged (result 0).
// Quotients taken as float are truncated toward zero when stored in an integer sample.
//
// Local sharpness Q of a pixel (BFMitteln10, BFMitteln15): the sum over the three channels
// and the 8 neighbours of (centre - neighbour)^2, over a copy with a 5-pixel mirror border.
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// B = (A + B) >> 1 per sample (ie32f: (A + B) x 0.5); ie48RGB, ie24RGB, ie16g, ie8g, ie32f.
// Checks: height, width (ERR_DIMENSIONENDIFFERENT), then format (ERR_PIXELFORMATDIFFERENT).
int BFMitteln00(const TIEBitmap& A, TIEBitmap& B);
// Running mean: B = (B x z + A) / (1 + z); z is the number of images already in B. z below
// 0 counts as 0. Checks: format (ERR_PIXELFORMATDIFFERENT), then width, height.
int BFMitteln00Zf(const TIEBitmap& A, TIEBitmap& B, float z);
// B = (B + A x q) / (1 + q); q below 0 counts as 0. Checks as BFMitteln00Zf.
int BFMitteln00Qf(const TIEBitmap& A, TIEBitmap& B, float q);

// ie24RGB only. B = (10 B + N A) / (N + 10) with N = Q(A) / 10 (integer division): flat
// areas of A leave B unchanged. Checks: format equal, then width, height.
int BFMitteln10(const TIEBitmap& A, TIEBitmap& B);
// ie24RGB only. With QA = Q(A), QB = Q(B) and k = |QB - QA| / 10 the sharper of the two is
// weighted k times its Q, the other its Q alone; B = (B wB + A wA) / (wA + wB) when the sum
// is above 0. Equal sharpness keeps B. Checks as BFMitteln10.
int BFMitteln15(const TIEBitmap& A, TIEBitmap& B);

// ie24RGB images, ie16g masks mA (sharpness of A) and mB (of B, updated with B). With
// d = mA, c = mB: d + c > 0 gives B = (d A + c B) / (d + c) (integer division) and
// mB = max(c, d); both 0 give B = (A + B) >> 1 and mB stays 0.
// Checks: mA ie16g (ERR_QUELLMASKEPIXELFORMATFALSCH), mB ie16g (ERR_ZIELMASKEPIXELFORMATFALSCH),
// A ie24RGB (ERR_QUELLPIXELFORMATFALSCH), B ie24RGB (ERR_ZIELPIXELFORMATFALSCH), A and B of
// one size (ERR_DIMENSIONENDIFFERENT), masks of the images' size
// (ERR_MASKEDIMENSIONENDIFFERENT).
int BFMitteln30(const TIEBitmap& A, TIEBitmap& B, const TIEBitmap& mA, TIEBitmap& mB);
// Weights from a table of at least 65536 entries (shorter: ERR_FILTERARRAYDIMENSIONFALSCH,
// checked after the checks of BFMitteln30), first mapped linearly to 10 .. table[65535] /
// 1000 (kept as it is when that top is not above 10 or the table is flat). With a = T[mA],
// b = T[mB] truncated: a >= b gives B = min((a A + b B) / (a + b), 255) when a + b != 0, and
// mB = mA; a < b changes nothing.
int BFMitteln31(const TIEBitmap& A, TIEBitmap& B, const TIEBitmap& mA, TIEBitmap& mB,
                const std::vector<float>& table);
// The table form with the quadratic table 0.005 x i^2 (weights 10 .. about 21474).
int BFMitteln31(const TIEBitmap& A, TIEBitmap& B, const TIEBitmap& mA, TIEBitmap& mB);
