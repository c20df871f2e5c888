#pragma once
// Scale-difference searches that score a window of candidates in parallel tasks, and the
// pyramid searches built on them.
//
// A candidate n is an offset in pixels on one side (the width when the width flag is set,
// else the height); the other side follows: m = round(n * H / W) (or n * W / H), halves away
// from zero, the ratio taken once from the first image. Its result is (dx, dy) = (n, m) with
// the flag set, (m, n) without. n > 0 enlarges the first image's content by (dx, dy)
// (BitmapStretchContent) and compares it with the second; n < 0 enlarges the second's by
// (-dx, -dy) and compares it with the first; n = 0 compares the two as they are. A candidate
// with side + n < 6 is skipped. Lower scores are better.
//
// Every candidate of a window runs as one task (its own copies of the two images); the
// search waits for all of them and keeps the lowest score, the lowest offset among equal
// scores. A window whose candidates are all skipped gives {largest double, 0, 0}.
// Bad input gives the error code in both ints (score 0): -200002 when the sizes differ,
// -200000 for an empty image, and for the plain (grey-level) searches -200001 when the
// formats differ and -200013 for formats other than ie48RGB, ie24RGB, ie16g, ie8g. The 1-bit
// searches take any format and score 1-bit copies.
//
// Windows around the centre c:
//   BWGetScaleDiff01Ta09     c - 4 .. c + 4         BWGetMTBScaleDiff01Ta09  c + {-15, -11, -7, -3,
//   0, 3, 7, 11, 15} BWGetScaleDiff01Ta15     c - 7 .. c + 7         BWGetMTBScaleDiff01Ta15  c - 7
//   .. c + 7 BWGetScaleDiff01Ta21     c - 10 .. c + 10       BWGetMTBScaleDiff01Ta21  c - 10 .. c +
//   10 BWGetScaleDiff01Taxx     c - 30 .. c + 30 step 3, likewise BWGetMTBScaleDiff01Taxx
// The caller keeps c plausible: a candidate of n pixels builds an image of (W + |dx|) x
// (H + |dy|) before cutting it back.
#include <cfloat>

#include "focus/TTask.h"
#include "imaging/align/AusrichtenDifferenzi.h"
#include "imaging/bitmap/TIEBitmap.h"

// One candidate of a window. The search fills the members, runs Invoke in a task and reads
// Ergebnis after the wait.
class TTaskScaleDiffBasis : public TTaskProc {
public:
    int Versatz = 0;             // candidate offset n
    bool BreiteFlag = false;     // n on the width (else on the height)
    TIEBitmap Bild1;             // copy of the first image
    TIEBitmap Bild2;             // copy of the second image
    double VerhaeltnisBH = 0.0;  // W / H of Bild1
    double VerhaeltnisHB = 0.0;  // H / W of Bild1
    TDifferenzi Ergebnis{DBL_MAX, 0, 0};

    void Invoke() override;

protected:
    virtual double Bewerten(const TIEBitmap& referenz, const TIEBitmap& bild) const = 0;
};

// Scores the images as they are with BitmapsPixelDifferenz01(reference, candidate, 0.005).
class TTaskDiff01 : public TTaskScaleDiffBasis {
protected:
    double Bewerten(const TIEBitmap& referenz, const TIEBitmap& bild) const override;
};

// Scores 1-bit images by getdiffNumber1g14 (differing pixels).
class TTaskMTBDiff01 : public TTaskScaleDiffBasis {
public:
    // Copies both images (converted to ie1g when they are not), stores n, the flag and the
    // ratios of the first image.
    void SetPars(const TIEBitmap& first, const TIEBitmap& second, int n, bool widthFlag);

protected:
    double Bewerten(const TIEBitmap& referenz, const TIEBitmap& bild) const override;
};

TDifferenzi BWGetScaleDiff01Ta09(const TIEBitmap& a, const TIEBitmap& b, int centre,
                                 bool widthFlag);
TDifferenzi BWGetScaleDiff01Ta15(const TIEBitmap& a, const TIEBitmap& b, int centre,
                                 bool widthFlag);
TDifferenzi BWGetScaleDiff01Ta21(const TIEBitmap& a, const TIEBitmap& b, int centre,
                                 bool widthFlag);
TDifferenzi BWGetScaleDiff01Taxx(const TIEBitmap& a, const TIEBitmap& b, int centre,
                                 bool widthFlag);
TDifferenzi BWGetMTBScaleDiff01Ta09(const TIEBitmap& a, const TIEBitmap& b, int centre,
                                    bool widthFlag);
TDifferenzi BWGetMTBScaleDiff01Ta15(const TIEBitmap& a, const TIEBitmap& b, int centre,
                                    bool widthFlag);
TDifferenzi BWGetMTBScaleDiff01Ta21(const TIEBitmap& a, const TIEBitmap& b, int centre,
                                    bool widthFlag);
TDifferenzi BWGetMTBScaleDiff01Taxx(const TIEBitmap& a, const TIEBitmap& b, int centre,
                                    bool widthFlag);

// Scale difference of two images of the same scene: (dx, dy) by which the first image's
// content must be enlarged to match the second (negative: the second's by (-dx, -dy)).
// Five levels of 2 x 2 block means, each binarised at its median; the short side carries the
// offset. Level 1/16: candidates -R .. R, R = min(L / 4, 110) + 1 with L the long side of
// that level; 1/8: 2N - 11 .. 2N + 10 step 2; 1/4: 2N - 9 .. 2N + 8 step 2 (a start of 1
// becomes 2); 1/2: BWGetMTBScaleDiff01Ta15 at 2N; full size: BWGetMTBScaleDiff01Ta09 at 2N.
// Errors: -200001 when the formats differ; -200002 when the sizes differ (first image
// at least 300 x 300); -200013 for a format the reduction does not handle (ie48RGB, ie24RGB,
// ie16g, ie8g, ie32f). A first image under 300 pixels on a side is searched by
// BitmapsGetScaleDiff01(a, b, -20, 20, true) instead. Processes pending window messages
// (GUI thread).
TDifferenzi BWGetScaleDiffi4PyrTa(const TIEBitmap& a, const TIEBitmap& b);
// The same on grey copies smoothed by a Gaussian of length 5 and scored by pixel differences:
// levels 1/16 .. 1/4 with the serial plain search (every offset of the ranges above), then
// BWGetScaleDiff01Ta15 and BWGetScaleDiff01Ta09.
TDifferenzi BWGetScaleDiffi4PyrExATa(const TIEBitmap& a, const TIEBitmap& b);
