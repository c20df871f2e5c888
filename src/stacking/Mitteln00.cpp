/*
 * Runs the shift-and-average series. It creates the project folders and the run log, checks the
 * memory estimate, and loads the first file as reference and preview. Each later file is loaded
 * and checked for size and format, then optionally aligned to the running mean. It is added into
 * three float channel sums, from which the 48-bit mean is rebuilt and shown. The view, host and
 * log state live in SerienStackLauf, and MangelAbfangen wraps the whole run. The two result TIFFs
 * are saved only when at least one file was added and no cancel came.
 */
#include "stacking/Mitteln00.h"

#include <filesystem>
#include <system_error>

#include "focus/Akkumulationsebenen.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Verschieben.h"
#include "imaging/io/BildDatei.h"
#include "stacking/LaufOrdner.h"
#include "stacking/SerienStackLauf.h"
#include "stacking/SpeicherPosten.h"

namespace fs = std::filesystem;
using Ansicht = BrivelHost::Ansicht;

namespace {

bool abbruch() { return flagb_abbruch.load(); }

// Logs the file layer's reason in bold red on failure; the caller only sees the bool.
bool Speichern(const fs::path& datei, const TIEBitmap& bild) {
    std::string fehler;
    SaveOptions opt;
    opt.eigeneDatei = true;
    if (SaveImageFile(datei, bild, fehler, opt)) return true;
    Protokollfettrot(fehler);
    return false;
}

// Shifts bild onto the running mean (referenz) and logs the shift of file f.
void AnReferenzAusrichten(TIEBitmap& bild, const TIEBitmap& referenz, const fs::path& f) {
    // A shift search that reports an error, or finds a zero shift, leaves the image as loaded, so
    // it is added unshifted.
    const TDifferenzi d = BitmapsGetShiftPyrMTB(bild, referenz, 20);
    if (!IstFehler(d) && (d.dx != 0 || d.dy != 0)) {
        Protokoll(f.filename().string() + " shifted by " + std::to_string(d.dx) + " x pixels and " +
                  std::to_string(d.dy) + " y pixels");
        BitmapVerschiebenAS(bild, d.dx, d.dy);
    } else {
        Protokoll(f.filename().string() + " not shifted");
    }
}

// The run's peak.
uint64_t SpeicherBedarf(const ImageFileInfo& kopf, int) {
    const int w = kopf.width, h = kopf.height;
    return SpeicherSumme({
        {"the sums of red, green and blue", Bilder(3, w, h, ie32f)},
        {"the mean in 48 bits", Bilder(1, w, h, ie48RGB)},
        {"the views, the reference, the mean shown and the shift's work",
         Bilder(6, w, h, ie24RGB)},
        {"the image being read and the next one's decode, as loaded",
         Bilder(2, w, h, kopf.pixelFormat)},
    });
}

bool Mitteln00Schritte(SerienStackLauf& lauf, const std::vector<std::string>& files,
                       const std::string& folder) {
    const fs::path serie = OrdnerOhneTrenner(folder);
    const fs::path projekt = serie / "brivel";
    const fs::path logOrdner = projekt / "averageproject";
    if (!LaufOrdnerAnlegen({projekt, logOrdner})) return false;
    // A failed run log only clears the result; the run still goes on.
    bool ergebnis = lauf.RunLogAnlegen(logOrdner);
    SerienStackLauf::Kopfzeilen(serie, "Averaging images");
    const int n = static_cast<int>(files.size());

    TIEBitmap referenz, ergebnisBild, r, g, b;
    const bool speicher = SerienStackLauf::SpeicherReicht(files, SpeicherBedarf);
    // Short-circuit order: without enough memory or without files nothing is loaded. The else
    // branch then logs "No first image" only when memory sufficed.
    bool erstesDa = speicher && n > 0 && SerienStackLauf::laden(files[0], lauf.links());
    int w = 0, h = 0;
    TIEPixelFormat format = ienull;
    if (erstesDa) {
        format = SerienArbeitsformat(lauf.links());
        w = lauf.links().Width();
        h = lauf.links().Height();
        // One zero-filled float plane is made and copied into g and b via Assign, so all three
        // sums share size and format.
        if (!r.Allocate(w, h, ie32f)) throw std::bad_alloc();
        r.Fill(0);
        g.Assign(r);
        b.Assign(r);
        referenz.Assign(lauf.links());
        lauf.erstesBeidseitsZeigen(files[0]);
    } else {
        if (speicher) Protokollfettrot("No first image to average: nothing written");
        ergebnis = false;
    }
    Einzugrauf();

    int addiert = 0;
    bool abgebrochen = false;
    // The loop runs only when the first image loaded. It starts at index 1 because file 0 is never
    // added into the sums.
    for (int i = 1; erstesDa && i < n; ++i) {
        const fs::path f = files[i];
        Protokoll_infolinks("Averaging image " + std::to_string(i + 1) + " (" + f.string() + ")");
        TIEBitmap bild;
        // A failed load clears the result and moves on to the next file.
        if (!SerienStackLauf::laden(f, bild, w, h)) {
            ergebnis = false;
            continue;
        }
        // Taken before the bitmap is moved into the left view and compared with the first file's
        // format further down.
        const TIEPixelFormat fi = SerienArbeitsformat(bild);
        lauf.links() = std::move(bild);
        lauf.zeigen(Ansicht::Links);
        lauf.host().setNameLinks(f.string());
        // pumpen lets the GUI process its messages, so the cancel flag checked next can change
        // meanwhile.
        lauf.pumpen();
        if ((abgebrochen = abbruch())) break;
        TIEBitmap& l = lauf.links();
        // The size is checked after showing, so a mismatched image still appears in the left view
        // before it is skipped.
        if (l.Width() != w || l.Height() != h) {
            Protokollfettrot(f.string() + ": Image sizes differs");
            ergebnis = false;
            continue;
        }
        if (fi != format) {
            Protokollfettrot(f.string() + ": Pixel format differs");
            ergebnis = false;
            continue;
        }
        if (gflag_StackShiftSI) AnReferenzAusrichten(l, referenz, f);
        lauf.zeigen(Ansicht::Links);
        lauf.pumpen();
        if ((abgebrochen = abbruch())) break;
        // After every addition the 48-bit mean is rebuilt from all three sums. It is what the
        // right view and the next alignment use.
        BFAddto32feinfach(l, r, g, b);
        ++addiert;
        BFGetBitmapfromrgb48(ergebnisBild, r, g, b);
        lauf.rechts().Assign(ergebnisBild);
        // referenz is replaced by the running mean, so each later file is aligned to the mean of
        // the files added so far, not to file 1. It is kept in ie24RGB while ergebnisBild stays
        // 48-bit.
        referenz.Assign(ergebnisBild);
        referenz.SetPixelFormat(ie24RGB);
        lauf.zeigen(Ansicht::Rechts);
        // Percent of files handled. With n = 10 and i = 5 the bar shows 50.
        lauf.host().setProgress(100 * i / n);
        lauf.pumpen();
        if ((abgebrochen = abbruch())) break;
    }

    if (erstesDa && !abgebrochen) {
        // With addiert == 0, ergebnisBild was never filled, so there is nothing to write.
        if (addiert == 0) {
            Protokollfettrot("No image was averaged: nothing written");
            ergebnis = false;
        } else {
            lauf.rechts().Assign(ergebnisBild);
            lauf.rechts().SetPixelFormat(ie24RGB);
            lauf.zeigen(Ansicht::Rechts);
            // The save stands left of &&, so both files are attempted even when the first save or
            // an earlier step failed.
            ergebnis = Speichern(projekt / "average24.tif", lauf.rechts()) && ergebnis;
            ergebnis = Speichern(projekt / "average48.tif", ergebnisBild) && ergebnis;
        }
    }

    Einzugrunter();
    referenz.Clear();
    ergebnisBild.Clear();
    // Reached on every path once the folders exist, including a cancel and an unloadable first
    // file. Its failure only clears the result.
    if (!lauf.Abschliessen("Averaging done", n, projekt)) ergebnis = false;
    return ergebnis;
}

}  // namespace

bool Mitteln00(const std::vector<std::string>& files, const std::string& folder, bool) {
    SerienStackLauf lauf;
    return SerienStackLauf::MangelAbfangen([&] { return Mitteln00Schritte(lauf, files, folder); });
}
