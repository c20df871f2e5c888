#include "stacking/StackRahmen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "focus/Stufenzeiten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Konstanten.h"
#include "foundation/Laufuhr.h"
#include "foundation/ProgrammOrdner.h"
#include "foundation/Protokoll.h"
#include "foundation/SpeicherMangel.h"
#include "foundation/Speicherbudget.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/bitmap/BildFormat.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/io/Vorausladen.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/LaufOrdner.h"
#include "stacking/SpeicherPosten.h"
#include "stacking/Speicherplatz.h"
#include "stacking/StackAusrichtung.h"

namespace fs = std::filesystem;

namespace {

const std::string kRegel(84, '-');

// Converts bild to the working depth: any format other than ie24RGB and ie48RGB becomes
// ie24RGB, then the working depth when it still differs.
void AufArbeitstiefe(TIEBitmap& bild, TIEPixelFormat tiefe) {
    SetPixelFormat_24_48(bild);
    if (bild.PixelFormat() != tiefe) bild.SetPixelFormat(tiefe);
}

// The folders of a run beside its series.
struct RahmenOrdner {
    std::string ordner;  // the series folder, without a trailing separator
    fs::path sicherung;  // ordner / "backup"
    fs::path projekt;    // ordner / "brivel"
    fs::path arbeit;     // projekt / "workingfiles"
};

RahmenOrdner OrdnerBilden(std::string folder) {
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    RahmenOrdner o;
    o.ordner = folder;
    const fs::path basis(folder);
    o.sicherung = basis / "backup";
    o.projekt = basis / "brivel";
    o.arbeit = o.projekt / ORDNER_WORKINGFILESS;
    return o;
}

// Creates the project folders that are missing, one level each; false (logged with the
// folder and the cause) at the first one that cannot be made.
bool OrdnerAnlegen(const RahmenOrdner& o) { return LaufOrdnerAnlegen({o.projekt, o.arbeit}); }

// One run of the frame: the state it holds from the first log line to the last, and the
// stages it goes through in order.
class StackLauf {
public:
    StackLauf(BrivelHost& host, const std::vector<std::string>& files, std::string folder,
              const StackTexte& texte, StackArbeit& arbeit)
        : host_(host),
          files_(files),
          n_(static_cast<int>(files.size())),
          texte_(texte),
          arbeit_(arbeit),
          ordner_(OrdnerBilden(std::move(folder))),
          ausrichtung_(Einstellungen(arbeit), ordner_.sicherung, n_, host),
          voraus_(static_cast<size_t>(n_)) {
        links_ = host.viewLinks() ? host.viewLinks() : &eigeneLinks_;
        rechts_ = host.viewRechts() ? host.viewRechts() : &eigeneRechts_;
    }

    // Closes the run log when an exception leaves the run's unguarded steps.
    ~StackLauf() {
        if (!runLogOffen_) return;
        try {
            RunLogSchliessen(ordner_.arbeit.string());
        } catch (...) {
            gb_LogDatei.reset();
        }
    }

    bool Ausfuehren() {
        OeffnungszeilenSchreiben();
        ParalleleObjekteAnlegen();
        if (!OrdnerAnlegen(ordner_)) return false;
        RunLogAnlegen();
        KopfzeilenSchreiben();
        StartzeitNehmen();
        try {
            if (SpeicherReicht() && ArbeiterGestartet() && ErstesUndLetztesBildZeigen() &&
                PlatzReicht() && SicherungsOrdnerAnlegen()) {
                ausrichtung_.SerienSkalierungSchaetzen(rechts_->IEBitmap(), links_->IEBitmap());
                SchleifeVorbereiten();
                BilderStapeln();
                ErgebnisBilden();
            }
        } catch (const std::exception& e) {
            AusnahmeMelden(SpeicherMangelZeile(e));
        } catch (...) {
            AusnahmeMelden("");
        }
        SchlusszeilenSchreiben();
        RunLogBeenden();
        return ergebnis_;
    }

private:
    // Every worker thread runs before the run needs one (SpeicherReicht counted their room);
    // one that cannot start throws here.
    static bool ArbeiterGestartet() {
        TParallel::ArbeiterStarten();
        return true;
    }

    static AusrichtungsEinstellungen Einstellungen(const StackArbeit& arbeit) {
        AusrichtungsEinstellungen e = AusrichtungsEinstellungen::AusGlobalen();
        e.verschiebeBereich = arbeit.Verschiebebereich();
        return e;
    }

