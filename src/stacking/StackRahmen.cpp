#include "stacking/StackRahmen.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "focus/ScaleDiffTasks.h"
#include "focus/TFokusparaBild.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Konstanten.h"
#include "foundation/ProgrammOrdner.h"
#include "foundation/Protokoll.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Strecken.h"
#include "imaging/align/Verschieben.h"
#include "imaging/bitmap/BildFormat.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/Vorausladen.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/DateiSicherung.h"

namespace fs = std::filesystem;

namespace {

const std::string kRegel(84, '-');

std::string GleitText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Converts bild to the working depth: any format other than ie24RGB and ie48RGB becomes
// ie24RGB, then the working depth when it still differs.
void AufArbeitstiefe(TIEBitmap& bild, TIEPixelFormat tiefe) {
    SetPixelFormat_24_48(bild);
    if (bild.PixelFormat() != tiefe) bild.SetPixelFormat(tiefe);
}

// Closes the run log on every way out of the run.
struct RunLogWaechter {
    std::string ordner;
    bool offen = false;
    ~RunLogWaechter() {
        if (!offen) return;
        try {
            RunLogSchliessen(ordner);
        } catch (...) {
            gb_LogDatei.reset();
        }
    }
};

bool IstFehlerCode(int v) { return v < -99999; }

}  // namespace

void StackKontext::RechtsZeigen(const TIEBitmap& bild) {
    if (BildAnsicht* r = host.viewRechts()) {
        r->IEBitmap().Assign(bild);
        r->Update();
    }
    host.repaintView(BrivelHost::Ansicht::Rechts);
}

