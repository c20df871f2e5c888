/*
 * Runs each alignment through a SerienLauf, which owns the left and right views, the backups and
 * the error record. Every public method builds one, writes a header, loops over the files, and
 * ends through Schluss or its own closing lines. The SE methods first measure the total difference
 * between the first and last image (ScaleSETotal, ShiftSETotal) and turn it into a per-image
 * factor. They then either hand per-file shares to SerieTasksAusfuehren or walk the files in
 * SerialSE. The SI methods set a reference in the right view, and SerialSI measures each loaded
 * left image against it, copying the result to the right view as the next reference.
 */
#include "workbench/SerieAusrichten.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "focus/ScaleDiffTasks.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "foundation/SystemUtils.h"
#include "imaging/align/AusrichtenDifferenzi.h"
#include "imaging/align/AusrichtenMTB.h"
#include "imaging/align/AusrichtenRegional.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Verschieben.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "stacking/StackRahmen.h"
#include "workbench/SerieTasks.h"
#include "workbench/SerienRahmen.h"

namespace fs = std::filesystem;
using Ansicht = BrivelHost::Ansicht;

namespace {

// Read at each check point of the loops. Beginnen clears the flag, so only an Esc during the
// current run stops it.
bool abbruch() { return flagb_abbruch.load(); }
std::string zahl(int v) { return std::to_string(v); }
std::string name(const std::string& f) { return fs::path(f).filename().string(); }

// Header layouts for Beginnen: the plain title line; title then memory; memory first with the
// title also in the left info line; or the title in the info line followed by memory. The two
// info-line layouts pump messages right after.
enum class Kopf { Einfach, MitSpeicher, SpeicherZuerst, TaskMitSpeicher };

// The serial loops differ between scale and shift in where they look for Esc and when the
// right view takes the changed image.
enum class Verfahren { Scale, Shift };

// Frame steps 2 to 7: retouch off, cancel cleared, header, progress hook off, colour.
void Beginnen(SerienLauf& lauf, const std::string& titel, int n, Kopf kopf) {
    // Cleared before the first check, because a flag left set by an earlier run would otherwise
    // end this one at its first abbruch() call.
    gflag_retusche = false;
    flagb_abbruch = false;
    const std::string zeile = titel + " - time of start: " + TimeToStr(lauf.startZeit()) +
                              ";   Number of images: " + zahl(n);
    const std::string speicher = "Memory status: " + getProcessMemString();
    Protokoll(" ");
    Protokoll_Liniefett();
    switch (kopf) {
        case Kopf::Einfach:
            Protokoll(zeile);
            break;
        case Kopf::MitSpeicher:
            Protokoll(zeile);
            Protokoll(speicher);
            break;
        case Kopf::SpeicherZuerst:
            Protokoll(speicher);
            Protokoll_infolinks(zeile);
            lauf.pumpen();
            break;
        case Kopf::TaskMitSpeicher:
            Protokoll_infolinks(zeile);
            Protokoll(speicher);
            lauf.pumpen();
            break;
    }
    BildFilter_progressZeiger = TBildFilterProgress{};
    lauf.host().viewsGleichBreit();
    lauf.pumpen();
    lauf.host().setInfoLinksColor(kSerienFarbeLaeuft);
    lauf.host().repaintInfoLinks();
}

// Loads f into the working image ziel; a failure leaves ziel as it was.
bool LadenIn(SerienLauf& lauf, const std::string& f, TIEBitmap& ziel, BildDateiStand& stand) {
    TIEBitmap bild;
    if (!lauf.laden(f, bild, stand)) return false;
    ziel = std::move(bild);
    return true;
}

// First file into the left view, last into the right; false (red line) when either fails.
bool ErsteUndLetzte(SerienLauf& lauf, const std::vector<std::string>& files) {
    BildDateiStand s;
    // The && stops at the first failure, so a bad first file leaves the last one unloaded. The
    // views are fitted and shown in both cases. The shared stand s is discarded because neither
    // image is written here.
    const bool ok = LadenIn(lauf, files.front(), lauf.links(), s) &&
                    LadenIn(lauf, files.back(), lauf.rechts(), s);
    lauf.fitten(Ansicht::Links);
    lauf.zeigen(Ansicht::Links);
    lauf.zeigen(Ansicht::Rechts);
    lauf.pumpen();
    return ok;
}

// An estimate with an error code: red line with its text.
bool Fehlschlag(SerienLauf& lauf, const TDifferenzi& d, const std::string& wofuer) {
    // The error code travels in dx, and getBildFilterError turns it into the logged text. A valid
    // estimate returns false and logs nothing.
    if (!IstFehler(d)) return false;
    lauf.fehler(wofuer + ": " + getBildFilterError(d.dx));
    return true;
}

// The end of a run that stops before its loop: views cleared, the result.
bool Schluss(SerienLauf& lauf) {
    lauf.leeren();
    // The run's result is true only when lauf recorded no error.
    return !lauf.hatFehler();
}

// Serial SE loop shared by scale and shift. `anteil(p)` gives the share, `aendern` applies
// it to the left image. Scale copies a changed image to the right view before its line and
// its write (Esc there leaves it unsaved); shift looks for Esc right after each load and
// copies to the right view after the write. Returns the counter.
template <class Anteil, class Aendern>
int SerialSE(SerienLauf& lauf, const std::vector<std::string>& files, int erste,
             const char* nichtText, const char* text, Anteil anteil, Aendern aendern,
             Verfahren verfahren) {
    // Shift defers the copy to the right view until after the write; scale copies right after
    // changing the image.
    const bool rechtsNachher = verfahren == Verfahren::Shift;
    const int n = static_cast<int>(files.size());
    int zaehler = 0;
    for (int p = erste; p < n; ++p) {
        if (abbruch()) break;
        // Set before the load, so a file that fails to load still counts. An Esc at the top of the
        // next pass leaves the count at the file before it: with erste 0, an Esc seen at p = 4
        // returns 4.
        zaehler = p + 1;
        const std::string& f = files[p];
        BildDateiStand stand;
        // A failed load skips the file and its progress step, and the left view keeps the previous
        // image.
        if (!LadenIn(lauf, f, lauf.links(), stand)) continue;
        lauf.host().setNameLinks(f);
        lauf.zeigen(Ansicht::Links);
        lauf.pumpen();
        if (verfahren == Verfahren::Shift && abbruch()) break;
        // The backup comes before the change. When it fails, the image is still changed and shown
        // but never written.
        const bool gesichert = lauf.sichern(f);
        const SerienAnteil a = anteil(p);
        // A zero share on both axes writes nothing. With erste 1, the shift loop never sees the
        // first file, whose weight 0 would always give this case.
        if (a.dx == 0 && a.dy == 0) {
            Protokoll_infolinks(zahl(p) + " - " + name(f) + nichtText);
        } else {
            aendern(lauf.links(), a);
            if (!rechtsNachher) {
                lauf.rechts().Assign(lauf.links());
                lauf.zeigen(Ansicht::Links);
                lauf.zeigen(Ansicht::Rechts);
                lauf.pumpen();
                if (abbruch()) break;
            }
            Protokoll_infolinks(zahl(p) + " - " + name(f) + text + zahl(a.dx) + " x pixels and " +
                                zahl(a.dy) + " y pixels");
            if (gesichert) lauf.schreiben(stand, lauf.links());
        }
        // In the shift loop the right view takes the left image on every pass, changed or not.
        if (rechtsNachher) {
            lauf.zeigen(Ansicht::Links);
            lauf.pumpen();
            if (abbruch()) break;
            lauf.rechts().Assign(lauf.links());
            lauf.zeigen(Ansicht::Rechts);
        }
        // Integer percentage of files started: with n = 10, the last pass shows 90, never 100.
        lauf.host().setProgress(100 * p / n);
        lauf.pumpen();
        if (abbruch()) break;
    }
    return zaehler;
}

// SI loop shared by scale and shift: each image against the aligned predecessor in the
// right view. `schaetzen` returns the estimate, `aendern` applies it. Scale also looks for
// Esc right after a load and between a write and its line; shift logs every written file.
template <class Schaetzen, class Aendern>
int SerialSI(SerienLauf& lauf, const std::vector<std::string>& reihe, int schwelle,
             const char* nichtText, const char* text, Schaetzen schaetzen, Aendern aendern,
             Verfahren verfahren) {
    const bool scale = verfahren == Verfahren::Scale;
    const int n = static_cast<int>(reihe.size());
    // A series of one file has only the reference, which counts as processed although the loop
    // never runs.
    int zaehler = n == 1 ? 1 : 0;
    for (int p = 1; p < n; ++p) {
        if (abbruch()) break;
        zaehler = p + 1;
        const std::string& f = reihe[p];
        BildDateiStand stand;
        if (!LadenIn(lauf, f, lauf.links(), stand)) continue;  // the reference stays
        lauf.host().setNameLinks(f);
        lauf.zeigen(Ansicht::Links);
        lauf.pumpen();
        if (scale && abbruch()) break;
        const bool gesichert = lauf.sichern(f);
        TDifferenzi d = schaetzen(lauf.links(), lauf.rechts());
        std::string zeile;
        // When this is true, Fehlschlag has already logged the red line, and the file stays
        // unchanged and unwritten.
        const bool fehlgeschlagen = Fehlschlag(lauf, d, name(f));
        if (fehlgeschlagen) {
            zeile = zahl(p) + " - " + name(f) + " not changed";
        } else {
            // Smaller components are dropped. AlleScaleSI passes n / 20, so with 50 files |dx| = 1
            // becomes 0; AlleShiftSI passes 0, which drops nothing.
            if (std::abs(d.dx) < schwelle) d.dx = 0;
            if (std::abs(d.dy) < schwelle) d.dy = 0;
            if (d.dx == 0 && d.dy == 0) {
                zeile = zahl(p) + " - " + name(f) + nichtText;
            } else {
                aendern(lauf.links(), d.dx, d.dy);
                zeile = zahl(p) + " - " + name(f) + text + zahl(d.dx) + " x pixels and " +
                        zahl(d.dy) + " y pixels";
                if (gesichert) lauf.schreiben(stand, lauf.links());
            }
        }
        // Scale checks Esc after the write and before the log line, so a file can be written
        // without a line.
        if (scale) {
            lauf.pumpen();
            if (abbruch()) break;
        }
        Protokoll(zeile);
        infolinks(zeile);
        lauf.zeigen(Ansicht::Links);
        lauf.pumpen();
        if (abbruch()) break;
        if (!fehlgeschlagen) lauf.rechts().Assign(lauf.links());  // else the reference stays
        lauf.zeigen(Ansicht::Rechts);
        lauf.host().setProgress(100 * p / n);
        lauf.pumpen();
        if (abbruch()) break;
    }
    return zaehler;
}

// SE total of the scale methods; false when the run ends here.
bool ScaleSETotal(SerienLauf& lauf, const std::vector<std::string>& files, bool task,
                  SerienSkalierung& s) {
    const int n = static_cast<int>(files.size());
    if (!ErsteUndLetzte(lauf, files)) return false;
    // Measured with the last image (right view) against the first (left view).
    const TDifferenzi total = BitmapsGetScaleDiffi4Pyr(lauf.rechts(), lauf.links());
    if (Fehlschlag(lauf, total, "Total scaling difference")) return false;
    // Gives the logged totals, the per-image factors fx and fy, and whether the weights run
    // backwards.
    s = SerienSkalierungBerechnen(total.dx, total.dy, n);
    const std::string zeile =
        "Total scaling difference between first and last image of the series: " + zahl(s.dx) +
        "x / " + zahl(s.dy) + "y";
    // Task runs also put the line into the left info line.
    if (task)
        Protokoll_infolinks(zeile);
    else
        Protokoll(zeile);
    if (s.umgekehrt) lauf.pumpen();
    Protokoll(" ");
    return true;
}

// SE total of the shift methods.
bool ShiftSETotal(SerienLauf& lauf, const std::vector<std::string>& files, bool task, float& fx,
                  float& fy) {
    const int n = static_cast<int>(files.size());
    if (!ErsteUndLetzte(lauf, files)) return false;
    TIEBitmap a, b;
    BitmapMTBBinaer(lauf.rechts(), a);
    BitmapMTBBinaer(lauf.links(), b);
    // Both images are reduced to MTB binary bitmaps before the pyramid shift search.
    TDifferenzi total = BitmapsGetMTBShiftPyr(a, b, 90);
    if (Fehlschlag(lauf, total, "Total shift")) return false;
    // Totals under n / 10 pixels count as none: with 25 files, a total of 1 or -1 becomes 0. Below
    // 10 files nothing is dropped.
    if (std::abs(total.dx) < n / 10) total.dx = 0;
    if (std::abs(total.dy) < n / 10) total.dy = 0;
    fx = fy = 0;
    if (total.dx != 0 || total.dy != 0) {
        // Both branches give total / n: the task branch divides in single precision, the serial
        // one in double. Example: total.dx 45 with n 30 gives fx 1.5.
        if (task) {
            fx = static_cast<float>(total.dx) / static_cast<float>(n);
            fy = static_cast<float>(total.dy) / static_cast<float>(n);
        } else {
            fx = static_cast<float>(static_cast<double>(total.dx) / n);
            fy = static_cast<float>(static_cast<double>(total.dy) / n);
        }
    }
    const std::string zeile =
        "Total shift between first and last image of the series: " + zahl(total.dx) + "x / " +
        zahl(total.dy) + "y";
    if (task)
        Protokoll_infolinks(zeile);
    else
        Protokoll(zeile);
    // The first file is backed up here because the serial loop starts at the second file, and the
    // first file's share is always 0.
    lauf.sichern(files.front());
    lauf.pumpen();
    // The first image replaces the last image that was loaded into the right view for the
    // measurement.
    lauf.rechts().Assign(lauf.links());
    Protokoll(" ");
    return true;
}

bool ScaleSE(const std::vector<std::string>& files, const std::string& folder, bool task) {
    const int n = static_cast<int>(files.size());
    // An empty list returns false before any SerienLauf or log line exists.
    if (n == 0) return false;
    SerienLauf lauf(folder);
    const std::string titel = task ? "Scale SE" : "Align images";
    Beginnen(lauf, titel, n, task ? Kopf::SpeicherZuerst : Kopf::Einfach);
    SerienSkalierung s;
    // A failed load or estimate ends the run with no file changed, and Schluss then reports the
    // recorded error.
    if (!ScaleSETotal(lauf, files, task, s)) return Schluss(lauf);
    // Each Einzugrauf is matched by one Einzugrunter on every path; the task path raises it only
    // after the early return.
    if (!task) Einzugrauf();
    const float fx = s.fx, fy = s.fy;
    if (fx == 0 && fy == 0) {
        Protokoll("No scaling necessary");
        if (!task) Einzugrunter();
        return Schluss(lauf);
    }
    // When reversed, the weights run from n for the first file down to 1 for the last; otherwise
    // they run from 0 up to n - 1. Example: n = 10, reversed, p = 3 gets weight 7.
    auto anteil = [&](int p) { return SerienAnteilBerechnen(fx, fy, s.umgekehrt ? n - p : p); };
    if (task) {
        Einzugrauf();
        // The factory builds one stretch task per file, and the second lambda hands each index its
        // share as a (dx, dy) pair.
        SerieTasksAusfuehren(
            lauf, files, [] { return std::make_unique<TTaskStretchContent>(); },
            [&](int p) {
                const SerienAnteil a = anteil(p);
                return std::make_pair(a.dx, a.dy);
            });
        Einzugrunter();
        lauf.host().setProgress(0);
        SerienEndzeilen(lauf, titel, n, false, 0, true);
    } else {
        // The serial scale loop starts at 0 because a reversed run gives the first file weight n.
        const int zaehler = SerialSE(
            lauf, files, 0, " not scaled", " scaled by ", anteil,
            [](TIEBitmap& b, SerienAnteil a) { SerienStrecken(b, a.dx, a.dy); }, Verfahren::Scale);
        Einzugrunter();
        lauf.host().setProgress(0);
        SerienEndzeilen(lauf, titel, zaehler, true, zaehler, false);
    }
    return Schluss(lauf);
}

bool ShiftSE(const std::vector<std::string>& files, const std::string& folder, bool task) {
    const int n = static_cast<int>(files.size());
    if (n == 0) return false;
    SerienLauf lauf(folder);
    const std::string titel = "Shift SE";
    Beginnen(lauf, titel, n, task ? Kopf::TaskMitSpeicher : Kopf::MitSpeicher);
    float fx = 0, fy = 0;
    if (!ShiftSETotal(lauf, files, task, fx, fy)) return Schluss(lauf);
    if (!task) Einzugrauf();
    if (fx == 0 && fy == 0) {
        Protokoll("No alignment necessary");
        if (!task) Einzugrunter();
        return Schluss(lauf);
    }
    // Shift weights are never reversed: file p gets p times the factor.
    auto anteil = [&](int p) { return SerienAnteilBerechnen(fx, fy, p); };
    if (task) {
        Einzugrauf();
        SerieTasksAusfuehren(
            lauf, files, [] { return std::make_unique<TTaskShift>(); },
            [&](int p) {
                const SerienAnteil a = anteil(p);
                return std::make_pair(a.dx, a.dy);
            });
        Einzugrunter();
        lauf.host().setProgress(0);
        SerienEndzeilen(lauf, titel, n, false, n, true);
    } else {
        // Starts at 1 because the first file's share is 0 and ShiftSETotal has already backed it
        // up.
        const int zaehler = SerialSE(
            lauf, files, 1, " not shifted", " shifted by ", anteil,
            [](TIEBitmap& b, SerienAnteil a) { BitmapVerschiebenAS(b, a.dx, a.dy); },
            Verfahren::Shift);
        Einzugrunter();
        SerienEndzeilen(lauf, titel, zaehler, true, zaehler, true);
    }
    return Schluss(lauf);
}

}  // namespace