    void Pumpen() { host_.processMessages(); }

    void LinksZeigen() {
        links_->Update();
        host_.repaintView(BrivelHost::Ansicht::Links);
    }

    // The two opening lines (before the run log exists).
    void OeffnungszeilenSchreiben() {
        Protokoll("Memory status: " + getProcessMemString());
        Protokoll_infolinks(texte_.vorbereitung);
    }

    // Both parallel objects, their pools sized by the core count.
    void ParalleleObjekteAnlegen() {
        kerne_ = host_.coreCount();
        paraBild_ = std::make_unique<TparaBild>();
        fokusBild_ = std::make_unique<TFokusparaBild>();
        paraBild_->Pool->SetMinWorkerThreads(kerne_);
        fokusBild_->Pool->SetMinWorkerThreads(kerne_);
        paraBild_->Pool->SetMaxWorkerThreads(6 * kerne_);
        fokusBild_->Pool->SetMaxWorkerThreads(6 * kerne_);
    }

    // "log.txt" in the working folder; without it the run goes on, logging to the windows
    // (the bold red line, then the cause).
    void RunLogAnlegen() {
        // A killed run's "log.rtf" temporary goes where this run saves its log.
        OrdnerTemporaereAufraeumen(ordner_.arbeit);
        try {
            RunLogOeffnen(ordner_.arbeit.string());
            runLogOffen_ = true;
            ergebnis_ = true;
        } catch (const std::exception& e) {
            Protokollfettrot("Error creating log file");
            Protokollrot(e.what());
            ergebnis_ = false;
            RichEd0Dokument().Clear();
        }
    }

    void KopfzeilenSchreiben() {
        Protokoll("");
        Protokollfett(kRegel);
        Protokoll("Core number: " + std::to_string(kerne_));
        Protokoll("Memory status: " + getProcessMemString());
        Protokollfett(kRegel);
        Protokollfett("Folder " + ordner_.ordner + texte_.titel);
        Protokoll("");
    }

    void StartzeitNehmen() {
        start_ = LaufuhrJetzt();
        host_.setBusyCursor(true);
    }

    // Before the first decode: room in memory for the frame's and the stack's images at the
    // size and depth the first file's header gives, and for the worker threads still to start
    // (their room in an address-space limit counts against that limit only; an unreadable
    // header is left to the load).
    bool SpeicherReicht() {
        ImageFileInfo kopf;
        std::string fehler;
        if (!ReadImageInfo(files_[0], kopf, fehler)) return true;
        const TIEPixelFormat tiefe = kopf.pixelFormat == ie48RGB ? ie48RGB : ie24RGB;
        const uint64_t bedarf =
            RahmenSpeicherBytes(kopf.width, kopf.height, kopf.pixelFormat, tiefe) +
            arbeit_.SpeicherBytes(kopf.width, kopf.height, tiefe) + TParallel::ArbeiterBelegung();
        if (SpeicherPruefen(bedarf, "this series", TParallel::ArbeiterPlatz())) return true;
        ergebnis_ = false;
        return false;
    }

