/*
 * Holds the shared frame of a series run. SerienLauf picks the installed host or its own NullHost,
 * derives and creates the backup folder, and offers the per-file steps sichern, laden and
 * schreibbar/schreiben. On failure each of these logs a red line, sets the error flag and records
 * the file as refused. The working images come from the host's views when they exist, else from
 * bitmaps owned by the run. SerienStrecken carries single-axis stretches by resampling and
 * cropping, and the end-line functions read the run's timer and refused count.
 */
#include "workbench/SerienRahmen.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "foundation/BrivelGlobals.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemUtils.h"
#include "imaging/align/Strecken.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/DateiSicherung.h"
#include "stacking/LaufOrdner.h"

namespace fs = std::filesystem;

namespace {

// Lowercases byte by byte, so only single-byte letters change. The unsigned char cast keeps
// tolower defined for bytes above 127.
std::string klein(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool gleicherOrdner(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent fails when either path is missing, and then the comparison of the weakly
    // canonical forms decides. So a backup folder not yet created can still match.
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

fs::path SerienSicherungsOrdner(const std::string& folder) {
    std::string f = folder;
    // A lone "/" keeps its separator, so the root is not turned into an empty path. E.g. "photos/"
    // gives "photos/backup", while "photos/Backup" is returned as is.
    if (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    const fs::path p(f);
    if (klein(p.filename().string()) == "backup") return p;
    return p / "backup";
}

std::string SerienZahlText(double v) {
    char buf[64];
    // to_chars without a format gives the shortest form that reads back exactly; 64 bytes hold any
    // double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {

// True only when exactly one axis is positive and the other is zero; negative or two-axis shares
// go to the library stretch.
bool eineAchse(int dx, int dy) { return (dx > 0 && dy == 0) || (dx == 0 && dy > 0); }

}  // namespace

void SerienStrecken(TIEBitmap& image, int dx, int dy) {
    if (!eineAchse(dx, dy) || image.IsEmpty()) {
        BitmapStretchContentS(image, dx, dy);
        return;
    }
    // E.g. w = 100, h = 80, dx = 10: the image is resampled to 110 x 80, then the 100 x 80 window
    // starting at x = 5 is copied back, cropping the stretch evenly. An odd dx = 9 gives offset 4,
    // with one more column cut on the right.
    const int w = image.Width(), h = image.Height();
    TIEBitmap gross;
    gross.Assign(image);
    gross.Resample(w + dx, h + dy, TResampleFilter::Bilinear);
    gross.CopyRectTo(image, dx / 2, dy / 2, 0, 0, w, h);
}

void SerienStrecken(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy) {
    if (eineAchse(dx, dy)) {
        // Single-axis case: the destination takes a copy of the source and is then stretched in
        // place.
        destination.Assign(source);
        SerienStrecken(destination, dx, dy);
    } else {
        BitmapStretchContent(source, destination, dx, dy);
    }
}

SerienLauf::SerienLauf(const std::string& folder)
    : host_(getBrivelHost() ? getBrivelHost() : nullptr),
      sicherung_(SerienSicherungsOrdner(folder)),
      start_(TDateTime::Now()),
      start0_(std::chrono::steady_clock::now()) {
    // From here on host_ is never null, so the members call through it without checks.
    if (!host_) host_ = &nullHost_;
    // A failure only records its reason in sicherungFehler_; the run starts anyway, and sichern
    // refuses each file with that reason.
    if (gflag_AutomaticBackup) LaufOrdnerAnlegen(sicherung_, sicherungFehler_);
}

TIEBitmap& SerienLauf::links() {
    BildAnsicht* v = host_->viewLinks();
    // With a view present its bitmap is returned, so changes show there after zeigen; without one,
    // the run's own links_ holds the image.
    return v ? v->IEBitmap() : links_;
}

TIEBitmap& SerienLauf::rechts() {
    BildAnsicht* v = host_->viewRechts();
    return v ? v->IEBitmap() : rechts_;
}

void SerienLauf::zeigen(BrivelHost::Ansicht a) {
    BildAnsicht* v = a == BrivelHost::Ansicht::Links ? host_->viewLinks() : host_->viewRechts();
    if (v) v->Update();
    host_->repaintView(a);
}

void SerienLauf::leeren() {
    links().Clear();
    rechts().Clear();
    zeigen(BrivelHost::Ansicht::Links);
    zeigen(BrivelHost::Ansicht::Rechts);
}

void SerienLauf::fehler(const std::string& text) {
    Protokoll_infolinksrot(text);
    fehler_ = true;
}

void SerienLauf::fehler(const fs::path& file, const std::string& text) {
    // The set is keyed on the path, so a file failing at several steps counts once in abgelehnt.
    abgelehnt_.insert(file);
    fehler(text);
}

bool SerienLauf::sichern(const fs::path& file) {
    if (!gflag_AutomaticBackup) return true;
    // A file inside the backup folder would be copied onto itself, so it is refused before any
    // copy is made.
    if (gleicherOrdner(file.parent_path(), sicherung_)) {
        fehler(file, file.string() +
                         ": not rewritten, the file lies in the backup folder and "
                         "would be its own backup");
        return false;
    }
    std::string grund = sicherungFehler_;
    // A stored folder error short-circuits the copy; otherwise DateiSichern fills grund on failure
    // for the message.
    if (!grund.empty() ||
        DateiSichern(file, sicherung_, grund) == SicherungErgebnis::Fehlgeschlagen) {
        fehler(file, file.string() + ": not rewritten, no backup could be made (" + grund + ")");
        return false;
    }
    return true;
}

bool SerienLauf::laden(const fs::path& file, TIEBitmap& dst, BildDateiStand& stand) {
    std::string grund;
    if (!BildDateiLaden(file, dst, stand, grund)) {
        fehler(file, "Error loading file " + file.string());
        // The red line names the file; the reason follows as a plain log line.
        Protokoll(grund);
        return false;
    }
    return true;
}

bool SerienLauf::keinDng(const fs::path& file) {
    if (klein(file.extension().string()) != ".dng") return true;
    fehler(file, "Unable to save DNG files");
    return false;
}

bool SerienLauf::tragbar(const BildDateiStand& stand) {
    if (stand.nichtTragbar.empty()) return true;
    fehler(stand.datei, "Unable to treat file " + stand.datei.string() + " because of file format");
    return false;
}

bool SerienLauf::schreibbar(const BildDateiStand& stand) {
    return tragbar(stand) && keinDng(stand.datei);
}

bool SerienLauf::schreiben(const BildDateiStand& stand, const TIEBitmap& image, bool aufrecht) {
    if (!schreibbar(stand)) return false;
    std::string grund;
    NeuSchreibenOptionen o;
    // aufrecht reaches the rewrite as orientierungAufrecht.
    o.orientierungAufrecht = aufrecht;
    if (!BildDateiNeuSchreiben(stand, image, grund, o)) {
        fehler(stand.datei, grund);
        return false;
    }
    return true;
}

double SerienLauf::sekunden() const {
    // Measured on the steady clock from start0_, independent of the wall-clock start_ shown in the
    // log.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start0_).count();
}

void SerienAbgelehntZeile(const SerienLauf& lauf) {
    if (lauf.abgelehnt() > 0)
        Protokoll("Number of refused images: " + std::to_string(lauf.abgelehnt()));
}

void SerienEndzeilen(const SerienLauf& lauf, const std::string& titel, int anzahl, bool mitAnzahl,
                     int teiler, bool mitSpeicher) {
    const double s = lauf.sekunden();
    Protokoll_Linie();
    Protokoll(titel + " completed at " + TimeToStr(TDateTime::Now()));
    if (mitAnzahl) {
        Protokoll("Number of processed images: " + std::to_string(anzahl));
        SerienAbgelehntZeile(lauf);
    }
    // These two take the user's decimal separator.
    Protokoll("Duration of operation: " + ZahlTextLokal(s / 60.0) + " minutes");
    // teiler 0 skips the per-image line instead of dividing by zero. E.g. 90 s over 30 images
    // gives 3.
    if (teiler > 0) Protokoll(titel + TXT_DAUERPROBILDS + ZahlTextLokal(s / teiler));
    if (mitSpeicher) Protokoll("Memory status: " + getProcessMemString());
}
