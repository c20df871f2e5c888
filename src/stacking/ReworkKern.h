#pragma once
// State of the rework window without its widgets: mode, project paths, the base image, the
// detail bands, the band factor, the composed image and the view model the window draws.
//
// One instance lives for the whole run (ReworkDaten). The opening operations (ReworkS2,
// ReworkP1) set mode and paths; the window (or a headless host) then opens: Oeffnen loads and
// checks the files, sums the bands and takes the band factor; Komponiere builds an image from
// the slider positions. Oeffnen and Komponiere only read what the GUI thread does not change
// while they run, so the window may run them as a background job; the composed image is
// handed back and installed with Uebernehmen on the GUI thread.
#include <array>
#include <functional>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/P1Lichter.h"
#include "stacking/ReworkRechnen.h"

class TReworkKern {
public:
    // Mode: exactly one of flag_P1 and flag_S2 is set by the opening operation.
    bool flag_P1 = false;
    bool flag_S2 = false;
    // S2: base and bands 0 and 1 were handed over in memory; no file is read.
    bool flag_imSpeicher = false;

    // Series project folder ("<series>/brivel/") and its working folder, with separators.
    std::string Projektordner;
    std::string Arbeitsordner;
    std::string DateiBasis;
    std::string DateiDetailSumme;  // S2 only
    std::string DateiGewichte;
    std::array<std::string, 7> DateiBand;

    TIEBitmap BildBasis;                // ie48RGB, normalised once per opening
    std::array<TIEBitmap, 7> BildBand;  // 48U maps; band 0 the finest; S2 uses 0 and 1
    TIEBitmap BildBandSumme;            // only while the band factor is taken
    TIEBitmap BildErgebnis;             // the last composition
    float FaktorP1 = 0.0f;
    float FaktorS2 = 0.0f;

    // The image the window shows (compositions, tool results, renderings).
    BildAnsicht View;

    // Result of an opening.
    struct Oeffnung {
        bool ok = false;
        std::string fehler;   // when not ok: names the file and the reason
        std::string hinweis;  // a note for the log (e.g. bands without detail), may be empty
    };

    // Mode set-up of the opening operations. S2 empties bands 2 .. 6 (only a P1 project
    // fills them).
    void VorbereitenS2(bool imSpeicher);
    void VorbereitenP1();

    // The S2 stack's hand-over: base (converted to ie48RGB) and its two detail sums.
    void UebergabeS2(const TIEBitmap& basis, const TIEBitmap& band0, const TIEBitmap& band1);

    // Loads the base (unless in memory) and the mode's bands, the bands as parallel tasks
    // joined before anything is checked; then sums the bands, normalises the base and takes
    // the band factor. A file that fails to load, or a band that is not ie48RGB of the base's
    // size, ends the opening with an error (the bitmaps are then empty or partial and must not
    // be composed). The bitmaps are cleared first, so nothing of an earlier project survives.
    // A band sum without spread gives factor 0 and a note. basisDa, when given, sees the
    // checked base as loaded (ie48RGB, not yet normalised), on the calling thread, before the
    // bands are summed. P1 also reads the highlight map beside the base (P1Lichter::kDatei):
    // the compositions are lifted toward its levels as the stack's results are; without it
    // they are not lifted, and a map that cannot be read or does not fit the base adds a note.
    Oeffnung Oeffnen(const std::function<void(const TIEBitmap&)>& basisDa = nullptr);

    // The composition of the mode for these positions, from the normalised base.
    TIEBitmap Komponiere(const ReworkRegler& regler) const;
    TIEBitmap DoPyramidP1A(const ReworkRegler& regler) const;
    TIEBitmap DoPyramidS2A(const ReworkRegler& regler) const;

    // GUI thread: BildErgebnis := the composition; the view shows a copy of it.
    void Uebernehmen(TIEBitmap&& ergebnis);
    // The same with the view's copy made by the caller (a worker may make it beforehand).
    void Uebernehmen(TIEBitmap&& ergebnis, TIEBitmap&& ansicht);

    // True once Oeffnen succeeded for the current project.
    bool Geoeffnet() const { return geoeffnet_; }

private:
    Oeffnung iniladenP1();
    Oeffnung iniladenS2();
    // P1 from files: the highlight map beside the base, when there is one that fits the base;
    // else a note why it is not used ("" when there is none).
    std::string LichterLaden();
    bool geoeffnet_ = false;
    // The P1 base after contrast and brightness, kept for the positions it was made with: a
    // band slider alone does not change it.
    mutable TIEBitmap basisP1_;
    mutable int basisKontrast_ = -1, basisHelligkeit_ = -1;
    P1Lichter lichter_;  // P1: the highlight map of the project, if any
};

// The program's one rework state (the window's and the headless host's).
extern TReworkKern ReworkDaten;
