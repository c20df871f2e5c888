#include "stacking/FocusP148.h"

#include <array>
#include <memory>
#include <utility>

#include <oneapi/tbb/task_group.h>

#include "focus/Akkumulationsebenen.h"
#include "focus/BandPyramide.h"
#include "focus/DetailZeilen.h"
#include "focus/Stufenzeiten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TTask.h"
#include "focus/TTaskBFgetAndAddLaplace.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/MitAvx2.h"
#include "foundation/Protokoll.h"
#include "foundation/TThreadPool.h"
#include "imaging/filter/FilterGauss.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/twoimage/BildZweiLogik.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/P1Lichter.h"
#include "stacking/P1Rechnung.h"
#include "stacking/P1Synthese.h"
#include "stacking/SpeicherPosten.h"
#include "stacking/Speicherplatz.h"
#include "stacking/StackRahmen.h"

namespace {

using BildRef = std::shared_ptr<TIEBitmap>;

// The preview's detail: vorschau gets band 0 with factors 0.7 / 0.9, then band 1 with 0.6 / 1.0,
// as two TFokusparaBild::BFAdd48U48A calls add them, both in one pass over the rows. The
// bitmaps are ie48RGB of one size; otherwise the two calls.
void VorschauDetails(TFokusparaBild& fp, const TIEBitmap& band0, const TIEBitmap& band1,
                     TIEBitmap& vorschau) {
    const int w = vorschau.Width(), h = vorschau.Height();
    for (const TIEBitmap* b : {&band0, &band1, static_cast<const TIEBitmap*>(&vorschau)})
        if (b->PixelFormat() != ie48RGB || b->Width() != w || b->Height() != h) {
            fp.BFAdd48U48A(band0, vorschau, 0.7f, 0.9f);
            fp.BFAdd48U48A(band1, vorschau, 0.6f, 1.0f);
            return;
        }
    TParallel::For(
        h / 15, 0, h - 1,
        [&](int y) {
            MitAvx2([&] {
                detail48::DetailMalCZeile<false>(band0.Row<uint16_t>(y), vorschau.ScanLine(y), w,
                                                 0.7f, 0.9f);
                detail48::DetailMalCZeile<false>(band1.Row<uint16_t>(y), vorschau.ScanLine(y), w,
                                                 0.6f, 1.0f);
            });
        },
        fp.Pool.get());
}

class P1Arbeit : public StackArbeit {
public:
    void Start(StackKontext& k, const TIEBitmap& erstesBild) override {
        const int w = erstesBild.Width(), h = erstesBild.Height();
        for (BildRef* p : {&r_, &g_, &b_, &gewicht_}) {
            *p = std::make_shared<TIEBitmap>(w, h, ie32f);
            (*p)->Fill(0.0);
        }
        Protokoll_infolinks("Preparing Pyramid");
        k.host.processMessages();
        vorschau_.Allocate(w, h, ie48RGB);
        for (BildRef& a : baender_) {
            a = std::make_shared<TIEBitmap>(w, h, ie48RGB);
            BitmapFill48RGB(*a, 0x7FFF, 0x7FFF, 0x7FFF);
        }
        for (auto& t : bandTasks_) t = std::make_shared<TTaskBFgetAndAddLaplace2>();
        aktuell_ = std::make_shared<TIEBitmap>();
        unscharf_ = std::make_shared<TIEBitmap>();
        pyramide_ = std::make_shared<BandPyramide>();
        tabelle_ = P1BandTabelle(gb_StackSchaerfe, gb_StackStruktur, gb_StackRauschRed);
        lichter_ = std::make_shared<P1Lichter>();
        lichter_->Beginnen(w, h);

        // Seed: the blurred geometric mean of the first and the last image, weight 1. A last
        // image of another size (or one that could not be loaded) is left out.
        TIEBitmap erstes;
        erstes.Assign(erstesBild);
        erstes.SetPixelFormat(ie48RGB);
        TIEBitmap saat;
        const BildAnsicht* rechts = k.host.viewRechts();
        if (rechts && rechts->IEBitmap().Width() == w && rechts->IEBitmap().Height() == h) {
            saat.Assign(rechts->IEBitmap());
            saat.SetPixelFormat(ie48RGB);
        } else {
            Protokollfettrot("The last image is not part of the seed: its size differs");
            saat.Assign(erstes);
        }
        // The product, its (serial) blur and its sum run beside the first image's blur and band
        // tasks; the first weights wait for them (they add into the same planes, after it).
        saatErstes_ = std::move(erstes);
        saatBild_ = std::move(saat);
        saatOffen_ = true;
        saatGruppe_ = std::make_unique<oneapi::tbb::task_group>();
        saatGruppe_->run([this] {
            BitmapsMulti(saatErstes_, saatBild_);
            saatErstes_.Clear();
            BitmapFilterGaussFloS(saatBild_, 17, 1.2f);
            BFAddto32f(saatBild_, *r_, *g_, *b_, *gewicht_, 1.0f);
            saatBild_.Clear();
        });
    }