    // The first image in the left view (it sets the working depth), the last one in the right
    // view. The last file is decoded while the first one is, and so are the loop's first
    // read-aheads, for the size the first file's header gives; like every other file, the last
    // one is decoded only when its header gives the first image's size (else the right view
    // stays empty and the loop skips the file on its header). The last image is kept
    // for its turn in the loop (LetztesBehalten). Returns false, after an error box, when the
    // first image cannot be loaded: there is no frame to stack into.
    bool ErstesUndLetztesBildZeigen() {
        const stufenzeiten::Messung messung("decode first and last");
        Vorausladen& letztesLaden = voraus_[n_ - 1];
        // The last file's own load is under way; it is never among the early read-aheads.
        const int frueheBis = std::min(kVorausTiefe, n_ - 2);
        ImageFileInfo kopf;
        std::string fehler;
        const bool kopfGelesen = ReadImageInfo(files_[0], kopf, fehler);
        if (kopfGelesen) {
            if (n_ > 1) letztesLaden.Start(files_[n_ - 1], kopf.width, kopf.height);
            VorauslesenBis(frueheBis, kopf.width, kopf.height);
        }
        TIEBitmap erstes;
        fehler.clear();
        if (!LoadImageFile(files_[0], erstes, fehler)) {
            Protokollfettrot(files_[0] + ": Loading error");
            Protokollfettrot(fehler);
            host_.messageBox(BrivelHost::MessageKind::Error, "Brivel",
                             "The first image of the series cannot be loaded:\n" + fehler, true);
            ergebnis_ = false;
            return false;
        }
        if (!kopfGelesen || erstes.Width() != kopf.width || erstes.Height() != kopf.height) {
            // The header did not give the decoded size: the early loads and the last one's
            // start again with it.
            for (int j = 1; j < naechsterStart_; ++j) voraus_[j].Verwerfen();
            naechsterStart_ = 1;
            if (n_ > 1) {
                letztesLaden.Verwerfen();
                letztesLaden.Start(files_[n_ - 1], erstes.Width(), erstes.Height());
            }
        }
        VorauslesenBis(frueheBis, erstes.Width(), erstes.Height());
        TIEBitmap erstesGeladen;  // as loaded: the loop's first read-ahead
        erstesGeladen.Assign(erstes);
        SetPixelFormat_24_48(erstes);
        links_->IEBitmap() = std::move(erstes);
        links_->IOParams().FileName = files_[0];
        links_->Update();
        if (gflag_InitialEinpassen) host_.fitView(BrivelHost::Ansicht::Links);
        tiefe_ = links_->IEBitmap().PixelFormat();
        host_.repaintView(BrivelHost::Ansicht::Links);
        host_.setInfoLinks();

        Vorausladen::Ergebnis letztes;
        if (n_ > 1) {
            letztes = letztesLaden.Warten();
        } else {
            letztes.ok = true;
            letztes.bild.Assign(erstesGeladen);
        }
        if (letztes.ok) {
            AufArbeitstiefe(letztes.bild, tiefe_);
            LetztesBehalten(letztes.bild);
            rechts_->IEBitmap() = std::move(letztes.bild);
        } else if (letztes.groesseAnders) {
            // Not decoded: the right view stays empty, the series' scale estimate and the
            // stack's start see a last image of another size, its turn in the loop reports it.
            rechts_->IEBitmap().Clear();
        } else {
            Protokollfettrot(files_[n_ - 1] + ": Loading error");
            rechts_->IEBitmap().Assign(links_->IEBitmap());
        }
        rechts_->Update();
        host_.repaintView(BrivelHost::Ansicht::Rechts);
        host_.setInfoRechts();
        ausrichtung_.ReferenzSetzen(links_->IEBitmap());
        voraus_[0].Bereit(std::move(erstesGeladen), files_[0]);
        return true;
    }

    // A copy of the last image (working depth) is handed to its read-ahead, so that the loop
    // does not decode it again: only when it has the first image's size (a file of another
    // size is skipped on its header, not shown) and its file is not earlier in the list (an
    // earlier turn of the same file may rewrite it).
    void LetztesBehalten(const TIEBitmap& letztes) {
        if (n_ < 2 || letztes.Width() != links_->IEBitmap().Width() ||
            letztes.Height() != links_->IEBitmap().Height())
            return;
        const auto ende = files_.end() - 1;
        if (std::find(files_.begin(), ende, *ende) != ende) return;
        TIEBitmap kopie;
        kopie.Assign(letztes);
        voraus_[n_ - 1].Bereit(std::move(kopie), files_[n_ - 1]);
    }

    // Starts the read-ahead of every file up to list position bis that has not been started or
    // handed over yet; a file whose header gives another size than breite x hoehe is not
    // decoded.
    void VorauslesenBis(int bis, int breite, int hoehe) {
        for (; naechsterStart_ <= bis; ++naechsterStart_) {
            Vorausladen& v = voraus_[naechsterStart_];
            if (!v.Aktiv()) v.Start(files_[naechsterStart_], breite, hoehe);
        }
    }

    // With alignment on, inputs may be rewritten: before the first of them the series folder
    // must have room for the run's peak (the rewrites, then the results), else the run is
    // refused.
    bool PlatzReicht() {
        const AusrichtungsEinstellungen& e = ausrichtung_.Einstellungen();
        const bool ausrichten = e.skalierungSE || e.skalierungSI || e.verschiebung;
        const int w = links_->IEBitmap().Width(), h = links_->IEBitmap().Height();
        const ZurueckschreibBedarf z =
            ausrichten ? ZurueckschreibBedarfSchaetzen(files_, w, h, tiefe_, e.sicherung)
                       : ZurueckschreibBedarf{};
        const uint64_t bedarf = LaufBedarf(z, arbeit_.ErgebnisBytes(w, h, tiefe_), n_);
        PlatzBedarfMelden(bedarf);
        if (!ausrichten) return true;
        if (PlatzPruefen(ordner_.ordner, bedarf, "the aligned images and the results")) return true;
        ergebnis_ = false;
        return false;
    }

