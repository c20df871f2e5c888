#include "stacking/StackAusrichtung.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "focus/ScaleDiffTasks.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Strecken.h"
#include "imaging/align/Verschieben.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "imaging/io/DateiAtomar.h"
#include "stacking/DateiSicherung.h"

namespace fs = std::filesystem;

namespace {

// A failed estimate counts as no change.
TDifferenzi OhneFehler(TDifferenzi d) {
    if (IstFehler(d)) d.dx = d.dy = 0;
    return d;
}

// The same; fehler takes the failure's text (": " + text), or "" when there was none.
TDifferenzi OhneFehler(TDifferenzi d, std::string& fehler) {
    fehler.clear();
    if (IstFehler(d)) fehler = ": " + getBildFilterError(d.dx < -99999 ? d.dx : d.dy);
    return OhneFehler(d);
}

// Whole-pixel shift of a onto b; a failed search counts as none.
TDifferenzi Versatz(const TIEBitmap& a, const TIEBitmap& b) {
    return OhneFehler(BitmapsGetShiftPyrMTB(a, b, 20));
}

// The scale searches stretch content about the image's centre, so a shift between the two
// images reads as a scale difference (a move of s pixels as a stretch of about 2 s). The shift
// of a onto b is therefore taken out of a working copy of a before the search. A shift
// measured between images of different scale is itself off by a pixel or two, so it is
// measured again on a copy of a stretched by the scale found, and the scale searched again
// while the shift still changes (at most three searches). A first search that fails returns
// its error.
TDifferenzi SkalierungOhneVersatz(const TIEBitmap& a, const TIEBitmap& b,
                                  TDifferenzi (*suche)(const TIEBitmap&, const TIEBitmap&)) {
    auto sucheVerschoben = [&](const TDifferenzi& v) {
        if (v.dx == 0 && v.dy == 0) return suche(a, b);
        TIEBitmap kopie;
        BitmapVerschiebenA(a, kopie, v.dx, v.dy);
        return suche(kopie, b);
    };
    TDifferenzi v = Versatz(a, b);
    TDifferenzi s = sucheVerschoben(v);
    if (IstFehler(s)) return s;
    for (int runde = 0; runde < 2; ++runde) {
        TIEBitmap gestreckt;
        BitmapStretchContent(a, gestreckt, s.dx, s.dy);
        const TDifferenzi w = Versatz(gestreckt, b);
        // The stretch scaled a's shift along with its content.
        TDifferenzi neu;
        neu.dx = static_cast<int>(std::lround(w.dx * double(a.Width()) / (a.Width() + s.dx)));
        neu.dy = static_cast<int>(std::lround(w.dy * double(a.Height()) / (a.Height() + s.dy)));
        if (neu.dx == v.dx && neu.dy == v.dy) break;
        v = neu;
        s = OhneFehler(sucheVerschoben(v));
    }
    return s;
}

// A negative estimate says that the reference's content enlarged by -d pixels matches the
// image; the image itself is then shrunk by the amount that undoes that enlargement,
// side * e / (side + e - 1) for e = -d, and not by e itself, which would shrink it too far
// by about e * e / side and let the error add up along the series, each image being
// aligned onto the one before.
int Verkleinerung(int d, int seite) {
    if (d >= 0) return d;
    const double e = -d;
    return -static_cast<int>(std::lround(seite * e / (seite + e - 1)));
}

std::string Pixel(int dx, int dy) {
    return std::to_string(dx) + " x pixels and " + std::to_string(dy) + " y pixels";
}

}  // namespace

AusrichtungsEinstellungen AusrichtungsEinstellungen::AusGlobalen() {
    AusrichtungsEinstellungen e;
    e.skalierungSE = gflag_StackScaleSE;
    e.skalierungSI = gflag_StackScaleSI;
    e.verschiebung = gflag_StackShiftSI;
    e.sicherung = gflag_AutomaticBackup;
    return e;
}

int SkalierungFuerBild(float f, int i, int n, bool umgekehrt) {
    const int k = umgekehrt ? n - i : i;
    const float p = f * static_cast<float>(k);
    const int r = static_cast<int>(std::round(p));
    return std::abs(r) < 2 ? 0 : r;
}

