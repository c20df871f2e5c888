#pragma once
// The frame every simple stack runs in: parallel objects, project folders, run log, header
// lines, first and last image in the two views, the per-image loop with read-ahead, size
// check, backup, scale and shift alignment and write-back, progress, Esc, closing lines.
// A stack fills in its own work through StackArbeit; the alignment of each image is
// StackAusrichtung's (SkalierungFuerBild and SerienSkalierung come from there).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"
#include "stacking/StackAusrichtung.h"

class TparaBild;
class TFokusparaBild;
class BrivelHost;

// Texts that name the stack in its log lines and labels.
struct StackTexte {
    std::string vorbereitung;     // "Prepare simple stack 1"
    std::string titel;            // ": Simple Stack 1"
    std::string fortschritt;      // "Simple stack 1 - processing image "
    std::string fertig;           // "Simple stack 1 done"
    std::string dauer;            // "Simple stack 1 done;  Duration: "
    std::string nichtsGestapelt;  // "Simple stack 1 done;  No images processed"
    std::string ausnahme;         // "S1: Serious internal Error"
};

// What a stack's own work can reach of the running frame.
struct StackKontext {
    BrivelHost& host;
    TparaBild& paraBild;
    TFokusparaBild& fokusBild;
    std::filesystem::path projektOrdner;  // series folder / "brivel"
    std::filesystem::path arbeitsOrdner;  // projektOrdner / "workingfiles"
    int breite0 = 0, hoehe0 = 0;          // frame size (first image)
    TIEPixelFormat tiefe = ie24RGB;       // working depth
    int gestapelt = 0;                    // images stacked so far
    int bildIndex = 0;                    // list position of the image being stacked
    int fortschritt = 0;                  // the progress meter's value
    long long wartezeitMs = 0;            // spent waiting for the user; not part of the duration

    // Repaints the right view after its bitmap was changed.
    void RechtsZeigen(const TIEBitmap& bild);
    // Shows bild in the right view without copying it: bild and the view's bitmap change
    // places, so that bild then holds the view's former image (of any size and format, or
    // empty). Without a view bild keeps its pixels. Returns the bitmap now holding bild's
    // pixels: the view's, or bild without a view.
    TIEBitmap& RechtsZeigenTauschen(TIEBitmap& bild);
    // Gives b the frame's size and the working depth unless it has them; the pixels of a
    // reallocated b are undefined.
    void Arbeitsformat(TIEBitmap& b) const;
    // Saves a result file: projektOrdner / base [+ "_" + date] + ".TIF", ZIP-compressed.
    // Returns false when the file cannot be written, and logs why, or with fehlerZeile leaves
    // the line to log there.
    bool ErgebnisSpeichern(const TIEBitmap& bild, const std::string& basisName,
                           std::string* fehlerZeile = nullptr);
};

class StackArbeit {
public:
    virtual ~StackArbeit() = default;
    // Where a stack departs from the frame's order.
    struct Eigenheiten {
        bool sicherungVorGroesse = false;  // back an image up before its size is checked
        bool erstesBildRechts = false;     // the first image also in the right view at start
    };
    virtual Eigenheiten Reihenfolge() const { return {}; }
    // Before the loop: the first image in the working depth; planes are sized here.
    virtual void Start(StackKontext& k, const TIEBitmap& erstesBild) = 0;
    // One accepted, aligned image.
    virtual void BildStapeln(StackKontext& k, TIEBitmap& bild) = 0;
    // After the loop when not cancelled and at least one image was stacked: build, show and
    // save the result. Returns false when the result could not be written.
    virtual bool Ergebnis(StackKontext& k) = 0;
    // At the end of every run, also a cancelled or failed one: frees the images and planes
    // the stack holds, so that the closing memory line shows the run's objects gone.
    virtual void Freigeben() {}
    // Search range of the shift alignment, and the meter's value after the last image (of
    // 100) during the loop.
    virtual int Verschiebebereich() const { return 20; }
    virtual int FortschrittBis() const { return 100; }
    // Upper bound of the bytes every file the stack writes takes on disk (results, project
    // and working files; Speicherplatz.h's bounds) for w x h images of working depth tiefe and
    // the present settings, reserved before inputs are rewritten.
    virtual uint64_t ErgebnisBytes(int w, int h, TIEPixelFormat tiefe) const = 0;
    // Upper bound of the memory the stack's own images, planes and tasks take at their peak
    // for w x h images of working depth tiefe (the frame adds its views, read-aheads and
    // alignment), checked against the memory left before the first image is decoded.
    virtual uint64_t SpeicherBytes(int w, int h, TIEPixelFormat tiefe) const = 0;
};

// What the frame itself holds at its peak for a series whose first file's header gives
// w x h pixels of format (its native one) and working depth tiefe: the two views, the
// read-aheads and the last image, the decodes in flight, the alignment's images.
uint64_t RahmenSpeicherBytes(int w, int h, TIEPixelFormat format, TIEPixelFormat tiefe);

// Runs the frame over files (full paths in processing order) in folder. A folder it cannot
// create refuses the run ("Error creating directory <folder> (<cause>)"); so does, when an
// alignment flag is on, a series folder without room for the run's peak: the rewritten inputs,
// then the results (LaufBedarf of ZurueckschreibBedarfSchaetzen and ErgebnisBytes against its
// free space; a bold red line, nothing is stacked or written). Returns true when the
// list was not empty, the run log could be created, no image was skipped (unreadable or of
// another size), every aligned image was written back, no exception was caught and the result
// was written when one was due. Before any image is decoded the run is refused when the memory
// left is less than RahmenSpeicherBytes and the stack's SpeicherBytes for the first file's
// header ("Not enough memory for this series: about <n> needed, <m> available", bold red;
// nothing is decoded, backed up or rewritten).
bool StackRahmenAusfuehren(const std::vector<std::string>& files, std::string folder,
                           const StackTexte& texte, StackArbeit& arbeit);