    // With backups on, the backup folder, once the checks let the run in; false (logged with
    // the cause) when it cannot be made.
    bool SicherungsOrdnerAnlegen() {
        if (!ausrichtung_.Einstellungen().sicherung || LaufOrdnerAnlegen({ordner_.sicherung}))
            return true;
        ergebnis_ = false;
        return false;
    }

    // Frame size, the right view following the left one, the stack's accumulators, and one
    // level of indentation for the loop's lines.
    void SchleifeVorbereiten() {
        kontext_ = std::make_unique<StackKontext>(
            StackKontext{host_, *paraBild_, *fokusBild_, ordner_.projekt, ordner_.arbeit});
        kontext_->tiefe = tiefe_;
        kontext_->breite0 = links_->IEBitmap().Width();
        kontext_->hoehe0 = links_->IEBitmap().Height();
        if (arbeit_.Reihenfolge().erstesBildRechts) {
            rechts_->IEBitmap().Assign(links_->IEBitmap());
            rechts_->Update();
        }
        rechts_->SetZoom(static_cast<float>(links_->Zoom()));
        host_.repaintView(BrivelHost::Ansicht::Rechts);
        Pumpen();
        rechts_->SetViewXY(links_->ViewX(), links_->ViewY());
        Pumpen();
        arbeit_.Start(*kontext_, links_->IEBitmap());
        Einzugrauf();
        eingerueckt_ = true;
    }

    void BilderStapeln() {
        for (int i = 0; i < n_; ++i)
            if (!BildVerarbeiten(i)) break;
    }

    // One image: load, check, back up, align, write back, stack, count. Returns false when
    // Esc was noticed. An image whose file could not be rewritten is still stacked, aligned,
    // but fails the run.
    bool BildVerarbeiten(int i) {
        const std::string& pfad = files_[i];
        Protokoll_infolinks(texte_.fortschritt + std::to_string(i + 1) + " of " +
                            std::to_string(n_) + " (" + fs::path(pfad).filename().string() + ")");
        if (!BildUebernehmen(i)) return true;
        TIEBitmap& bild = links_->IEBitmap();
        // A stack may back an image up before its size is checked.
        const bool sicherungZuerst = arbeit_.Reihenfolge().sicherungVorGroesse;
        StackAusrichtung::Bild zustand;
        if (sicherungZuerst) zustand = ausrichtung_.Sichern(pfad);
        if (!GroesseStimmt(pfad, bild)) return true;
        if (!sicherungZuerst) zustand = ausrichtung_.Sichern(pfad);
        Pumpen();
        if (flagb_abbruch) return false;
        stufenzeiten::Folge stufe;
        stufe.Weiter("alignment and write-back");
        if (!ausrichtung_.Ausrichten(i, zustand, bild, [this] { LinksZeigen(); })) return false;
        if (!ausrichtung_.Zurueckschreiben(zustand, bild)) ergebnis_ = false;
        stufe.Weiter(nullptr);

        kontext_->bildIndex = i;
        arbeit_.BildStapeln(*kontext_, bild);
        kontext_->fortschritt = arbeit_.FortschrittBis() * i / n_;
        host_.setProgress(kontext_->fortschritt);
        Pumpen();
        if (flagb_abbruch) return false;
        kontext_->gestapelt++;
        return true;
    }

    // Waits for image i's read-ahead, starts the next one, and shows image i in the left view
    // in the working depth. Returns false (logged) when it could not be loaded; a skipped
    // image fails the run, as one of another size does. A file whose header gives another
    // size is not decoded: true, the left view unchanged, and GroesseStimmt skips it.
    bool BildUebernehmen(int i) {
        const std::string& pfad = files_[i];
        Vorausladen::Ergebnis geladen = [this, i] {
            const stufenzeiten::Messung m("decode (wait)");
            return voraus_[i].Warten();
        }();
        VorauslesenBis(std::min(i + kVorausTiefe, n_ - 1), kontext_->breite0, kontext_->hoehe0);
        andereGroesse_ = geladen.groesseAnders;
        if (andereGroesse_) return true;  // not decoded; GroesseStimmt skips it
        if (!geladen.ok) {
            Protokollfettrot(pfad + ": Loading error");
            if (!geladen.fehler.empty()) Protokollrot(geladen.fehler);
            ergebnis_ = false;
            return false;
        }
        AufArbeitstiefe(geladen.bild, tiefe_);
        links_->IEBitmap() = std::move(geladen.bild);
        links_->IOParams().FileName = pfad;
        LinksZeigen();
        host_.setNameLinks(pfad);
        host_.setInfoLinks();
        Pumpen();
        return true;
    }

