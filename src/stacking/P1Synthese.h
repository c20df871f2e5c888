#pragma once
// The end of a pyramid stack run: from the sharpness-weighted mean and the seven band
// accumulators to the result variants, the three final images and the project files that
// the rework of P1 results reads.
//
// Files (W = working folder, Pf = project folder, date = one instant of the stage, suffix
// "Sh" + sharpness + "St" + structure in three digits each):
//   W / PyramidSUDiff0P1.tif .. PyramidSUDiff6P1.tif, PyramidSUDiffSP1.tif   ie48RGB maps,
//       written in the background (uncompressed, no metadata) and all waited for before the
//       stage returns; a failed write is logged and makes the stage return false
//   W / PyramidEM13, EM15, EM16 [-date]_suffix.TIF                            ie48RGB
//   W / PyramidEM19, EM21 [-date]_suffix.TIF        ie24RGB unless gflag_16BitRGB
//   W / Pyramid_MapMittel148P1.tif (the reduced mean), Pyramid_nnXWP1.tif (weight plane)
//   W / Pyramid_LichterP1.tif   the highlight map (ie16g, P1Lichter.h), written like the band
//       maps when some pixel is near white in every frame, else an earlier one is removed
//   Pf / PyramidEMA, EMB, EMC [_date].TIF           ie24RGB unless gflag_16BitRGB
// The run's reserve for these files is P1Arbeit::ErgebnisBytes (FocusP148.cpp): keep the two
// lists alike. The variants and the final images are lifted toward the level every stacked
// frame shows where that is near white (P1Lichter.h); nothing else of them changes. The right
// view shows the preview, then the five-image mean M5, each lifted alike.
// Results are ZIP TIFFs with Artist, XPAuthor (gb_Autor), Copyright (gb_Copyright), Software
// and the stage's instant as DateTime and DateTimeOriginal.
//
// Reads the run parameters (sharpness, structure, denoise, 16-bit, date-in-names, author,
// copyright) from the globals. Polls flagb_abbruch between its steps and stops there, starting
// no write after it (a write already running ends). Runs on the GUI thread; its result tasks
// and the writes run beside it on worker threads. The variants (EM13 .. EM21), the two maps
// (reduced mean, weight plane) and the final images (EMA, EMB, EMC) are written on three lists
// beside each other, each in its order and stopping at its first failure: the maps start once
// the spans are known, EM13 once the variants are, the rest once the means are done. The
// outcomes are logged in list order (variants, maps, final images) after all are done.
#include <array>
#include <filesystem>
#include <memory>

#include "imaging/bitmap/TIEBitmap.h"

class BrivelHost;
class P1Lichter;
class TparaBild;
class TFokusparaBild;

struct P1SyntheseDaten {
    BrivelHost& host;
    TparaBild& paraBild;
    TFokusparaBild& fokusBild;
    std::filesystem::path projektOrdner;  // series folder / "brivel"
    std::filesystem::path arbeitsOrdner;  // projektOrdner / "workingfiles"
    // The mean B (ie48RGB), the weight plane (ie32f) and the band accumulators acc0 .. acc6
    // (ie48RGB maps), all of one size. acc0 is smoothed in place by the denoise setting.
    // The stage resets these pointers as soon as it no longer reads an image, so that images
    // the caller does not share are freed early.
    std::shared_ptr<TIEBitmap> mittel;
    std::shared_ptr<TIEBitmap> gewicht;
    std::array<std::shared_ptr<TIEBitmap>, 7> baender;
    // The progress meter's value; each meter step sets it to (value + 100) / 2.
    int fortschritt = 0;
    // The darkest channel's lowest value over the stacked frames; null: no lift, no map file.
    std::shared_ptr<const P1Lichter> lichter;
};

// Returns false when a file could not be written.
bool P1Synthese(P1SyntheseDaten& d);
