/*
 * Applies one flip, rotation or resize in place to every file of a list, through a SerienLauf that
 * handles loading, backups, writing and the error record. SerieBeginnen and SerieBeenden frame
 * both runs: the busy cursor, the header, the first file in the left view, and the closing
 * statistics. AlleGeometrie treats JPEG files losslessly: Vorbereiten computes their new bytes
 * ahead in small batches on worker threads, and JpegDrehen writes each one at its turn. Other
 * formats are decoded, turned with BitmapVierteldrehungS and written. AlleSkalieren resamples each
 * image to a given width or height, keeping the aspect ratio.
 */
#include "workbench/SerieGeometrie.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/BrivelGlobals.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/io/DateiAtomar.h"
#include "workbench/SerienRahmen.h"

namespace fs = std::filesystem;
using Ansicht = BrivelHost::Ansicht;

namespace {

bool abbruch() { return flagb_abbruch.load(); }

// Files whose lossless transform is computed ahead at once (each holds its coefficients twice
// while it runs, about 40 MB for a 3 MP frame).
constexpr int kGeometrieVorlauf = 6;

// Steps shared by both runs before the loop: header and the first file in the left view.
void SerieBeginnen(SerienLauf& lauf, const std::string& erste) {
    BrivelHost& host = lauf.host();
    // Turned off again in SerieBeenden.
    host.setBusyCursor(true);
    gflag_retusche = false;
    Protokoll("");
    Protokoll("");
    Protokoll_Liniefett();
    Protokoll("Memory status: " + getProcessMemString());
    host.setInfoLinksColor(kSerienFarbeLaeuft);
    host.repaintInfoLinks();
    lauf.pumpen();
    BildDateiStand stand;
    TIEBitmap bild;
    std::string grund;
    // Loaded directly rather than through lauf.laden, so a failure here only leaves the left view
    // unchanged; the loop loads the file again at its turn.
    if (BildDateiLaden(erste, bild, stand, grund)) {
        lauf.links() = std::move(bild);
        if (gflag_InitialEinpassen) lauf.fitten(Ansicht::Links);
    }
    lauf.zeigen(Ansicht::Links);
}

void SerieBeenden(SerienLauf& lauf, const std::string& titel, int anzahl) {
    const double s = lauf.sekunden();
    Protokoll_Linie();
    Protokoll(titel + " completed at " + TimeToStr(TDateTime::Now()));
    Protokoll("Number of processed images: " + std::to_string(anzahl));
    SerienAbgelehntZeile(lauf);
    Protokoll("Duration of operation: " + SerienZahlText(s / 60.0) + " minutes");
    // Guards the per-image duration against a division by zero when no file was reached.
    if (anzahl > 0) Protokoll(titel + TXT_DAUERPROBILDS + SerienZahlText(s / anzahl));
    Protokoll("Memory status: " + getProcessMemString());
    Protokoll_Linie();
    Protokoll("");
    Protokoll("");
    lauf.links().Clear();
    lauf.zeigen(Ansicht::Links);
    EndeProtokoll_infolinks(abbruch());
    lauf.host().setBusyCursor(false);
}

// Any code outside 1 to 4 means rotate 180, as in GeometrieText and GeometrieDrehung, so the three
// mappings agree on every code.
JpegDrehung JpegArt(int code) {
    switch (code) {
        case 1:
            return JpegDrehung::FlipHorizontal;
        case 2:
            return JpegDrehung::FlipVertical;
        case 3:
            return JpegDrehung::Rotate90;
        case 4:
            return JpegDrehung::Rotate270;
        default:
            return JpegDrehung::Rotate180;
    }
}

// A file's type and, for a JPEG, its transformed bytes (nothing written yet).
struct Vorbereitet {
    bool istJpeg = false;
    ImageFileInfo info;
    bool ok = false;
    std::vector<uint8_t> neu;
    int w = 0, h = 0;
    std::string fehler;
};

Vorbereitet Vorbereiten(const std::string& f, int code) {
    Vorbereitet v;
    std::string grund;
    // A file whose info cannot be read is treated as non-JPEG and takes the decode path.
    v.istJpeg = ReadImageInfo(f, v.info, grund) && v.info.fileType == "JPEG";
    // Runs on worker threads; each call only reads its own file and fills its own result.
    if (v.istJpeg) v.ok = JpegVerlustfreiBerechnen(f, JpegArt(code), v.neu, v.w, v.h, v.fehler);
    return v;
}

// The lossless way of a JPEG at its turn; false after a red line.
bool JpegDrehen(SerienLauf& lauf, const fs::path& f, const Vorbereitet& v, int code) {
    std::string grund;
    // The red line carries the text of the step that failed: either the computation's own error or
    // the error from replacing the file's bytes.
    if (!v.ok || !DateiBytesErsetzen(f, v.neu, grund)) {
        lauf.fehler(f, v.ok ? grund : v.fehler);
        return false;
    }
    // Quarter turns swap the sides: a 4000 x 3000 JPEG rotated right is expected as 3000 x 4000,
    // and a result of 2992 x 4000 is logged.
    const bool drehung = code == 3 || code == 4;
    if (v.w != (drehung ? v.info.height : v.info.width) ||
        v.h != (drehung ? v.info.width : v.info.height))
        Protokoll(f.filename().string() + ": edge blocks trimmed, new size " + std::to_string(v.w) +
                  " x " + std::to_string(v.h));
    return true;
}

}  // namespace

