#pragma once
// The reductions of one image that the band levels 1 and up start from (focus/
// TTaskBFgetAndAddLaplace.h), each made once per image however many levels read it; the band
// tasks of one image may read one pyramid at the same time.
//   level 0       the source halved (TparaBild::BitmapParEin04tel), or, with a width w > 0,
//                 blurred (Gauss 5 / w) and halved in one pass (BitmapParFilterGaussFloEin04tel)
//   level 1       level 0 blurred (Gauss 5 / 1.0) and halved in one row-parallel pass
//   level 2 .. 5  the level below blurred serially (BitmapFilterGaussFlo 5 / 1.0), then halved
// A level whose source is empty is that empty source. The levels keep their memory from
// image to image.
#include <array>
#include <mutex>

#include "imaging/bitmap/TIEBitmap.h"

class TparaBild;

class BandPyramide {
public:
    static constexpr int kStufen = 6;

    // A new source (read in place: the caller keeps it alive and unchanged while levels are
    // made from it); forgets the levels made so far. Not while a level is being read.
    void Beginnen(const TIEBitmap& quelle, float breite = 0.0f);
    // Level i (0 .. kStufen - 1), made on the first request since Beginnen with p (the
    // caller's object and pool); a later request waits for it. Valid until the next Beginnen.
    const TIEBitmap& Stufe(int i, TparaBild& p);
    // The storage of level 0 (empty until made).
    TIEBitmap& Basis() { return stufe_[0]; }

private:
    const TIEBitmap* quelle_ = nullptr;
    float breite_ = 0.0f;
    std::array<std::mutex, kStufen> sperre_;
    std::array<const TIEBitmap*, kStufen> fertig_{};  // the level once made, under its lock
    std::array<TIEBitmap, kStufen> stufe_, glatt_;
};
