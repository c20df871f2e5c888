#pragma once
// Band tasks: for one image and one pyramid level, the image's detail map (48U, see
// focus/Detailkarten.h) at that level, enlarged back to the image's size and added, weighted,
// into the level's accumulator. A stack creates one task per level for its whole run, and per
// image sets the parameters, wraps the task in a TTask, starts it, waits, and copies
// `accumulator` back. The task writes only its own bitmaps; SetPars gives it copies of its
// inputs, ParsSetzen and ParsTeilen let it read the caller's (see there).
//
// Invoke (W x H the image's size before any reduction; "par" = row-parallel on the task's own
// TparaBild / TFokusparaBild, "ser" = the serial library function):
//   pre-blur   TTaskBFgetAndAddLaplace3 (S2): blurred = par Gauss(image, 5, 1.0) at level 0,
//              par Gauss(image, 5, 1.1) at any other level (there only halved: the blur
//              and the halving run in one pass, `blurred` is not stored).
//              TTaskBFgetAndAddLaplace2 (P1): blurred is the caller's (SetPars).
//   level 0    detail = par BFget48U(image, blurred, threshold); accumulator = par
//              BFAdd48U(detail, accumulator, weight), row by row without storing the map
//              (ie48RGB and ie24RGB images). No reduction, no enlargement.
//   other      reduced = par Ein04tel(blurred), then by level (the reductions are those of
//              focus/BandPyramide.h: one pyramid may serve the levels of several tasks):
//                level  further reductions        level blur           detail and addition
//                1      none                      par, kernel k1       par
//                2      par step                  ser, 7               par
//                3      par step, 1 ser step      ser, 7               ser
//                4      par step, 2 ser steps     ser, 5               ser
//                5      par step, 3 ser steps     ser, 5               ser
//                6      par step, 4 ser steps     ser, 5               ser
//                other  none                      par, 7               par
//              a step = Gauss 5 / 1.0, then Ein04tel (the par step in one pass); level blur
//              sigma 1.0 into levelBlur; k1 = 5 (S2) or 7 (P1). detail = BFget48U(image, levelBlur,
//              threshold), enlarged bilinearly (BitmapMagniBilinS) to W x H, then accumulator
//              = BFAdd48U(detail, accumulator, weight).
// A level whose reduced image is empty adds nothing (accumulator unchanged). A weight of 0
// leaves the accumulator's values as they were.
#include <cstdint>
#include <memory>

#include "focus/BandPyramide.h"
#include "focus/TTask.h"
#include "imaging/bitmap/TIEBitmap.h"

class TparaBild;
class TFokusparaBild;

class TTaskBFgetAndAddLaplace : public TTaskProc {
    // The reductions of a task that shares none (first: `reduced` refers to its level 0).
    BandPyramide eigene_;

public:
    ~TTaskBFgetAndAddLaplace() override;

    std::unique_ptr<TparaBild> pBild;
    std::unique_ptr<TFokusparaBild> fpBild;
    int level = 0;
    float weight = 0.0f;
    float threshold = 0.0f;
    TIEBitmap image;
    TIEBitmap blurred;
    TIEBitmap levelBlur;
    TIEBitmap detail;
    TIEBitmap accumulator;
    // The blurred image halved once (image itself keeps its size), where the task makes its
    // own reductions.
    TIEBitmap& reduced;
    // Timing only.
    uint32_t startTick = 0;
    int64_t msInvoke = 0;
    int64_t msSetPars = 0;

    void Invoke() override;

    // Sets the members directly: the task reads the caller's image in place (no copy; the
    // caller keeps it alive and unchanged until the task has ended, and `image` stays empty),
    // the accumulator is swapped with the caller's, which holds the task's old one until the
    // caller swaps them back after the wait. Saves copying the image and the accumulator.
    void ParsSetzen(const TIEBitmap& image, TIEBitmap& accumulator, int level, float weight,
                    float threshold);

    // Shares the caller's image and blurred image read-only instead of copying them (the
    // caller writes neither until the task has ended); the accumulator is swapped as in
    // ParsSetzen. With a pyramid, levels 1 and up read their reductions from it instead of
    // making their own: the caller has begun it on `blurred` (halving only, no width) and
    // lets it be until every task that shares it has ended.
    void ParsTeilen(std::shared_ptr<const TIEBitmap> image,
                    std::shared_ptr<const TIEBitmap> blurred, TIEBitmap& accumulator, int level,
                    float weight, float threshold,
                    std::shared_ptr<BandPyramide> pyramide = nullptr);

    // As ParsTeilen, but the caller's sum stays the caller's and is only read (the caller
    // writes it not until the task has ended): the task's accumulator becomes that sum plus
    // the level's detail, each row copied as it is added, and the caller takes it after the
    // wait (level 0 copies the sum at once).
    void ParsTeilenAusSumme(std::shared_ptr<const TIEBitmap> image,
                            std::shared_ptr<const TIEBitmap> blurred,
                            std::shared_ptr<const TIEBitmap> summe, int level, float weight,
                            float threshold, std::shared_ptr<BandPyramide> pyramide = nullptr);

protected:
    TTaskBFgetAndAddLaplace(bool eigeneUnschaerfe, int kernLevel1);

    // Set by ParsTeilen (and the image by ParsSetzen); used in place of `image` and `blurred`
    // while set.
    std::shared_ptr<const TIEBitmap> imageRef_, blurredRef_;
    std::shared_ptr<BandPyramide> pyramide_;  // set by ParsTeilen; else the own one
    std::shared_ptr<const TIEBitmap> anfangRef_;  // the sum to start from (ParsTeilenAusSumme)

private:
    bool eigeneUnschaerfe_;
    int kernLevel1_;
};

// The S2 band task: blurs the image itself.
class TTaskBFgetAndAddLaplace3 : public TTaskBFgetAndAddLaplace {
public:
    TTaskBFgetAndAddLaplace3();
    void SetPars(const TIEBitmap& image, const TIEBitmap& accumulator, int level, float weight,
                 float threshold);
};

// The P1 band task: takes the blurred image from the caller, so that every level of one image
// shares one blur.
class TTaskBFgetAndAddLaplace2 : public TTaskBFgetAndAddLaplace {
public:
    TTaskBFgetAndAddLaplace2();
    void SetPars(const TIEBitmap& image, const TIEBitmap& blurred, const TIEBitmap& accumulator,
                 int level, float weight, float threshold);
};
