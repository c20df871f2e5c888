#include "stacking/FocusSimple2.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/task_group.h>

#include "focus/Stufenzeiten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TTask.h"
#include "focus/TTaskBFgetAndAddLaplace.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "foundation/Laufuhr.h"
#include "foundation/Protokoll.h"
#include "foundation/StringUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/S2Komposition.h"
#include "stacking/SpeicherPosten.h"
#include "stacking/Speicherplatz.h"
#include "stacking/StackRahmen.h"

namespace {

// Writes project files uncompressed into the working folder on workers, each beside the
// others, and logs them in the order they were handed over once all have ended.
class ProjektSchreiber {
public:
    explicit ProjektSchreiber(std::filesystem::path ordner) : ordner_(std::move(ordner)) {}
    ProjektSchreiber(const ProjektSchreiber&) = delete;
    ProjektSchreiber& operator=(const ProjektSchreiber&) = delete;
    // Every way out waits for the writes, which read the caller's images.
    ~ProjektSchreiber() {
        try {
            gruppe_.wait();
        } catch (...) {
        }
    }

    // Writes name + ".tif" from the image bild returns; bild may build it in the scratch
    // bitmap it is given, on the worker.
    using Bild = std::function<const TIEBitmap&(TIEBitmap& scratch)>;
    void Schreiben(const std::string& name, Bild bild) {
        auftraege_.push_back(std::make_unique<Auftrag>());
        Auftrag& a = *auftraege_.back();
        a.datei = ordner_ / (name + ".tif");
        gruppe_.run([&a, bild = std::move(bild)] {
            TIEBitmap scratch;
            SaveOptions opt;
            opt.tiffCompression = TiffCompression::None;
            opt.eigeneDatei = true;
            a.ok = SaveImageFile(a.datei, bild(scratch), a.fehler, opt);
        });
    }

    // Waits for every write, then logs each file in order: "Saved: <file>", or the cause in
    // bold red. False when one of them could not be written.
    bool Abschliessen(StackKontext& k) {
        gruppe_.wait();
        bool ok = true;
        for (const auto& a : auftraege_) {
            if (!a->ok) {
                Protokollfettrot(a->fehler);
                ok = false;
                continue;
            }
            Protokoll_infolinks("Saved: " + a->datei.string());
            k.host.processMessages();
        }
        auftraege_.clear();
        return ok;
    }

private:
    struct Auftrag {
        std::filesystem::path datei;
        bool ok = false;
        std::string fehler;
    };
    std::filesystem::path ordner_;
    std::vector<std::unique_ptr<Auftrag>> auftraege_;
    oneapi::tbb::task_group gruppe_;
};

// What the band tasks of one image read: a copy of the image and its pre-blurs, made the
// way the tasks would make them (row-parallel Gauss 5, width 1.0 for level 0 and 1.1 for
// level 1), the three side by side.
struct BandEingabe {
    std::shared_ptr<TIEBitmap> bild, unscharf0, unscharf1;

    // para: one object per blur, as one object runs one operation at a time.
    void Vorbereiten(std::array<TparaBild, 2>& para, const TIEBitmap& quelle) {
        for (auto* p : {&bild, &unscharf0, &unscharf1})
            if (!*p) *p = std::make_shared<TIEBitmap>();
        oneapi::tbb::parallel_invoke(
            [&] { bild->Assign(quelle); },
            [&] { para[0].BitmapParFilterGaussFlo(quelle, *unscharf0, 5, 1.0f); },
            [&] { para[1].BitmapParFilterGaussFlo(quelle, *unscharf1, 5, 1.1f); });
    }
};

class S2Arbeit : public StackArbeit {
public:
    S2Arbeit()
        : band0_(std::make_shared<TTaskBFgetAndAddLaplace3>()),
          band1_(std::make_shared<TTaskBFgetAndAddLaplace3>()) {}

    Eigenheiten Reihenfolge() const override {
        Eigenheiten e;
        e.sicherungVorGroesse = true;
        e.erstesBildRechts = true;
        return e;
    }

    // Simple2 (ZIP; the Commander's composition in 8 bits unless 16-bit results are on, the
    // rework window's image at up to 48 bits), and the project files uncompressed: the mean,
    // the band sum and the two bands (48 bits) and the weight plane.
    uint64_t ErgebnisBytes(int w, int h, TIEPixelFormat tiefe) const override {
        const TIEPixelFormat ergebnis =
            !flagb_commander ? ie48RGB : gflag_16BitRGB ? tiefe : ie24RGB;
        return TiffZipHoechstens(w, h, ergebnis) + 4 * TiffRohBytes(w, h, ie48RGB) +
               TiffRohBytes(w, h, ie32f);
    }

