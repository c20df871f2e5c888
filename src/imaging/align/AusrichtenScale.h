#pragma once
// Scale-difference search: by how many whole pixels the content of one image must be enlarged
// (BitmapStretchContent) to match the other. A candidate i stretches along the candidate axis
// (the width when the width flag is set, else the height); the other axis follows the aspect
// ratio: E = round(i * H / W) (or i * W / H), halves away from zero. A positive candidate
// stretches the first image and compares it with the second; a negative one stretches the
// second by the negated pair and compares it with the first. Candidates with side + i < 6 are
// skipped. A scan stops at the first score above twice the best so far.
// The scans and pyramids process pending window messages: GUI thread only.
#include "imaging/align/AusrichtenDifferenzi.h"
#include "imaging/bitmap/TIEBitmap.h"

// Candidates from..to step 1, score BitmapsPixelDifferenz01 with t = 0.005.
// {0.0, -200002, -200002} when the sizes differ, {0.0, 0, 0} unless from < to, and the
// measure's error code in both ints when it cannot compare the images (formats).
// {largest double, 0, 0} when no candidate was scored.
TDifferenzi BitmapsGetScaleDiff01(const TIEBitmap& a, const TIEBitmap& b, int from, int to,
                                  bool widthFlag);
// The same with BitmapsPixelDifferenz04.
TDifferenzi BitmapsGetScaleDiff04(const TIEBitmap& a, const TIEBitmap& b, int from, int to,
                                  bool widthFlag);
// Candidates from, from + step, ... up to to on 1-bit copies, score getdiffNumber1g11 / 1g14.
TDifferenzi BitmapsGetMTBScaleDiff01(const TIEBitmap& a, const TIEBitmap& b, int from, int to,
                                     bool widthFlag, int step);
TDifferenzi BitmapsGetMTBScaleDiff04(const TIEBitmap& a, const TIEBitmap& b, int from, int to,
                                     bool widthFlag, int step);

// Five-level pyramid on median-threshold images of BitmapEin04tel levels; candidates on the
// shorter side. -200001 when the formats differ; images under 300 pixels on a side use
// BitmapsGetScaleDiff01(a, b, -20, 20, true) instead.
TDifferenzi BitmapsGetScaleDiffi4Pyr(const TIEBitmap& a, const TIEBitmap& b);
// The same on Gaussian-blurred grey levels scored by BitmapsPixelDifferenz01.
TDifferenzi BitmapsGetScaleDiffi4PyrExA(const TIEBitmap& a, const TIEBitmap& b);

struct TScaleDiffdErgebnis {
    double score = 0.0;   // not meaningful when code != 0
    int code = 0;         // 0 or an error code
    double factor = 1.0;  // first image's width after the found stretch / its width
};
// Pyramid of bilinear halvings of the median-threshold images, candidates on the longer side.
// -200001 formats differ, -200000 when A is 79 pixels or less on a side.
TScaleDiffdErgebnis BitmapsGetScaleDiffd(const TIEBitmap& a, const TIEBitmap& b);