std::string GeometrieText(int code) {
    switch (code) {
        case 1:
            return "flip horizontal";
        case 2:
            return "flip vertical";
        case 3:
            return "rotate right";
        case 4:
            return "rotate left";
        default:
            return "rotate 180";
    }
}

TVierteldrehung GeometrieDrehung(int code) {
    switch (code) {
        case 1:
            return TVierteldrehung::Horizontal;
        case 2:
            return TVierteldrehung::Vertikal;
        case 3:
            return TVierteldrehung::Rechts90;
        case 4:
            return TVierteldrehung::Links90;
        default:
            return TVierteldrehung::Um180;
    }
}

bool AlleGeometrie(const std::vector<std::string>& files, const std::string& folder, int code) {
    const int n = static_cast<int>(files.size());
    if (n == 0) return false;
    SerienLauf lauf(folder);
    const std::string text = GeometrieText(code);
    SerieBeginnen(lauf, files[0]);

    // The lossless transforms only read their files: a few files ahead are computed at once
    // on the workers, and each is written at its turn.
    const int vorlauf = std::clamp(CoreCount(), 1, kGeometrieVorlauf);
    std::vector<Vorbereitet> voraus;
    int vorausAb = 0;
    int anzahl = 0;
    for (int i = 1; i <= n && !abbruch(); ++i) {
        anzahl = i;
        const fs::path f = files[i - 1];
        Protokoll_infolinks("Image " + std::to_string(i) + " of " + std::to_string(n) + " (" +
                            f.filename().string() + "): " + text);
        lauf.pumpen();
        // A new batch starts only when the current file lies past the last prepared one.
        if (i - 1 >= vorausAb + static_cast<int>(voraus.size())) {
            // A file listed twice is read again only after its first turn was written.
            vorausAb = i - 1;
            int m = 0;
            // The batch stops before the first file that is already listed earlier in it. Example:
            // A, B, A gives a batch of A and B, and the second A starts its own batch once the
            // first A has been written.
            while (m < vorlauf && vorausAb + m < n &&
                   std::find(files.begin() + vorausAb, files.begin() + vorausAb + m,
                             files[vorausAb + m]) == files.begin() + vorausAb + m)
                ++m;
            voraus.assign(static_cast<size_t>(m), Vorbereitet{});
            // Each index writes only its own slot, which was sized before the call.
            TParallel::For(1, 0, static_cast<int>(voraus.size()) - 1, [&](int j) {
                voraus[static_cast<size_t>(j)] = Vorbereiten(files[vorausAb + j], code);
            });
        }
        // Moved out of its slot; the slot is not read again.
        Vorbereitet v = std::move(voraus[static_cast<size_t>(i - 1 - vorausAb)]);
        // The backup comes before both paths. A JPEG whose backup fails has its bytes computed but
        // never replaced.
        const bool gesichert = lauf.sichern(f);
        if (v.istJpeg) {
            if (gesichert) JpegDrehen(lauf, f, v, code);
        } else {
            TIEBitmap bild;
            BildDateiStand stand;
            if (lauf.laden(f, bild, stand)) {
                lauf.links() = std::move(bild);
                lauf.zeigen(Ansicht::Links);
                lauf.host().setNameLinks(f.string());
                lauf.pumpen();
                if (abbruch()) break;
                // Non-JPEG files are turned and written only when they were backed up and
                // lauf.tragbar accepts their state; otherwise the file stays as it was.
                if (gesichert && lauf.tragbar(stand)) {
                    BitmapVierteldrehungS(lauf.links(), GeometrieDrehung(code));
                    lauf.zeigen(Ansicht::Links);
                    lauf.pumpen();
                    if (abbruch()) break;
                    lauf.schreiben(stand, lauf.links(), true);
                }
            }
        }
        // Percentage of files done before this one: file 1 of 4 shows 0, and file 4 shows 75.
        lauf.host().setProgress(100 * (i - 1) / n);
        lauf.pumpen();
    }
    SerieBeenden(lauf, text, anzahl);
    return !lauf.hatFehler();
}