    // Without the Commander the bands go to the rework window, which keeps its own copies.
    uint64_t SpeicherBytes(int w, int h, TIEPixelFormat tiefe) const override {
        return SpeicherSumme({
            {"the weighted sums of red, green, blue and the weights", Bilder(4, w, h, ie32f)},
            {"the two band sums and the pair the band tasks hold", Bilder(4, w, h, ie48RGB)},
            {"the band tasks' two inputs: each an image copy and its two blurs",
             Bilder(6, w, h, tiefe)},
            {"the mean and the reduced result", Bilder(2, w, h, tiefe)},
            {"the rework's hand-over: the base in 48 bits, the window's base and bands, its "
             "composition and view",
             flagb_commander ? 0 : Bilder(5, w, h, ie48RGB)},
        });
    }

    void Start(StackKontext& k, const TIEBitmap& erstesBild) override {
        // The blurs' pools are sized like the frame's.
        const int kerne = k.host.coreCount();
        for (TparaBild& p : unschaerfe_) {
            p.Pool->SetMinWorkerThreads(kerne);
            p.Pool->SetMaxWorkerThreads(6 * kerne);
        }
        const int w = erstesBild.Width(), h = erstesBild.Height();
        basis_.Allocate(w, h, erstesBild.PixelFormat());
        // Both sums start without detail (0x7FFF in every sample), filled row-parallel.
        acc0_.Allocate(w, h, ie48RGB);
        acc1_.Allocate(w, h, ie48RGB);
        TParallel::For(h / 32, 0, h - 1, [&](int y) {
            for (TIEBitmap* a : {&acc0_, &acc1_})
                std::fill_n(a->Row<uint16_t>(y), 3 * static_cast<size_t>(w), uint16_t{0x7FFF});
        });
        // New pixels are zero: the sums start empty.
        for (TIEBitmap* p : {&r_, &g_, &b_, &w_}) p->Allocate(w, h, ie32f);
    }

    // The image's band tasks run on while the frame goes on to the next image; they are
    // waited for before the next image's tasks start, and before the result.
    void BildStapeln(StackKontext& k, TIEBitmap& bild) override {
        stufenzeiten::Folge stufe;
        // The image and its blurs do not depend on the accumulators: they are made while the
        // previous image's tasks run, which read the other set.
        stufe.Weiter("image copy and blurs for the bands");
        BandEingabe& e = bandEingabe_[k.gestapelt % 2];
        e.Vorbereiten(unschaerfe_, bild);
        stufe.Weiter("wait for the bands");
        BaenderAbwarten();
        stufe.Weiter(nullptr);
        band0_->ParsTeilen(e.bild, e.unscharf0, acc0_, 0, 0.5f, 0.009f);
        band1_->ParsTeilen(e.bild, e.unscharf1, acc1_, 1, 0.5f, 0.002f);
        laufend_ = {TTask::Create(band0_), TTask::Create(band1_)};
        for (const auto& t : laufend_) t->Start();
        if (k.bildIndex % 3 == 0) {
            stufe.Weiter("weights and preview");
            k.Arbeitsformat(basis_);
            k.fokusBild.GewichteUndMittel(TFokusparaBild::Art::A55, bild, r_, g_, b_, w_, nullptr,
                                          1.0f, basis_);
            k.RechtsZeigenTauschen(basis_);
        } else {
            stufe.Weiter("weights");
            k.fokusBild.BFGewichte55to32fa(bild, r_, g_, b_, w_, 1.0f, -1);
        }
    }

    bool Ergebnis(StackKontext& k) override {
        stufenzeiten::Folge stufe;
        stufe.Weiter("mean, band sum and composition");
        Mitteln(k);
        reduziert_.Assign(basis_);
        BitmapReduConFakS(reduziert_, 0.95f, 0.03f);
        const int freeMF = flagb_commander ? S2FreierBereich(reduziert_) : 0;
        stufe.Weiter("wait for the bands");
        BaenderAbwarten();
        stufe.Weiter("mean, band sum and composition");
        S2BandSumme(acc0_, acc1_, summe_);

        ProjektSchreiber projekt(k.arbeitsOrdner);
        if (flagb_commander) {
            // The project files do not depend on the composition.
            ProjektdateienStarten(projekt);
            Komponieren(k, freeMF);
        } else {
            TIEBitmap basis48;
            basis48.Assign(reduziert_);
            basis48.SetPixelFormat(ie48RGB);
            const auto offen = LaufuhrJetzt();
            k.host.reworkS2Uebergeben(basis48, acc0_, acc1_);
            // The run is past its last Esc test: an Esc in the rework window cancels nothing,
            // and the time the window was open is the user's, not the stack's.
            flagb_abbruch = false;
            k.wartezeitMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(LaufuhrJetzt() - offen)
                    .count();
            ProjektdateienStarten(projekt);
        }

        // The result is written while the project files are; the lines are logged in the
        // order of the writes: the five project files, then the result.
        stufe.Weiter("result write");
        const BildAnsicht* rechts = k.host.viewRechts();
        const TIEBitmap& ergebnis =
            rechts && !rechts->IEBitmap().IsEmpty() ? rechts->IEBitmap() : reduziert_;
        std::string ergebnisFehler;
        bool ok = k.ErgebnisSpeichern(ergebnis, "Simple2", &ergebnisFehler);
        stufe.Weiter("project files");
        if (!projekt.Abschliessen(k)) ok = false;
        if (!ergebnisFehler.empty()) Protokollfettrot(ergebnisFehler);
        return ok;
    }