SerienSkalierung SerienSkalierungBerechnen(int dx, int dy, int n) {
    SerienSkalierung s;
    if (n <= 0) return s;
    if (std::abs(dx) < n / 10) dx = 0;
    if (std::abs(dy) < n / 10) dy = 0;
    s.dx = dx;
    s.dy = dy;
    if (dx < 0 || dy < 0) {
        dx = -dx;
        dy = -dy;
        s.umgekehrt = true;
    }
    s.fx = static_cast<float>(static_cast<double>(dx) / n);
    s.fy = static_cast<float>(static_cast<double>(dy) / n);
    return s;
}

StackAusrichtung::StackAusrichtung(const AusrichtungsEinstellungen& einstellungen,
                                   fs::path sicherungsOrdner, int n, BrivelHost& host)
    : einstellungen_(einstellungen),
      sicherungsOrdner_(std::move(sicherungsOrdner)),
      n_(n),
      host_(host) {}

void StackAusrichtung::ReferenzSetzen(const TIEBitmap& bild) { referenz_.Assign(bild); }

void StackAusrichtung::SerienSkalierungSchaetzen(const TIEBitmap& letztes,
                                                 const TIEBitmap& erstes) {
    if (!einstellungen_.skalierungSE && !einstellungen_.skalierungSI) return;
    std::string fehler;
    TDifferenzi d;
    if (letztes.Width() != erstes.Width() || letztes.Height() != erstes.Height())
        fehler = ": " + ERR_DIMENSIONENDIFFERENTS;  // also a last file that was not decoded
    else
        d = OhneFehler(SkalierungOhneVersatz(letztes, erstes, BitmapsGetScaleDiffi4Pyr), fehler);
    if (!fehler.empty())
        Protokollfettrot("Scale difference between first and last image not estimated" + fehler);
    serie_ = SerienSkalierungBerechnen(d.dx, d.dy, n_);
    Protokoll("Total scaling difference between first and last image of the series: " +
              std::to_string(serie_.dx) + "x / " + std::to_string(serie_.dy) + "y");
    if (serie_.umgekehrt) host_.processMessages();
}

StackAusrichtung::Bild StackAusrichtung::Sichern(const fs::path& datei) {
    Bild b;
    b.datei = datei;
    if (!einstellungen_.sicherung) return b;
    const SicherungErgebnis e = DateiSichern(datei, sicherungsOrdner_, b.sicherungsFehler);
    b.gesichert = e != SicherungErgebnis::Fehlgeschlagen;
    b.frueher = e == SicherungErgebnis::Vorhanden;
    return b;
}

// A backup found from before must be one of this file. Under its own name there may be one of
// another series; then a backup an earlier run made under a free name counts, and without one
// the file is backed up anew.
void StackAusrichtung::FruehereSicherungPruefen(Bild& b, const TIEBitmap& bild) {
    b.frueher = false;
    const fs::path alt = sicherungsOrdner_ / b.datei.filename();
    std::string warum;
    if (SicherungPasst(alt, bild.Width(), bild.Height(), warum)) return;
    const std::string stamm = b.datei.stem().string(), endung = b.datei.extension().string();
    std::error_code ec;
    for (int k = 1;; ++k) {
        const fs::path frueher = sicherungsOrdner_ / (stamm + "_" + std::to_string(k) + endung);
        if (!fs::exists(frueher, ec)) break;
        std::string egal;
        if (SicherungPasst(frueher, bild.Width(), bild.Height(), egal)) return;
    }
    const fs::path neu =
        DateiSichernUnterFreiemNamen(b.datei, sicherungsOrdner_, b.sicherungsFehler);
    if (neu.empty()) {
        b.gesichert = false;
        b.sicherungsFehler = alt.string() + " is not a backup of this file (" + warum +
                             ") and no new one could be made: " + b.sicherungsFehler;
        return;
    }
    Protokollfett(b.datei.filename().string() + ": " + alt.string() +
                  " is not a backup of this file (" + warum + "); it is kept, the backup is " +
                  neu.string());
}

bool StackAusrichtung::Ausrichten(int i, Bild& b, TIEBitmap& bild,
                                  const std::function<void()>& zeigen) {
    const std::string name = b.datei.filename().string();
    if (!Skalieren(i, name, bild, zeigen, b.geaendert)) return false;
    Verschieben(name, bild, zeigen, b.geaendert);
    return true;
}