bool AlleSkalieren(const std::vector<std::string>& files, const std::string& folder, int width,
                   int height) {
    // Exactly one of width and height must be positive; both or neither returns false before
    // anything is logged.
    if ((width > 0) == (height > 0)) return false;
    const int n = static_cast<int>(files.size());
    if (n == 0) return false;
    SerienLauf lauf(folder);
    SerieBeginnen(lauf, files[0]);

    int anzahl = 0;
    for (int i = 1; i <= n; ++i) {
        anzahl = i;
        const fs::path f = files[i - 1];
        Protokoll_infolinks("Image " + std::to_string(i) + " of " + std::to_string(n) + " (" +
                            f.filename().string() + "): Scale");
        lauf.pumpen();
        BildDateiStand stand;
        TIEBitmap bild;
        if (lauf.laden(f, bild, stand)) {
            lauf.links() = std::move(bild);
            lauf.zeigen(Ansicht::Links);
            lauf.pumpen();
            // Unlike in AlleGeometrie, tragbar is asked before the backup, so a file it rejects is
            // not backed up.
            if (lauf.tragbar(stand) && lauf.sichern(f)) {
                TIEBitmap& b = lauf.links();
                const double w = b.Width(), h = b.Height();
                int nw = width, nh = height;
                // The other side follows the aspect ratio, with at least 1 pixel: 4000 x 3000 with
                // width 1000 gives height round(750.0) = 750.
                if (width > 0)
                    nh = static_cast<int>(std::max(1.0, std::round(h * width / w)));
                else
                    nw = static_cast<int>(std::max(1.0, std::round(w * height / h)));
                b.Resample(nw, nh, TResampleFilter::Bilinear);
                lauf.zeigen(Ansicht::Links);
                lauf.pumpen();
                lauf.schreiben(stand, b);
            }
        }
        lauf.host().setProgress(100 * (i - 1) / n);
        lauf.pumpen();
        // Esc is checked only at the end of each pass, so the file under way is still written.
        if (abbruch()) break;
    }
    SerieBeenden(lauf, "Scaling", anzahl);
    return !lauf.hatFehler();
}
