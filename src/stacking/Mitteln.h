#pragma once
// Pixel-format correction before the 8-bit pipelines, and per-pixel integer means of three to
// eleven images of one size and format.
#include "imaging/bitmap/TIEBitmap.h"

// Converts the image in place to one of the two 8-bit working formats: ie1g, ie16g and ie32f
// become ie8g; ie8p, ieCMYK, ieCIELab, ie32RGB and ie48RGB become ie24RGB; ie8g, ie24RGB (and
// an empty format) stay as they are. Always returns 0.
int KorrigiereFalschesPixelFormat(TIEBitmap* image);

// dst := per-sample mean of the inputs, the sum over all inputs (32-bit) divided by their
// number with truncation (Mitteln04 and Mitteln08 shift right by 2 and 3, which is the same for
// these non-negative sums). Inputs come first, the destination last; a destination that is also
// an input is written only when the mean succeeds.
//
// Order of work and results:
//   1. dst is allocated at the first input's width, height and format, before any check, so it
//      is re-sized even when the call then fails (it then holds no defined picture).
//   2. widths in argument order, then heights: the first difference returns
//      ERR_DIMENSIONENDIFFERENT (-200002).
//   3. formats in argument order: the first difference returns ERR_PIXELFORMATDIFFERENT
//      (-200001). Mitteln06 instead converts each differing later input to the first input's
//      format in place (the caller's bitmap stays converted) and goes on.
//   4. a first input other than ie48RGB or ie24RGB returns ERR_PIXELFORMATFALSCH (-200013).
//   5. the mean; returns 0.
// One pass over the rows, in parallel on the default arena (each row on one thread, so the
// result does not depend on the number of threads); no temporaries.
int Mitteln03(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* dst);
int Mitteln04(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* dst);
int Mitteln05(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* e, TIEBitmap* dst);
int Mitteln06(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* e, TIEBitmap* f,
              TIEBitmap* dst);
int Mitteln08(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* e, TIEBitmap* f,
              TIEBitmap* g, TIEBitmap* h, TIEBitmap* dst);
int Mitteln11(TIEBitmap* a, TIEBitmap* b, TIEBitmap* c, TIEBitmap* d, TIEBitmap* e, TIEBitmap* f,
              TIEBitmap* g, TIEBitmap* h, TIEBitmap* i, TIEBitmap* j, TIEBitmap* k, TIEBitmap* dst);