bool StackAusrichtung::Skalieren(int i, const std::string& name, TIEBitmap& bild,
                                 const std::function<void()>& zeigen, bool& geaendert) {
    int sx = 0, sy = 0;
    const char* art = nullptr;
    std::string fehler;
    if (einstellungen_.skalierungSE) {
        sx = SkalierungFuerBild(serie_.fx, i, n_, serie_.umgekehrt);
        sy = SkalierungFuerBild(serie_.fy, i, n_, serie_.umgekehrt);
        art = " scaled (SE) by ";
    } else if (einstellungen_.skalierungSI) {
        const TDifferenzi d =
            OhneFehler(SkalierungOhneVersatz(bild, referenz_, BWGetScaleDiffi4PyrTa), fehler);
        sx = Verkleinerung(std::abs(d.dx) < 2 ? 0 : d.dx, bild.Width());
        sy = Verkleinerung(std::abs(d.dy) < 2 ? 0 : d.dy, bild.Height());
        art = " scaled (SI) by ";
    } else {
        return true;
    }
    if (sx == 0 && sy == 0) {
        Protokoll(name + " not scaled" + fehler);
        return true;
    }
    BitmapStretchContentS(bild, sx, sy);
    if (zeigen) zeigen();
    host_.processMessages();
    if (flagb_abbruch) return false;
    Protokoll(name + art + Pixel(sx, sy));
    geaendert = true;
    return true;
}

void StackAusrichtung::Verschieben(const std::string& name, TIEBitmap& bild,
                                   const std::function<void()>& zeigen, bool& geaendert) {
    if (!einstellungen_.verschiebung) return;
    std::string fehler;
    const TDifferenzi d = OhneFehler(
        BitmapsGetShiftPyrMTB(bild, referenz_, einstellungen_.verschiebeBereich), fehler);
    if (d.dx == 0 && d.dy == 0) {
        Protokoll(name + " not shifted" + fehler);
        return;
    }
    Protokoll(name + " shifted by " + Pixel(d.dx, d.dy));
    BitmapVerschiebenAS(bild, d.dx, d.dy);
    if (zeigen) zeigen();
    geaendert = true;
}

// A write that failed for another reason than the file's own protection (a full disk, a
// failing device) would fail again: no later file is rewritten. The save's own error tells:
// a permission (EACCES, EPERM: also an immutable file, or root refused a file without write
// permission) or a read-only file system (EROFS) concerns that file.
void StackAusrichtung::SchreibenStoppen(int err) {
    if (err == EACCES || err == EPERM || err == EROFS) return;
    schreibenGestoppt_ = true;
    Protokollfettrot(
        "No further image of this run is rewritten: the remaining images are "
        "stacked aligned, their files stay as they are");
}

bool StackAusrichtung::Zurueckschreiben(Bild& b, const TIEBitmap& bild) {
    if (!b.geaendert) return true;
    if (schreibenGestoppt_) {
        referenz_.Assign(bild);
        return false;
    }
    if (b.frueher) FruehereSicherungPruefen(b, bild);
    bool ok = true;
    if (!b.gesichert) {
        Protokollfettrot(b.datei.string() + ": not rewritten, no backup could be made (" +
                         b.sicherungsFehler + ")");
        ok = false;
    } else {
        // The rewrite keeps the file's metadata, JPEG quality and type.
        std::string fehler;
        BildDateiStand s;
        if (!BildDateiStandLesen(b.datei, s, fehler)) {
            Protokollfettrot(b.datei.string() + ": not rewritten (" + fehler + ")");
            ok = false;
        } else if (!s.nichtTragbar.empty()) {
            Protokollrot("Unable to treat file " + b.datei.string() + " because of file format");
            ok = false;
        } else {
            DateiAtomarFehlerZuruecksetzen();
            if (!BildDateiNeuSchreiben(s, bild, fehler)) {
                Protokollfettrot(b.datei.string() + ": not rewritten (" + fehler + ")");
                ok = false;
                SchreibenStoppen(DateiAtomarFehler());
            }
        }
    }
    referenz_.Assign(bild);
    return ok;
}
