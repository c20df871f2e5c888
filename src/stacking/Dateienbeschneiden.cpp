#include "stacking/Dateienbeschneiden.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildMetadaten.h"
#include "stacking/DateiSicherung.h"
#include "stacking/LaufOrdner.h"
#include "stacking/SerienStackLauf.h"
#include "stacking/SpeicherPosten.h"

namespace fs = std::filesystem;
using Ansicht = BrivelHost::Ansicht;

namespace {

// flagb_abbruch is an atomic flag read with load(), so a cancel set while messages are pumped is
// seen at the next test.
bool abbruch() { return flagb_abbruch.load(); }

// The image cut to columns x1..x2 and rows y1..y2 (already clamped); an empty rectangle
// keeps the image.
void Zuschneiden(TIEBitmap& bild, int x1, int y1, int x2, int y2) {
    // The edges are inclusive: x1 = 10, x2 = 109 gives w = 100. If clamping pulled x2 below x1, w
    // <= 0 and the image is kept.
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w <= 0 || h <= 0) return;
    // A rectangle covering the whole image skips the copy.
    if (x1 == 0 && y1 == 0 && w == bild.Width() && h == bild.Height()) return;
    TIEBitmap neu;
    // If allocation fails, this throws before bild is touched, so the image shown stays uncropped.
    if (!neu.Allocate(w, h, bild.PixelFormat())) throw std::bad_alloc();
    bild.CopyRectTo(neu, x1, y1, 0, 0, w, h);
    bild = std::move(neu);
}

// The run's peak.
uint64_t SpeicherBedarf(const ImageFileInfo& kopf, int) {
    // The estimate covers three image copies plus the encoded file: one more image for JPEG, two
    // otherwise. The second parameter is ignored.
    const int w = kopf.width, h = kopf.height;
    return SpeicherSumme({
        {"the image in both views and its crop", Bilder(3, w, h, kopf.pixelFormat)},
        {"the rewrite's file encoded in memory, with its metadata's copy (a JPEG's is far "
         "smaller than its image)",
         Bilder(kopf.fileType == "JPEG" ? 1 : 2, w, h, kopf.pixelFormat)},
    });
}

bool BeschneidenSchritte(SerienStackLauf& lauf, const std::vector<std::string>& files,
                         const std::string& folder, int x1, int y1, int x2, int y2) {
    const fs::path serie = OrdnerOhneTrenner(folder);
    const fs::path sicherung = serie / "backup";
    const fs::path projekt = serie / "brivel";
    // The project folder must exist before the run log can be created in it.
    if (!LaufOrdnerAnlegen({projekt})) return false;

    // The result starts as whether the run log could be created, so a missing log alone already
    // makes the run return false.
    bool ergebnis = lauf.RunLogAnlegen(projekt);
    SerienStackLauf::Kopfzeilen(serie, "Cropping images");
    const int n = static_cast<int>(files.size());
    // The backup folder only once the run is let in.
    if (!SerienStackLauf::SpeicherReicht(files, SpeicherBedarf) ||
        (gflag_AutomaticBackup && !LaufOrdnerAnlegen({sicherung}))) {
        lauf.Abschliessen("Cropping done", n, projekt);
        return false;
    }

    // The first file is loaded here only to show it in both views; the loop loads it again to crop
    // it.
    if (SerienStackLauf::laden(files[0], lauf.links())) {
        lauf.erstesBeidseitsZeigen(files[0]);
    }
    Protokoll_infolinks("Cropping parameters x1: " + std::to_string(x1) +
                        ", y1: " + std::to_string(y1) + ", x2: " + std::to_string(x2) +
                        ", y2: " + std::to_string(y2));
    Einzugrauf();
    // Negative x1 or y1 count as 0 for every file. x2 and y2 are clamped per image at the crop,
    // because sizes can differ. Example: x1 = -5, x2 = 50 on a 40-pixel-wide image gives columns
    // 0..39.
    const int links = std::max(x1, 0), oben = std::max(y1, 0);

    for (int i = 0; i < n; ++i) {
        const fs::path f = files[i];
        Protokoll_infolinks("Cropping image " + std::to_string(i + 1) + " (" + f.string() + ")");
        TIEBitmap bild;
        if (!SerienStackLauf::laden(f, bild)) {
            ergebnis = false;
            continue;
        }
        // The right view holds the image being cropped and the left view keeps the uncut copy.
        lauf.rechts() = std::move(bild);
        lauf.zeigen(Ansicht::Rechts);
        lauf.links().Assign(lauf.rechts());
        lauf.zeigen(Ansicht::Links);
        lauf.pumpen();
        // Cancelling here stops before any backup or write, so this file stays unchanged.
        if (abbruch()) break;

        TIEBitmap& r = lauf.rechts();
        const int w = r.Width(), h = r.Height();
        // An image smaller than the offset is skipped without a backup and without marking the run
        // as failed.
        if (links >= w || oben >= h) continue;
        if (gflag_AutomaticBackup) {
            std::string grund;
            // Only Fehlgeschlagen stops the crop. Vorhanden means an earlier backup already exists
            // and is kept.
            if (DateiSichern(f, sicherung, grund) == SicherungErgebnis::Fehlgeschlagen) {
                Protokollfettrot(f.string() + ": backup failed, file not cropped: " + grund);
                ergebnis = false;
                continue;
            }
        }
        Zuschneiden(r, links, oben, std::min(x2, w - 1), std::min(y2, h - 1));
        lauf.zeigen(Ansicht::Rechts);
        lauf.host().setProgress(100 * i / n);
        lauf.pumpen();
        // Cancelling here leaves the cropped image only in the view; the file is not rewritten.
        if (abbruch()) break;
        SaveOptions optionen;
        optionen.tiffCompression = TiffCompression::Zip;
        std::string fehler;
        // The file is both the target and the metadata source, so its metadata goes into the
        // cropped file.
        if (!SaveImageFileKeepMetadata(f, r, f, fehler, optionen)) {
            Protokollfettrot(fehler);
            ergebnis = false;
        }
    }

    Einzugrunter();
    // A failure to finish the run log also makes the result false.
    if (!lauf.Abschliessen("Cropping done", n, projekt)) ergebnis = false;
    return ergebnis;
}

}  // namespace

bool Dateienbeschneiden(const std::vector<std::string>& files, const std::string& folder, int x1,
                        int y1, int x2, int y2) {
    // An empty list returns before any folder, log or view is touched.
    if (files.empty()) return true;
    SerienStackLauf lauf;
    return SerienStackLauf::MangelAbfangen(
        [&] { return BeschneidenSchritte(lauf, files, folder, x1, y1, x2, y2); });
}