bool StackKontext::ErgebnisSpeichern(const TIEBitmap& bild, const std::string& basisName) {
    std::string name = basisName;
    if (gflag_DateTimeFiles) name += "_" + getaktDatumString();
    const fs::path datei = projektOrdner / (name + ".TIF");
    std::string fehler;
    SaveOptions opt;
    opt.tiffCompression = TiffCompression::Zip;
    if (!SaveImageFile(datei, bild, fehler, opt)) {
        Protokollfettrot(fehler);
        return false;
    }
    if (BildAnsicht* r = host.viewRechts()) r->IOParams().FileName = datei.string();
    return true;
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

bool StackRahmenAusfuehren(const std::vector<std::string>& files, std::string folder,
                           const StackTexte& texte, StackArbeit& arbeit) {
    // Step 1.
    if (files.empty()) return false;

    BrivelHost* hp = getBrivelHost();
    if (!hp) {
        Protokollfettrot("No host installed: the stack was not started");
        return false;
    }
    BrivelHost& host = *hp;
    auto pumpen = [&] { host.processMessages(); };

    // Step 2.
    Protokoll("Memory status: " + getProcessMemString());
    Protokoll_infolinks(texte.vorbereitung);

    // Step 3.
    const int c = host.coreCount();
    auto paraBild = std::make_unique<TparaBild>();
    auto fokusBild = std::make_unique<TFokusparaBild>();
    paraBild->Pool->SetMinWorkerThreads(c);
    fokusBild->Pool->SetMinWorkerThreads(c);
    paraBild->Pool->SetMaxWorkerThreads(6 * c);
    fokusBild->Pool->SetMaxWorkerThreads(6 * c);

    // Step 4.
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    const fs::path ordner(folder);
    const fs::path sicherungsOrdner = ordner / "backup";
    const fs::path projektOrdner = ordner / "brivel";
    const fs::path arbeitsOrdner = projektOrdner / ORDNER_WORKINGFILESS;
    std::error_code ec;
    if (gflag_AutomaticBackup) fs::create_directory(sicherungsOrdner, ec);
    fs::create_directory(projektOrdner, ec);
    fs::create_directory(arbeitsOrdner, ec);

    // Step 5.
    bool ergebnis = false;
    RunLogWaechter runLog{arbeitsOrdner.string()};
    try {
        RunLogOeffnen(arbeitsOrdner.string());
        runLog.offen = true;
        ergebnis = true;
    } catch (...) {
        Protokollfettrot("Error creating log file");
        ergebnis = false;
        RichEd0Dokument().Clear();
    }

    // Step 6.
    Protokoll("");
    Protokollfett(kRegel);
    Protokoll("Core number: " + std::to_string(c));
    Protokoll("Memory status: " + getProcessMemString());
    Protokollfett(kRegel);
    Protokollfett("Folder " + folder + texte.titel);
    Protokoll("");

    // Step 7.
    StackKontext k{host, *paraBild, *fokusBild, projektOrdner, arbeitsOrdner};
    TIEBitmap referenz;
    Vorausladen voraus;
    const auto start = std::chrono::steady_clock::now();
    host.setBusyCursor(true);

    BildAnsicht* links = host.viewLinks();
    BildAnsicht* rechts = host.viewRechts();
    const int n = static_cast<int>(files.size());
    bool abgebrochenOhneBild = false;
    bool eingerueckt = false;

    try {
        // Step 8. The last file is decoded while the first one is.
        Vorausladen letztesLaden;
        letztesLaden.Start(files[n - 1]);
        TIEBitmap erstesGeladen;  // the first file as loaded, for the loop's first read-ahead
        {
            TIEBitmap erstes;
            std::string fehler;
            if (!LoadImageFile(files[0], erstes, fehler)) {
                // Without a first image there is no frame to stack into.
                Protokollfettrot(files[0] + ": Loading error");
                Protokollfettrot(fehler);
                host.messageBox(BrivelHost::MessageKind::Error, "Brivel",
                                "The first image of the series cannot be loaded:\n" + fehler, true);
                ergebnis = false;
                abgebrochenOhneBild = true;
                throw std::runtime_error("first image");
            }
            erstesGeladen.Assign(erstes);
            SetPixelFormat_24_48(erstes);
            links->IEBitmap() = std::move(erstes);
            links->IOParams().FileName = files[0];
            links->Update();
            if (gflag_InitialEinpassen) host.fitView(BrivelHost::Ansicht::Links);
        }
        k.tiefe = links->IEBitmap().PixelFormat();
        host.repaintView(BrivelHost::Ansicht::Links);
        host.setInfoLinks();
        {
            Vorausladen::Ergebnis letztes = letztesLaden.Warten();
            if (letztes.ok) {
                AufArbeitstiefe(letztes.bild, k.tiefe);
                rechts->IEBitmap() = std::move(letztes.bild);
            } else {
                Protokollfettrot(files[n - 1] + ": Loading error");
                rechts->IEBitmap().Assign(links->IEBitmap());
            }
            rechts->Update();
        }
        host.repaintView(BrivelHost::Ansicht::Rechts);
        host.setInfoRechts();
        referenz.Assign(links->IEBitmap());

        // Step 9.
        SerienSkalierung skal;
        if (gflag_StackScaleSE || gflag_StackScaleSI) {
            TDifferenzi d = BitmapsGetScaleDiffi4Pyr(rechts->IEBitmap(), links->IEBitmap());
            if (IstFehler(d)) d.dx = d.dy = 0;
            skal = SerienSkalierungBerechnen(d.dx, d.dy, n);
            Protokoll("Total scaling difference between first and last image of the series: " +
                      std::to_string(skal.dx) + "x / " + std::to_string(skal.dy) + "y");
            if (skal.umgekehrt) pumpen();
        }

        // Step 10.
        voraus.Bereit(std::move(erstesGeladen), files[0]);
        k.breite0 = links->IEBitmap().Width();
        k.hoehe0 = links->IEBitmap().Height();
        rechts->SetZoom(static_cast<float>(links->Zoom()));
        host.repaintView(BrivelHost::Ansicht::Rechts);
        pumpen();
        rechts->SetViewXY(links->ViewX(), links->ViewY());
        pumpen();
        arbeit.Start(k, links->IEBitmap());
        Einzugrauf();
        eingerueckt = true;

        // Step 11.
        for (int i = 0; i < n; ++i) {
            const std::string& pfad = files[i];
            const fs::path datei(pfad);
            const std::string name = datei.filename().string();
            Protokoll_infolinks(texte.fortschritt + std::to_string(i + 1) + " of " +
                                std::to_string(n) + " (" + name + ")");

            // 11b / 11c.
            Vorausladen::Ergebnis geladen = voraus.Warten();
            if (i + 1 < n) voraus.Start(files[i + 1]);
            if (!geladen.ok) {
                Protokollfettrot(pfad + ": Loading error");
                if (!geladen.fehler.empty()) Protokollrot(geladen.fehler);
                continue;
            }
            AufArbeitstiefe(geladen.bild, k.tiefe);
            TIEBitmap& bild = links->IEBitmap();
            bild = std::move(geladen.bild);
            links->IOParams().FileName = pfad;
            links->Update();
            host.repaintView(BrivelHost::Ansicht::Links);
            host.setNameLinks(pfad);
            host.setInfoLinks();
            pumpen();

            // 11d.
            if (bild.Width() != k.breite0 || bild.Height() != k.hoehe0) {
                Protokollfettrot(pfad + ": " + ERR_DIMENSIONENDIFFERENTS);
                ergebnis = false;
                continue;
            }

            // 11e.
            bool gesichert = !gflag_AutomaticBackup;
            std::string sicherungsFehler;
            if (gflag_AutomaticBackup) {
                gesichert = DateiSichern(datei, sicherungsOrdner, sicherungsFehler) !=
                            SicherungErgebnis::Fehlgeschlagen;
            }
            pumpen();
            if (flagb_abbruch) break;

            // 11f.
            bool geaendert = false;
            if (gflag_StackScaleSE) {
                const int sx = SkalierungFuerBild(skal.fx, i, n, skal.umgekehrt);
                const int sy = SkalierungFuerBild(skal.fy, i, n, skal.umgekehrt);
                if (sx == 0 && sy == 0) {
                    Protokoll(name + " not scaled");
                } else {
                    BitmapStretchContentS(bild, sx, sy);
                    links->Update();
                    host.repaintView(BrivelHost::Ansicht::Links);
                    pumpen();
                    if (flagb_abbruch) break;
                    Protokoll(name + " scaled (SE) by " + std::to_string(sx) + " x pixels and " +
                              std::to_string(sy) + " y pixels");
                    geaendert = true;
                }
            } else if (gflag_StackScaleSI) {
                TDifferenzi d = BWGetScaleDiffi4PyrTa(bild, referenz);
                if (IstFehler(d)) d.dx = d.dy = 0;
                if (std::abs(d.dx) < 2) d.dx = 0;
                if (std::abs(d.dy) < 2) d.dy = 0;
                if (d.dx == 0 && d.dy == 0) {
                    Protokoll(name + " not scaled");
                } else {
                    BitmapStretchContentS(bild, d.dx, d.dy);
                    links->Update();
                    host.repaintView(BrivelHost::Ansicht::Links);
                    pumpen();
                    if (flagb_abbruch) break;
                    Protokoll(name + " scaled (SI) by " + std::to_string(d.dx) + " x pixels and " +
                              std::to_string(d.dy) + " y pixels");
                    geaendert = true;
                }
            }

            // 11g.
            if (gflag_StackShiftSI) {
                TDifferenzi d = BitmapsGetShiftPyrMTB(bild, referenz, 20);
                if (IstFehlerCode(d.dx) || IstFehlerCode(d.dy)) d.dx = d.dy = 0;
                if (d.dx == 0 && d.dy == 0) {
                    Protokoll(name + " not shifted");
                } else {
                    Protokoll(name + " shifted by " + std::to_string(d.dx) + " x pixels and " +
                              std::to_string(d.dy) + " y pixels");
                    BitmapVerschiebenAS(bild, d.dx, d.dy);
                    links->Update();
                    geaendert = true;
                }
            }

            // 11h. The input is rewritten only when its backup is safe.
            if (geaendert) {
                if (!gesichert) {
                    Protokollfettrot(pfad + ": not rewritten, no backup could be made (" +
                                     sicherungsFehler + ")");
                } else {
                    std::string fehler;
                    SaveOptions opt;
                    opt.tiffCompression = TiffCompression::Zip;
                    if (!SaveImageFile(datei, bild, fehler, opt)) Protokollfettrot(fehler);
                }
                referenz.Assign(bild);
            }

            // 11i.
            arbeit.BildStapeln(k, bild);

            // 11j.
            host.setProgress(100 * i / n);
            pumpen();

            // 11k.
            if (!flagb_abbruch) k.gestapelt++;
            if (flagb_abbruch) break;
        }

        // Step 12.
        Einzugrunter();
        eingerueckt = false;
        if (!flagb_abbruch) {
            if (k.gestapelt > 0) {
                if (!arbeit.Ergebnis(k)) ergebnis = false;
            } else {
                Protokollfettrot("No image could be stacked; no result file was written");
            }
        }
    } catch (...) {
        // Step 13.
        if (!abgebrochenOhneBild) {
            host.messageBox(BrivelHost::MessageKind::Error, "Brivel", texte.ausnahme, true);
            Protokollfettrot(texte.ausnahme);
        }
        ergebnis = false;
        if (eingerueckt) Einzugrunter();
    }

    // Step 14.
    Protokoll("Memory status 1: " + getProcessMemString());
    referenz.Clear();
    paraBild.reset();
    fokusBild.reset();
    const auto ende = std::chrono::steady_clock::now();
    infolinks(texte.fertig);
    if (k.gestapelt < 1) {
        Protokollfett(texte.nichtsGestapelt);
    } else {
        const long long t =
            std::chrono::duration_cast<std::chrono::milliseconds>(ende - start).count();
        Protokollfett(texte.dauer + GleitText(t / 1000.0) + " s;  Duration per image: " +
                      std::to_string(static_cast<int>(t / k.gestapelt)) + " ms");
    }
    Protokoll("Memory status 2: " + getProcessMemString());
    Protokollfett(kRegel);
    Protokoll("");

    // Step 15.
    if (!gflag_16BitRGB && rechts && rechts->IEBitmap().PixelFormat() != ie24RGB &&
        !rechts->IEBitmap().IsEmpty()) {
        rechts->IEBitmap().SetPixelFormat(ie24RGB);
        rechts->Update();
    }
    host.setProgress(0);
    if (runLog.offen) {
        runLog.offen = false;
        try {
            RunLogSchliessen(arbeitsOrdner.string());
        } catch (const std::exception& e) {
            gb_LogDatei.reset();
            Protokollfettrot(e.what());
        }
    }
    host.setSaveDialogRechtsFolder(projektOrdner.string());
    host.setBusyCursor(false);

    // Step 16.
    return ergebnis;
}
