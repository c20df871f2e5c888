#pragma once
// Model of one image view of the workbench: the bitmap, its file IO parameters, the zoom and
// scroll state, an undo history and a rectangular selection. A Qt widget draws it; the
// pipelines change the bitmap through the host and ask for a repaint.
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/MetadatenListe.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// File IO parameters of a view.
struct BildAnsichtIOParams {
    bool NativePixelFormat = true;  // loads keep the file's pixel format
    bool TIFF_ZIP = true;           // TIFF files are saved with ZIP compression
    std::string FileName;           // file last loaded into or saved from the view
    // Metadata of the file the image came from (with the user's edits); a save writes the
    // EXIF and IPTC entries where the format holds them.
    MetadatenListe Metadaten;
    // Clears the file information (metadata) but keeps the load and save settings.
    void ResetInfo() {
        FileName.clear();
        Metadaten.clear();
    }
};

// Selection rectangle in bitmap pixels (x2, y2 exclusive); empty when not set.
struct BildAnsichtAuswahl {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool IsEmpty() const { return x2 <= x1 || y2 <= y1; }
};

class BildAnsicht {
public:
    static constexpr double ZoomMin = 1.0;
    static constexpr double ZoomMax = 3200.0;

    BildAnsicht() = default;
    BildAnsicht(const BildAnsicht&) = delete;
    BildAnsicht& operator=(const BildAnsicht&) = delete;

    // The image. After changing it call Update(), so that the drawing is rebuilt.
    TIEBitmap& IEBitmap() { return bitmap_; }
    const TIEBitmap& IEBitmap() const { return bitmap_; }
    void Update();
    // Grows with every change of the image; a painter caches per version.
    uint64_t Version() const { return version_; }
    bool HasImage() const { return !bitmap_.IsEmpty(); }
    // Every byte of the pixel data equals the first one (an empty image counts as blank).
    bool IsBlank() const;

    BildAnsichtIOParams& IOParams() { return io_; }
    const BildAnsichtIOParams& IOParams() const { return io_; }

    // Client area of the view in screen pixels.
    void SetClientSize(int width, int height);
    int ClientWidth() const { return clientW_; }
    int ClientHeight() const { return clientH_; }

    // Zoom in percent (100 = one image pixel per screen pixel), clamped to ZoomMin..ZoomMax.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    // Sets the zoom keeping the image point under the screen point (x, y) in place.
    void ZoomAt(double zoom, int x, int y);
    // Fits the whole image into the client area, enlarging a small image as well.
    void Fit();
    // Zoom at which the whole image just fits (100 when there is no image or client area).
    double FitZoom() const;

    // Scroll position: the screen offset of the zoomed image shown at the client's top left.
    int ViewX() const { return viewX_; }
    int ViewY() const { return viewY_; }
    void SetViewXY(int x, int y);
    int MaxViewX() const;
    int MaxViewY() const;

    // Size of the zoomed image in screen pixels.
    int ExtentX() const;
    int ExtentY() const;
    // Screen position of the image's left and top edge (centred when smaller than the client).
    int OffsetX() const;
    int OffsetY() const;
    // Screen to bitmap coordinates (may lie outside the bitmap) and back.
    int XScr2Bmp(int x) const;
    int YScr2Bmp(int y) const;
    double XBmp2Scr(double x) const;
    double YBmp2Scr(double y) const;

    // Undo history: the caller saves a step before changing the image.
    void SetUndoLimit(int limit);
    int UndoLimit() const { return undoLimit_; }
    void SaveUndo();
    bool CanUndo() const { return !undo_.empty(); }
    int UndoCount() const { return static_cast<int>(undo_.size()); }
    // Restores the last saved step and removes it; false when there is none.
    bool Undo();
    // Drops the last saved step without restoring it.
    void ClearUndoLast();
    void ClearUndo();

    BildAnsichtAuswahl& Auswahl() { return auswahl_; }
    const BildAnsichtAuswahl& Auswahl() const { return auswahl_; }
    void Deselect() { auswahl_ = {}; }
    // Replaces the selection by (x1, y1)..(x2, y2), x2 and y2 exclusive, cut at the image's
    // borders. A selection never becomes empty: it keeps at least one column and one row
    // inside the image (a bitmap without pixels gets no selection).
    void Select(int x1, int y1, int x2, int y2);

private:
    void clampView();

    TIEBitmap bitmap_;
    uint64_t version_ = 1;
    BildAnsichtIOParams io_;
    int clientW_ = 0, clientH_ = 0;
    double zoom_ = 100.0;
    int viewX_ = 0, viewY_ = 0;
    int undoLimit_ = 20;
    std::deque<TIEBitmap> undo_;
    BildAnsichtAuswahl auswahl_;
};

// What the pointer readout under a view shows for the bitmap pixel (x, y).
struct PixelAnzeige {
    bool innen = false;       // inside the readout bounds; otherwise all labels are emptied
    bool farbe = false;       // the red, green and blue labels get r, g, b (possibly empty)
    bool helligkeit = false;  // the brightness label gets h
    bool hfWert = false;      // the float label gets hf
    std::string x, y, r, g, b, h, hf;
};

// Which window's readout rules apply to grey and float pixels.
enum class PixelAnzeigeArt {
    Hauptansicht,  // workbench views: grey pixels show only their coordinates
    Betrachter,    // viewer and four-image view: grey and float samples in h
    Analyse,       // image analyzer: the same, and r, g, b are emptied for grey pixels
    BetrachterS,   // small viewer: grey samples in h, float samples in hf
};

// Readout of the pixel (x, y): inside only for 1 <= x < width and 1 <= y < height (the first
// row and column count as outside). 24-bit and 48-bit RGB give R, G, B and the brightness
// (11 R + 59 G + 30 B) / 100; float grey gives its value in the shortest exact text; grey
// and float by the rules of art; other formats only the coordinates.
PixelAnzeige getPixelAnzeige(const TIEBitmap& bitmap, int x, int y,
                             PixelAnzeigeArt art = PixelAnzeigeArt::Hauptansicht);

// State of the workbench's two views.
extern std::string DateiNameLinks;   // file last loaded into or saved from the left view
extern std::string DateiNameRechts;  // the same for the right view
extern bool gflag_NoViewChange;      // one view is being set to the other's zoom and position
extern bool LinksVeraendert;         // the left image changed since it was loaded or saved
extern bool gb_RechtsVeraendert;     // the same for the right image
extern bool gflag_dontDisturb;       // a pairwise alignment runs; view handlers stand still