    void Freigeben() override {
        laufend_.clear();  // destroying a task waits for it
        // The tasks still share these bitmaps: their pixels go, the objects stay.
        for (BandEingabe& e : bandEingabe_)
            for (const auto& p : {e.bild, e.unscharf0, e.unscharf1})
                if (p) p->Clear();
        for (TIEBitmap* p : {&basis_, &reduziert_, &summe_, &acc0_, &acc1_, &r_, &g_, &b_, &w_})
            p->Clear();
        for (auto* t : {band0_.get(), band1_.get()})
            for (TIEBitmap* p :
                 {&t->image, &t->reduced, &t->blurred, &t->levelBlur, &t->detail, &t->accumulator})
                p->Clear();
    }

private:
    // The weighted mean so far into basis_, which may hold the view's former image.
    void Mitteln(StackKontext& k) {
        k.Arbeitsformat(basis_);
        k.fokusBild.BFGetBitmapfromGewicht(basis_, r_, g_, b_, w_);
    }

    // Waits for the running band tasks, if any, and takes the accumulators back.
    void BaenderAbwarten() {
        if (laufend_.empty()) return;
        const std::vector<std::shared_ptr<TTask>> tasks = std::move(laufend_);
        laufend_.clear();
        TTask::WaitForAll(tasks);
        std::swap(acc0_, band0_->accumulator);
        std::swap(acc1_, band1_->accumulator);
    }

    // The automatic composition of a Commander run, shown in the right view; freeMF is the
    // reduced base's.
    void Komponieren(StackKontext& k, int freeMF) {
        const S2Faktor f = S2FaktorBerechnen(freeMF, summe_);
        Protokoll("freeMF: " + GleitText(f.freeMF) + ";    span0: " + GleitText(f.span0) +
                  ";    factor: " + GleitText(f.factor));
        if (!(f.span0 > 0.0f)) Protokollrot("Detail bands have no spread; no detail added");
        const float w = S2Gewicht(f.factor, static_cast<float>(gb_StackSchaerfe));
        S2BaenderAuftragen(k.fokusBild, acc0_, acc1_, reduziert_, w);
        if (!gflag_16BitRGB) reduziert_.SetPixelFormat(ie24RGB);
        k.RechtsZeigenTauschen(reduziert_);
        k.host.processMessages();
    }

    // The five project files, in their order: the unreduced mean (as ie48RGB), the band sum,
    // the weight sums and the two bands. None of them is changed until they are written.
    void ProjektdateienStarten(ProjektSchreiber& projekt) {
        projekt.Schreiben(PYR_MAPMITTEL148S2S, [this](TIEBitmap& mittel48) -> const TIEBitmap& {
            mittel48.Assign(basis_);
            mittel48.SetPixelFormat(ie48RGB);
            return mittel48;
        });
        for (const auto& [name, bild] : {std::pair{PYR_SUDIFFSS2S, &summe_},
                                         {PYR_NNXWS2S, &w_},
                                         {PYR_SUDIFF0S2S, &acc0_},
                                         {PYR_SUDIFF1S2S, &acc1_}})
            projekt.Schreiben(name, [b = bild](TIEBitmap&) -> const TIEBitmap& { return *b; });
    }

    std::shared_ptr<TTaskBFgetAndAddLaplace3> band0_, band1_;
    std::vector<std::shared_ptr<TTask>> laufend_;  // the last image's band tasks
    std::array<BandEingabe, 2> bandEingabe_;       // what they read, alternately
    std::array<TparaBild, 2> unschaerfe_;          // the blurs of BandEingabe
    TIEBitmap basis_, reduziert_, summe_, acc0_, acc1_, r_, g_, b_, w_;
};

}  // namespace

bool FocusSimple2(const std::vector<std::string>& files, const std::string& folder,
                  const std::string&) {
    static const StackTexte texte{
        "Prepare simple stack 2",
        ": Simple Stack 2",
        "Simple stack 2 - processing image ",
        "Simple stack 2 done",
        "Simple stack 2 done;  Duration: ",
        "Simple stack 2 done;  No images processed",
        "S2: Serious internal Error",
    };
    S2Arbeit arbeit;
    return StackRahmenAusfuehren(files, folder, texte, arbeit);
}