    ~P1Arbeit() override { SaatVerwerfen(); }

    void BildStapeln(StackKontext& k, TIEBitmap& bild) override {
        // Tasks left running are waited for before their inputs are overwritten.
        TTask::WaitForAll(laufend_);
        laufend_.clear();
        TIEBitmap& aktuell = *aktuell_;
        {
            const stufenzeiten::Messung m("blur");
            aktuell.AssignAs(bild, ie48RGB);
            k.paraBild.BitmapParFilterGaussFlo(aktuell, *unscharf_, 7, 1.1f);
            lichter_->Aufnehmen(aktuell);
        }

        // The band tasks share the image, its blur and the blur's reductions (each made once,
        // by the first level that needs it) while the weights are computed here. Each task
        // owns its level's sum while it runs, swapped back after the wait. The preview reads
        // the sums of levels 0 and 1 meanwhile: level 1 only reads its sum and builds the new
        // one in its own bitmap, level 0 (the shortest task) starts once the preview is done.
        std::vector<std::shared_ptr<TTask>> tasks;
        auto starten = [&](int l) {
            if (l == 1)
                bandTasks_[l]->ParsTeilenAusSumme(aktuell_, unscharf_, baender_[l], l,
                                                  tabelle_[l].gewicht, tabelle_[l].schwelle,
                                                  pyramide_);
            else
                bandTasks_[l]->ParsTeilen(aktuell_, unscharf_, *baender_[l], l,
                                          tabelle_[l].gewicht, tabelle_[l].schwelle, pyramide_);
            tasks.push_back(TTask::Create(bandTasks_[l]));
            tasks.back()->Start();
        };
        pyramide_->Beginnen(*unscharf_);
        for (int l = 1; l < 7; ++l) starten(l);
        laufend_ = tasks;
        k.host.processMessages();
        if (flagb_abbruch) return;

        SaatAbwarten(k);
        {
            const stufenzeiten::Messung m("weights");
            k.fokusBild.BFGewichte33to32fa(aktuell, *r_, *g_, *b_, *gewicht_, 1.0f, -1);
        }
        {
            // The mean itself is needed only after the last image (Ergebnis): the preview is
            // built on it in place.
            const stufenzeiten::Messung m("mean and preview");
            k.fokusBild.BFGetBitmapfromGewicht(vorschau_, *r_, *g_, *b_, *gewicht_);
            VorschauDetails(k.fokusBild, *baender_[0], *baender_[1], vorschau_);
            starten(0);
            laufend_ = tasks;
            GehobenZeigen(k.host, vorschau_, lichter_.get());
        }
        k.host.processMessages();
        if (flagb_abbruch) return;

        {
            const stufenzeiten::Messung m("wait for the bands");
            TTask::WaitForAll(tasks);
        }
        laufend_.clear();
        k.host.processMessages();
        if (flagb_abbruch) return;
        for (int l = 0; l < 7; ++l) std::swap(*baender_[l], bandTasks_[l]->accumulator);
    }

    bool Ergebnis(StackKontext& k) override {
        SaatAbwarten(k);
        // The band tasks' copies are not needed any more: their memory goes to the synthesis.
        laufend_.clear();
        for (auto& t : bandTasks_) t.reset();
        pyramide_.reset();
        // The mean of the series takes the preview's place; then what only the loop needed
        // goes: the colour planes, the image and its blur and the work bitmaps of the weights.
        for (BildRef* p : {&aktuell_, &unscharf_}) p->reset();
        auto mittel = std::make_shared<TIEBitmap>(std::move(vorschau_));
        k.fokusBild.BFGetBitmapfromGewicht(*mittel, *r_, *g_, *b_, *gewicht_);
        for (BildRef* p : {&r_, &g_, &b_}) p->reset();
        k.fokusBild.ClearBitmaps();
        // The synthesis owns the mean, the weights and the band sums: it frees each when done.
        P1SyntheseDaten d{k.host,
                          k.paraBild,
                          k.fokusBild,
                          k.projektOrdner,
                          k.arbeitsOrdner,
                          std::move(mittel),
                          std::move(gewicht_),
                          std::move(baender_),
                          k.fortschritt,
                          lichter_};
        return P1Synthese(d);
    }