// Each product is rounded in single precision: fx 1.5 with k 3 gives 4.5, which becomes 5, and fx
// -1.5 gives -5.
SerienAnteil SerienAnteilBerechnen(float fx, float fy, int k) {
    const float kf = static_cast<float>(k);
    return {static_cast<int>(std::roundf(fx * kf)), static_cast<int>(std::roundf(kf * fy))};
}

bool AlleScaleSE(const std::vector<std::string>& files, const std::string& folder) {
    return ScaleSE(files, folder, false);
}

bool AlleScaleSETask(const std::vector<std::string>& files, const std::string& folder) {
    if (files.empty()) return false;
    // Below kSerieTaskAb files the run stays serial: 29 files go through SerialSE, 30 run as
    // tasks.
    return ScaleSE(files, folder, files.size() >= static_cast<size_t>(kSerieTaskAb));
}

bool AlleShiftSE(const std::vector<std::string>& files, const std::string& folder) {
    return ShiftSE(files, folder, false);
}

bool AlleShiftSETask(const std::vector<std::string>& files, const std::string& folder) {
    if (files.empty()) return false;
    return ShiftSE(files, folder, files.size() >= static_cast<size_t>(kSerieTaskAb));
}

bool AlleScaleSI(const std::vector<std::string>& files, const std::string& folder) {
    const int n = static_cast<int>(files.size());
    if (n == 0) return false;
    SerienLauf lauf(folder);
    const std::string titel = "Scale SI";
    Beginnen(lauf, titel, n, Kopf::MitSpeicher);
    if (!ErsteUndLetzte(lauf, files)) return Schluss(lauf);
    std::vector<std::string> reihe = files;
    // The last image (right view) is measured against the first (left view). A negative component
    // on either axis reverses the processing order, so the series is aligned from the other end.
    const TDifferenzi e = BWGetScaleDiffi4PyrTa(lauf.rechts(), lauf.links());
    // A failed estimate logs its red line, but the run goes on in list order and still returns
    // false.
    if (Fehlschlag(lauf, e, "Scale of the series")) {
        // the list order is kept
    } else if (e.dx < 0 || e.dy < 0) {
        reihe.assign(files.rbegin(), files.rend());
        lauf.pumpen();
    }
    BildDateiStand stand;
    // The reference is the first entry of reihe. Without a reversal it sits only in the left view,
    // so it is loaded into the right one. It is backed up below but never changed.
    if (!LadenIn(lauf, reihe.front(), lauf.rechts(), stand)) return Schluss(lauf);
    lauf.fitten(Ansicht::Links);
    lauf.fitten(Ansicht::Rechts);
    lauf.zeigen(Ansicht::Rechts);
    lauf.pumpen();
    lauf.sichern(reihe.front());
    Protokoll(" ");
    Einzugrauf();
    // The threshold is n / 20, so series under 20 files keep every estimated pixel.
    const int zaehler = SerialSI(
        lauf, reihe, n / 20, " not scaled", " scaled by ",
        [](const TIEBitmap& a, const TIEBitmap& b) { return BWGetScaleDiffi4PyrTa(a, b); },
        [](TIEBitmap& b, int dx, int dy) { SerienStrecken(b, dx, dy); }, Verfahren::Scale);
    Einzugrunter();
    SerienEndzeilen(lauf, titel, zaehler, true, zaehler, true);
    return Schluss(lauf);
}