    // An image of another size than the first is skipped and fails the run.
    bool GroesseStimmt(const std::string& pfad, const TIEBitmap& bild) {
        if (!andereGroesse_ && bild.Width() == kontext_->breite0 &&
            bild.Height() == kontext_->hoehe0)
            return true;
        Protokollfettrot(pfad + ": " + ERR_DIMENSIONENDIFFERENTS);
        ergebnis_ = false;
        return false;
    }

    // After the loop: the stack's result, unless the run was cancelled.
    void ErgebnisBilden() {
        Einzugrunter();
        eingerueckt_ = false;
        if (flagb_abbruch) return;
        if (kontext_->gestapelt > 0) {
            if (!arbeit_.Ergebnis(*kontext_)) ergebnis_ = false;
        } else {
            Protokollfettrot("No image could be stacked; no result file was written");
        }
    }

    // An exception from the first image to the result: reported, and the run closes as usual.
    // Memory (or a thread) that could not be had is one red line, speicherZeile, without the
    // box. The loop's indentation is taken back so that the closing lines, and every later
    // line of the program, are indented as after a run without one.
    void AusnahmeMelden(const std::string& speicherZeile) {
        if (speicherZeile.empty()) host_.abortBox("Brivel", texte_.ausnahme);
        Protokollfettrot(speicherZeile.empty() ? texte_.ausnahme : speicherZeile);
        ergebnis_ = false;
        if (eingerueckt_) Einzugrunter();
        eingerueckt_ = false;
    }

    // Everything the run and its stack hold, except what the host's views show.
    void ObjekteFreigeben() {
        arbeit_.Freigeben();
        for (Vorausladen& v : voraus_) v.Verwerfen();
        ausrichtung_.Freigeben();
        paraBild_.reset();
        fokusBild_.reset();
        eigeneLinks_.IEBitmap().Clear();
        eigeneRechts_.IEBitmap().Clear();
    }

    int Gestapelt() const { return kontext_ ? kontext_->gestapelt : 0; }

    // Memory before and after the run's objects are freed, and the time per stacked image.
    void SchlusszeilenSchreiben() {
        Protokoll("Memory status 1: " + getProcessMemString());
        ObjekteFreigeben();
        const auto ende = LaufuhrJetzt();
        infolinks(texte_.fertig);
        const int gestapelt = Gestapelt();
        if (gestapelt < 1) {
            Protokollfett(texte_.nichtsGestapelt);
        } else {
            const long long t =
                std::chrono::duration_cast<std::chrono::milliseconds>(ende - start_).count() -
                kontext_->wartezeitMs;
            Protokollfett(texte_.dauer + GleitText(t / 1000.0) + " s;  Duration per image: " +
                          std::to_string(static_cast<int>(t / gestapelt)) + " ms");
        }
        // The run log closes before the window's closing block: it says the cancel itself.
        if (flagb_abbruch) Protokollfett("Run canceled by user");
        Protokoll("Memory status 2: " + getProcessMemString());
        Protokollfett(kRegel);
        Protokoll("");
    }

    // The right view reduced to 8 bits unless 16-bit display is on, the meter back to 0, the
    // run log closed ("log.txt" gives way to "log.rtf"). A run log that could not be written
    // whole fails the run.
    void RunLogBeenden() {
        TIEBitmap& r = rechts_->IEBitmap();
        if (!gflag_16BitRGB && r.PixelFormat() != ie24RGB && !r.IsEmpty()) {
            try {
                r.SetPixelFormat(ie24RGB);
            } catch (const std::bad_alloc&) {
                // Without the memory the view keeps its depth; the run closes all the same.
            }
            rechts_->Update();
        }
        host_.setProgress(0);
        if (runLogOffen_) {
            runLogOffen_ = false;
            if (RunLogAusgefallen()) ergebnis_ = false;
            try {
                RunLogSchliessen(ordner_.arbeit.string());
            } catch (const std::exception& e) {
                gb_LogDatei.reset();
                Protokollfettrot(e.what());
                ergebnis_ = false;
            }
        }
        host_.setSaveDialogRechtsFolder(ordner_.projekt.string());
        host_.setBusyCursor(false);
    }