    // What the synthesis writes (P1Synthese.h): eight band maps uncompressed; ZIP: the
    // reduced mean, the weight plane, EM13, EM15, EM16 in 48 bits, EM19, EM21 and the three
    // final images in 8 bits unless 16-bit results are on.
    uint64_t ErgebnisBytes(int w, int h, TIEPixelFormat) const override {
        const TIEPixelFormat wahl = gflag_16BitRGB ? ie48RGB : ie24RGB;
        // Eight band maps and the highlight map raw; the rest ZIP-compressed.
        return 8 * TiffRohBytes(w, h, ie48RGB) + TiffRohBytes(w, h, ie16g) +
               4 * TiffZipHoechstens(w, h, ie48RGB) + TiffZipHoechstens(w, h, ie32f) +
               5 * TiffZipHoechstens(w, h, wahl);
    }

    // In any working depth: the loop works in 48 bits.
    uint64_t SpeicherBytes(int w, int h, TIEPixelFormat) const override {
        return SpeicherSumme({
            {"the weighted sums of red, green, blue and the weights", Bilder(4, w, h, ie32f)},
            {"the seven band sums and the seven the band tasks hold", Bilder(14, w, h, ie48RGB)},
            {"the preview, the image in 48 bits and its blur", Bilder(3, w, h, ie48RGB)},
        });
    }

    int Verschiebebereich() const override { return 50; }
    int FortschrittBis() const override { return 95; }

    void Freigeben() override {
        SaatVerwerfen();
        laufend_.clear();
        for (auto& t : bandTasks_) t.reset();
        pyramide_.reset();
        for (BildRef* p : {&r_, &g_, &b_, &gewicht_, &aktuell_, &unscharf_}) p->reset();
        for (BildRef& a : baender_) a.reset();
        vorschau_.Clear();
        lichter_.reset();
    }

private:
    // Waits for the seed, if it is still open, and shows it.
    void SaatAbwarten(StackKontext& k) {
        if (!saatOffen_) return;
        {
            const stufenzeiten::Messung m("seed (wait)");
            saatOffen_ = false;
            saatGruppe_->wait();
        }
        k.fokusBild.BFGetBitmapfromGewicht(vorschau_, *r_, *g_, *b_, *gewicht_);
        GehobenZeigen(k.host, vorschau_, lichter_.get());
    }

    // Waits for the seed without using it (the run ends).
    void SaatVerwerfen() noexcept {
        if (!saatOffen_) return;
        saatOffen_ = false;
        try {
            saatGruppe_->wait();
        } catch (...) {
        }
    }

    BildRef r_, g_, b_, gewicht_, aktuell_, unscharf_;
    // The seed while it is made beside the first image.
    std::unique_ptr<oneapi::tbb::task_group> saatGruppe_;  // waited for before it goes
    bool saatOffen_ = false;
    TIEBitmap saatErstes_, saatBild_;
    TIEBitmap vorschau_;  // the mean and, after each image, the preview built on it
    std::array<BildRef, 7> baender_;
    std::shared_ptr<P1Lichter> lichter_;  // white in every stacked frame
    std::array<P1Band, 7> tabelle_{};
    std::array<std::shared_ptr<TTaskBFgetAndAddLaplace2>, 7> bandTasks_;
    std::shared_ptr<BandPyramide> pyramide_;  // the reductions of the current image's blur
    // Tasks still running after a cancel; they end before the work is freed.
    std::vector<std::shared_ptr<TTask>> laufend_;
};

}  // namespace

bool FocusP148(const std::vector<std::string>& files, const std::string& folder, bool) {
    static const StackTexte texte{
        "Prepare pyramid stack",           ": Pyramid stacking",
        "Pyramid - processing image ",     "Pyramid stack done",
        "Pyramid stack done;  Duration: ", "Pyramid stack done;  No images processed",
        "P1: Serious internal Error",
    };
    P1Arbeit arbeit;
    return StackRahmenAusfuehren(files, folder, texte, arbeit);
}