bool AlleShiftSI(const std::vector<std::string>& files, const std::string& folder) {
    const int n = static_cast<int>(files.size());
    if (n == 0) return false;
    SerienLauf lauf(folder);
    const std::string titel = "Shift SI";
    Beginnen(lauf, titel, n, Kopf::MitSpeicher);
    BildDateiStand stand;
    // The first file is the fixed reference: it is loaded into the left view, copied to the right
    // view, and never changed.
    if (!LadenIn(lauf, files.front(), lauf.links(), stand)) return Schluss(lauf);
    lauf.zeigen(Ansicht::Links);
    lauf.rechts().Assign(lauf.links());
    lauf.zeigen(Ansicht::Rechts);
    Protokoll(" ");
    Einzugrauf();
    const int zaehler = SerialSI(
        lauf, files, 0, " not shifted", " shifted by ",
        [](const TIEBitmap& a, const TIEBitmap& b) {
            TIEBitmap ma, mb;
            BitmapMTBBinaer(a, ma);
            BitmapMTBBinaer(b, mb);
            // Both images are binarised with MTB before the pyramid shift search on each pass.
            return BitmapsGetMTBShiftPyr(ma, mb, 30);
        },
        [](TIEBitmap& b, int dx, int dy) { BitmapVerschiebenAS(b, dx, dy); }, Verfahren::Shift);
    Einzugrunter();
    SerienEndzeilen(lauf, titel, zaehler, true, zaehler, true);
    return Schluss(lauf);
}