    // Each folder's stale temporaries go once, at the run's first write there.
    TemporaereAufraeumRunde aufraeumen_;
    BrivelHost& host_;
    const std::vector<std::string>& files_;
    const int n_;
    const StackTexte& texte_;
    StackArbeit& arbeit_;
    const RahmenOrdner ordner_;
    StackAusrichtung ausrichtung_;

    BildAnsicht eigeneLinks_, eigeneRechts_;  // used when the host has no views
    BildAnsicht* links_ = nullptr;
    BildAnsicht* rechts_ = nullptr;

    int kerne_ = 0;
    std::unique_ptr<TparaBild> paraBild_;
    std::unique_ptr<TFokusparaBild> fokusBild_;
    std::unique_ptr<StackKontext> kontext_;
    // Decodes at most this many images ahead of the one being stacked.
    static constexpr int kVorausTiefe = 2;
    std::vector<Vorausladen> voraus_;  // one per list position
    int naechsterStart_ = 1;           // the next list position whose read-ahead is due
    TIEPixelFormat tiefe_ = ie24RGB;
    std::chrono::steady_clock::time_point start_;
    bool ergebnis_ = false;
    bool runLogOffen_ = false;
    bool eingerueckt_ = false;
    bool andereGroesse_ = false;  // the current file's header gave another size
};

}  // namespace

uint64_t RahmenSpeicherBytes(int w, int h, TIEPixelFormat format, TIEPixelFormat tiefe) {
    const AusrichtungsEinstellungen a = AusrichtungsEinstellungen::AusGlobalen();
    const bool ausrichten = a.verschiebung || a.skalierungSE || a.skalierungSI;
    return SpeicherSumme({
        {"the left and right views", Bilder(2, w, h, tiefe)},
        {"the last image, kept for its turn", Bilder(1, w, h, tiefe)},
        {"the image being stacked and the two read-aheads", Bilder(3, w, h, tiefe)},
        {"the first image and the decode in flight, as loaded", Bilder(2, w, h, format)},
        {"the alignment's reference, pyramids, shifted and stretched copies and the rewrite's "
         "encoded file",
         ausrichten ? Bilder(5, w, h, tiefe) : 0},
    });
}

void StackKontext::RechtsZeigen(const TIEBitmap& bild) {
    if (BildAnsicht* r = host.viewRechts()) {
        r->IEBitmap().Assign(bild);
        r->Update();
    }
    host.repaintView(BrivelHost::Ansicht::Rechts);
}

TIEBitmap& StackKontext::RechtsZeigenTauschen(TIEBitmap& bild) {
    BildAnsicht* r = host.viewRechts();
    if (r) {
        std::swap(r->IEBitmap(), bild);
        r->Update();
    }
    host.repaintView(BrivelHost::Ansicht::Rechts);
    return r ? r->IEBitmap() : bild;
}

void StackKontext::Arbeitsformat(TIEBitmap& b) const {
    if (b.Width() != breite0 || b.Height() != hoehe0 || b.PixelFormat() != tiefe)
        b.Allocate(breite0, hoehe0, tiefe);
}

bool StackKontext::ErgebnisSpeichern(const TIEBitmap& bild, const std::string& basisName,
                                     std::string* fehlerZeile) {
    std::string name = basisName;
    if (gflag_DateTimeFiles) name += "_" + getaktDatumString();
    const fs::path datei = projektOrdner / (name + ".TIF");
    std::string fehler;
    SaveOptions opt;
    opt.tiffCompression = TiffCompression::Zip;
    opt.eigeneDatei = true;
    if (!SaveImageFile(datei, bild, fehler, opt)) {
        if (fehlerZeile)
            *fehlerZeile = fehler;
        else
            Protokollfettrot(fehler);
        return false;
    }
    if (BildAnsicht* r = host.viewRechts()) r->IOParams().FileName = datei.string();
    return true;
}

bool StackRahmenAusfuehren(const std::vector<std::string>& files, std::string folder,
                           const StackTexte& texte, StackArbeit& arbeit) {
    if (files.empty()) return false;
    BrivelHost* host = getBrivelHost();
    if (!host) {
        Protokollfettrot("No host installed: the stack was not started");
        return false;
    }
    StackLauf lauf(*host, files, std::move(folder), texte, arbeit);
    return lauf.Ausfuehren();
}
