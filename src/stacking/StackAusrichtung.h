#pragma once
// Alignment of the images of a series onto a reference, one image at a time, before a stack
// (or a series operation) uses them:
//   - the series' total scale step (SE): the scale difference between its last and first
//     image, spread over the images in proportion to their index;
//   - per image a scale correction, either SE's share or (SI) the image's own estimate
//     against the reference, then a whole-pixel shift onto the reference;
//   - a one-time backup of the input file before it is first rewritten, and the write-back
//     of an image that changed, which then becomes the reference.
//
// Use (per series): construct with the settings, the backup folder and the image count;
// ReferenzSetzen(first image); SerienSkalierungSchaetzen(last, first) when a scale flag is
// set. Per image i, in this order: Sichern(file), [the caller pumps and tests Esc],
// Ausrichten(i, state, image, show) (false: Esc was noticed, leave the loop),
// Zurueckschreiben(state, image). The caller loads the image and checks its size; the image
// keeps its size and pixel format throughout.
//
// Estimates: a failed estimate (error code below -99999) counts as no change; it is logged
// with its error text (the series' estimate in bold red, an image's after " not scaled" or
// " not shifted"). The scale
// searches (SE: BitmapsGetScaleDiffi4Pyr of the last image against the first; SI:
// BWGetScaleDiffi4PyrTa of the image against the reference) stretch about the centre and read
// a shift as a scale, so each is run on a working copy with the shift between the two images
// taken out (BitmapsGetShiftPyrMTB, measured again after a first scale estimate). A negative
// SI estimate (the reference's content enlarged by e matches the image) shrinks the image by
// side * e / (side + e - 1), the exact inverse. SI corrections below 2 pixels in magnitude
// are dropped, SE's per-image shares too (SkalierungFuerBild). The shift onto the reference
// (BitmapsGetShiftPyrMTB, +-20 at the coarsest level) is applied as found (mirror-filled
// strip), without a threshold. Accuracy on drifting series: whole-pixel shifts exact; scale
// within about 3 pixels on the short side (the long side follows by the aspect ratio), a
// pixel of rounding carrying over from image to image as each is aligned onto the last
// changed one.
//
// Logging (indented as the caller set it): name + " not scaled" / " scaled (SE) by " /
// " scaled (SI) by " ... " x pixels and " ... " y pixels", name + " not shifted" / " shifted by
// " ..., and bold red lines for failed backups and write-backs.
//
// Files: an input is rewritten (atomically, TIFF ZIP-compressed, format by extension, keeping
// its own metadata) only when
// it changed and, with backup on, only when a backup of it is in place. A backup that exists
// from an earlier run is kept and never overwritten; before the file is first rewritten it is
// checked to be a backup of this file (it loads, at the image's size). When it is not (a
// backup folder reused for another series), a valid stem_k.ext that an earlier run made counts;
// without one the file is backed up anew under a free name (stem_1.ext, ...) beside it, and a
// bold line names both.
//
// The estimators process pending window messages: GUI thread only.
#include <filesystem>
#include <functional>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"

class BrivelHost;

// Which alignment steps run.
struct AusrichtungsEinstellungen {
    bool skalierungSE = false;   // series estimate, spread over the images
    bool skalierungSI = false;   // estimate per image (used only when SE is off)
    bool verschiebung = false;   // shift per image
    bool sicherung = false;      // back up each input before it is first rewritten
    int verschiebeBereich = 20;  // search range of the shift at the coarsest level
    // The settings from the program's flags (gflag_StackScaleSE, gflag_StackScaleSI,
    // gflag_StackShiftSI, gflag_AutomaticBackup).
    static AusrichtungsEinstellungen AusGlobalen();
};

// Scale correction of image i of n from the series' total correction f (pixels per image):
// k = n - i when reversed, else i; rounded half away from zero; below 2 in magnitude gives 0.
int SkalierungFuerBild(float f, int i, int n, bool umgekehrt);

