#include "stacking/StackAusrichtung.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "focus/ScaleDiffTasks.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Strecken.h"
#include "imaging/align/Verschieben.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "stacking/DateiSicherung.h"

namespace fs = std::filesystem;

namespace {

// A failed estimate counts as no change; fehler takes its text.
TDifferenzi OhneFehler(TDifferenzi d, std::string& fehler) {
    fehler.clear();
    if (IstFehler(d)) {
        fehler = ": " + getBildFilterError(d.dx < -99999 ? d.dx : d.dy);
        d.dx = d.dy = 0;
    }
    return d;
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
    const TDifferenzi d = OhneFehler(BitmapsGetScaleDiffi4Pyr(letztes, erstes), fehler);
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
    if (einstellungen_.sicherung)
        b.gesichert = DateiSichern(datei, sicherungsOrdner_, b.sicherungsFehler) !=
                      SicherungErgebnis::Fehlgeschlagen;
    return b;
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
        const TDifferenzi d = OhneFehler(BWGetScaleDiffi4PyrTa(bild, referenz_), fehler);
        sx = std::abs(d.dx) < 2 ? 0 : d.dx;
        sy = std::abs(d.dy) < 2 ? 0 : d.dy;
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

bool StackAusrichtung::Zurueckschreiben(const Bild& b, const TIEBitmap& bild) {
    if (!b.geaendert) return true;
    bool ok = true;
    if (!b.gesichert) {
        Protokollfettrot(b.datei.string() + ": not rewritten, no backup could be made (" +
                         b.sicherungsFehler + ")");
        ok = false;
    } else {
        std::string fehler;
        SaveOptions opt;
        opt.tiffCompression = TiffCompression::Zip;
        if (!SaveImageFileKeepMetadata(b.datei, bild, b.datei, fehler, opt)) {
            Protokollfettrot(fehler);
            ok = false;
        }
    }
    referenz_.Assign(bild);
    return ok;
}