bool AlleVergroessern(const std::vector<std::string>& files, const std::string& folder) {
    const std::string titel = "Correct magnification differences";
    gflag_retusche = false;
    flagb_abbruch = false;
    const int n = static_cast<int>(files.size());
    if (n == 0) return false;
    SerienLauf lauf(folder);
    Protokoll_Liniefett();
    BildFilter_progressZeiger = TBildFilterProgress{};
    lauf.host().viewsGleichBreit();
    lauf.pumpen();
    lauf.host().setInfoLinksColor(kSerienFarbeLaeuft);
    BildDateiStand stand;
    // A failed first load leaves the right view without the reference, but the loop still runs,
    // and each later image becomes the next reference.
    if (LadenIn(lauf, files.front(), lauf.rechts(), stand)) lauf.fitten(Ansicht::Rechts);
    lauf.zeigen(Ansicht::Rechts);
    Protokoll_infolinks(titel + " prepare, first image has been loaded");
    lauf.pumpen();
    lauf.sichern(files.front());
    // The first file counts as processed, so zaehler is at least 1 and the per-image duration
    // always divides by a positive count.
    int zaehler = 1;
    for (int p = 1; p < n; ++p) {
        if (abbruch()) break;
        const int k = p + 1;
        zaehler = k;
        const std::string& f = files[p];
        if (!LadenIn(lauf, f, lauf.links(), stand)) continue;
        lauf.zeigen(Ansicht::Links);
        lauf.pumpen();
        const bool gesichert = lauf.sichern(f);
        // The left image is compared with the aligned predecessor in the right view.
        const TShiftWErgebnis r = BitmapsGetShiftW(lauf.links(), lauf.rechts(), true);
        if (!r.failed) {
            // A value of -9999 marks a side that was not determined.
            if (r.magConfidence > 0.4 && r.magX != -9999 && r.magY != -9999) {
                Protokoll_infolinks("Image " + zahl(k) + " of " + zahl(n) + " (" + name(f) +
                                    "): Correct edge length (x/y) by " + zahl(r.magX) + " / " +
                                    zahl(r.magY));
                SerienStrecken(lauf.links(), r.magX, r.magY);
                lauf.zeigen(Ansicht::Links);
                if (gesichert) lauf.schreiben(stand, lauf.links());
            } else {
                Protokoll_infolinks("Image " + zahl(k) + " of " + zahl(n) +
                                    "; no scaling necessary for " + name(f));
            }
        } else if (r.code == -200001 || r.code == -200002) {
            lauf.fehler(f,
                        name(f) + ": " +
                            (r.code == -200001 ? "Pixel format differs" : "Image sizes differs"));
        }
        // The right view takes the left image even after a failure, so the next file is compared
        // with this one. A failed load skips this step and keeps the older reference.
        lauf.rechts().Assign(lauf.links());
        lauf.zeigen(Ansicht::Rechts);
        lauf.host().setProgress(100 * p / n);
        lauf.pumpen();
        if (abbruch()) break;
    }
    // The duration is taken before the closing lines are written.
    const double s = lauf.sekunden();
    Protokoll_Linie();
    Protokoll(titel + " completed at " + TimeToStr(TDateTime::Now()));
    Protokoll("Number of processed images: " + zahl(zaehler));
    SerienAbgelehntZeile(lauf);
    Protokoll("Duration of the operation: " + SerienZahlText(s / 60.0) + " minutes");
    if (zaehler != 0)
        Protokoll("Duration of " + titel + " per image in seconds: " + SerienZahlText(s / zaehler));
    lauf.leeren();
    EndeProtokoll_infolinks(abbruch());
    return !lauf.hatFehler();
}