// The total difference (dx, dy) of a series of n images made ready for the loop: components
// below n / 10 in magnitude become 0; a negative component flips the sign of both and sets
// reversed. Returns the per-image factors.
struct SerienSkalierung {
    int dx = 0, dy = 0;  // as logged
    float fx = 0, fy = 0;
    bool umgekehrt = false;
};
SerienSkalierung SerienSkalierungBerechnen(int dx, int dy, int n);

class StackAusrichtung {
public:
    // What the unit knows of one image between its steps.
    struct Bild {
        std::filesystem::path datei;
        bool gesichert = true;         // a backup is in place (or backup is off)
        std::string sicherungsFehler;  // why not, when gesichert is false
        bool frueher = false;          // the backup was there before this run: not yet checked
        bool geaendert = false;        // scaled or shifted
    };

    // n: images in the series. The backup folder must exist when backup is on (the caller
    // creates it); a missing folder makes every backup, and so every write-back, fail.
    StackAusrichtung(const AusrichtungsEinstellungen& einstellungen,
                     std::filesystem::path sicherungsOrdner, int n, BrivelHost& host);

    const AusrichtungsEinstellungen& Einstellungen() const { return einstellungen_; }

    // The image the next one is aligned onto (the first image, later the last changed one).
    void ReferenzSetzen(const TIEBitmap& bild);
    const TIEBitmap& Referenz() const { return referenz_; }

    // The series' total scale difference, last image against first, when a scale flag is set
    // (else nothing, not even a log line): logs "Total scaling difference between first and
    // last image of the series: " dx "x / " dy "y" and processes messages when the order is
    // reversed.
    void SerienSkalierungSchaetzen(const TIEBitmap& letztes, const TIEBitmap& erstes);
    const SerienSkalierung& Serie() const { return serie_; }

    // Backs datei up when backup is on and the backup folder holds no file of its name; an
    // existing one is checked in Zurueckschreiben, only when the file is to be rewritten.
    Bild Sichern(const std::filesystem::path& datei);
    // Scale, then shift, image i (bild, the loaded image of b.datei). zeigen is called after
    // the image changed (to repaint it). Returns false when Esc was noticed after a scale
    // (the image may then be changed in memory; nothing was written).
    bool Ausrichten(int i, Bild& b, TIEBitmap& bild, const std::function<void()>& zeigen);
    // Writes a changed image back to its file, in its type with its metadata and (JPEG) its
    // quality, and makes it the reference. Returns false, after a bold red line naming the file
    // and the cause, when the image changed but its file could not be rewritten (no valid
    // backup could be made, or the save failed); a file whose content a rewrite cannot carry
    // (BildDateiStand::nichtTragbar) gets the red line "Unable to treat file <path> because of
    // file format" and is left alone. The reference follows the image either way, so the rest
    // of the series is aligned onto what the stack uses. After a save that failed for another
    // reason than the file's write protection (a full disk, ...) a bold red line says so and no
    // later image of the run is rewritten (each returns false). Write protection is read from
    // the save's own error (permission denied, not permitted, read-only file system), so it
    // holds for root too.
    bool Zurueckschreiben(Bild& b, const TIEBitmap& bild);

    // Drops the reference.
    void Freigeben() { referenz_.Clear(); }

private:
    bool Skalieren(int i, const std::string& name, TIEBitmap& bild,
                   const std::function<void()>& zeigen, bool& geaendert);
    void Verschieben(const std::string& name, TIEBitmap& bild, const std::function<void()>& zeigen,
                     bool& geaendert);
    void FruehereSicherungPruefen(Bild& b, const TIEBitmap& bild);
    void SchreibenStoppen(int err);

    AusrichtungsEinstellungen einstellungen_;
    std::filesystem::path sicherungsOrdner_;
    int n_;
    BrivelHost& host_;
    SerienSkalierung serie_;
    TIEBitmap referenz_;
    bool schreibenGestoppt_ = false;
};
