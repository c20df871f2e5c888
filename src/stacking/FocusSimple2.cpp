#include "stacking/FocusSimple2.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>

#include "focus/Detailkarten.h"
#include "focus/Stufenzeiten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TTask.h"
#include "focus/TTaskBFgetAndAddLaplace.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "foundation/StringUtils.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/view/BildAnsicht.h"
#include "stacking/S2Komposition.h"
#include "stacking/Speicherplatz.h"
#include "stacking/StackRahmen.h"

namespace {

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

    // Simple2, and the project: four 48-bit maps and the weight plane.
    uint64_t ErgebnisBytes(int w, int h, TIEPixelFormat tiefe) const override {
        return BildDateiHoechstens(w, h, tiefe) + 4 * BildDateiHoechstens(w, h, ie48RGB) +
               BildDateiHoechstens(w, h, ie32f);
    }

    void Start(StackKontext&, const TIEBitmap& erstesBild) override {
        const int w = erstesBild.Width(), h = erstesBild.Height();
        basis_.Allocate(w, h, erstesBild.PixelFormat());
        acc0_.Allocate(w, h, ie48RGB);
        BitmapFill48RGB(acc0_, 0x7FFF, 0x7FFF, 0x7FFF);
        acc1_.Assign(acc0_);
        for (TIEBitmap* p : {&r_, &g_, &b_, &w_}) {
            p->Allocate(w, h, ie32f);
            p->Fill(0.0);
        }
    }

    void BildStapeln(StackKontext& k, TIEBitmap& bild) override {
        band0_->ParsSetzen(bild, acc0_, 0, 0.5f, 0.009f);
        band1_->ParsSetzen(bild, acc1_, 1, 0.5f, 0.002f);
        // Destroying a task waits for it, so every way out of here leaves none running.
        const std::vector<std::shared_ptr<TTask>> tasks{TTask::Create(band0_),
                                                        TTask::Create(band1_)};
        for (const auto& t : tasks) t->Start();
        stufenzeiten::Folge stufe;
        stufe.Weiter("weights");
        k.fokusBild.BFGewichte55to32fa(bild, r_, g_, b_, w_, 1.0f, -1);
        if (k.bildIndex % 3 == 0) {
            stufe.Weiter("preview");
            k.fokusBild.BFGetBitmapfromGewicht(basis_, r_, g_, b_, w_);
            k.RechtsZeigen(basis_);
        }
        stufe.Weiter("wait for the bands");
        TTask::WaitForAll(tasks);
        std::swap(acc0_, band0_->accumulator);
        std::swap(acc1_, band1_->accumulator);
    }

    bool Ergebnis(StackKontext& k) override {
        stufenzeiten::Folge stufe;
        stufe.Weiter("mean, band sum and composition");
        k.fokusBild.BFGetBitmapfromGewicht(basis_, r_, g_, b_, w_);
        reduziert_.Assign(basis_);
        BitmapReduConFakS(reduziert_, 0.95f, 0.03f);
        summe_.Assign(acc0_);
        BFAdd48U(acc1_, summe_);

        if (flagb_commander) {
            Komponieren(k);
        } else {
            TIEBitmap basis48;
            basis48.Assign(reduziert_);
            basis48.SetPixelFormat(ie48RGB);
            const auto offen = std::chrono::steady_clock::now();
            k.host.reworkS2Uebergeben(basis48, acc0_, acc1_);
            // The run is past its last Esc test: an Esc in the rework window cancels nothing,
            // and the time the window was open is the user's, not the stack's.
            flagb_abbruch = false;
            k.wartezeitMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - offen)
                                .count();
        }

        stufe.Weiter("project files");
        bool ok = ProjektdateienSchreiben(k);
        stufe.Weiter("result write");
        const BildAnsicht* rechts = k.host.viewRechts();
        const TIEBitmap& ergebnis =
            rechts && !rechts->IEBitmap().IsEmpty() ? rechts->IEBitmap() : reduziert_;
        if (!k.ErgebnisSpeichern(ergebnis, "Simple2")) ok = false;
        return ok;
    }

    void Freigeben() override {
        for (TIEBitmap* p : {&basis_, &reduziert_, &summe_, &acc0_, &acc1_, &r_, &g_, &b_, &w_})
            p->Clear();
        for (auto* t : {band0_.get(), band1_.get()})
            for (TIEBitmap* p :
                 {&t->image, &t->reduced, &t->blurred, &t->levelBlur, &t->detail, &t->accumulator})
                p->Clear();
    }

private:
    // The automatic composition of a Commander run, shown in the right view.
    void Komponieren(StackKontext& k) {
        const S2Faktor f = S2FaktorBerechnen(reduziert_, summe_);
        Protokoll("freeMF: " + GleitText(f.freeMF) + ";    span0: " + GleitText(f.span0) +
                  ";    factor: " + GleitText(f.factor));
        if (!(f.span0 > 0.0f)) Protokollrot("Detail bands have no spread; no detail added");
        const float w = S2Gewicht(f.factor, static_cast<float>(gb_StackSchaerfe));
        S2BaenderAuftragen(k.fokusBild, acc0_, acc1_, reduziert_, w);
        if (!gflag_16BitRGB) reduziert_.SetPixelFormat(ie24RGB);
        k.RechtsZeigen(reduziert_);
        k.host.processMessages();
    }

    bool Speichern(StackKontext& k, const TIEBitmap& bild, const std::string& name) {
        const std::filesystem::path datei = k.arbeitsOrdner / (name + ".tif");
        std::string fehler;
        SaveOptions opt;
        opt.tiffCompression = TiffCompression::None;
        if (!SaveImageFile(datei, bild, fehler, opt)) {
            Protokollfettrot(fehler);
            return false;
        }
        Protokoll_infolinks("Saved: " + datei.string());
        k.host.processMessages();
        return true;
    }

    bool ProjektdateienSchreiben(StackKontext& k) {
        TIEBitmap mittel48;
        mittel48.Assign(basis_);
        mittel48.SetPixelFormat(ie48RGB);
        bool ok = Speichern(k, mittel48, PYR_MAPMITTEL148S2S);
        mittel48.Clear();
        ok = Speichern(k, summe_, PYR_SUDIFFSS2S) && ok;
        ok = Speichern(k, w_, PYR_NNXWS2S) && ok;
        ok = Speichern(k, acc0_, PYR_SUDIFF0S2S) && ok;
        ok = Speichern(k, acc1_, PYR_SUDIFF1S2S) && ok;
        return ok;
    }

    std::shared_ptr<TTaskBFgetAndAddLaplace3> band0_, band1_;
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
