/*
 * Runs the S1 stack through the shared stack frame (StackRahmenAusfuehren). S1Arbeit keeps four
 * float planes of weighted red, green, blue and weight sums, which Start allocates and BildStapeln
 * relies on, so Start must come first. Each image adds its weights while the running mean is
 * shown. Ergebnis divides the sums into the final mean, blurs it and saves it as "Simple1".
 */
#include "stacking/FocusSimple1.h"

#include "focus/Stufenzeiten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelHost.h"
#include "stacking/SpeicherPosten.h"
#include "stacking/Speicherplatz.h"
#include "stacking/StackRahmen.h"

namespace {

class S1Arbeit : public StackArbeit {
public:
    explicit S1Arbeit(std::string method) : method_(std::move(method)) {}

    void Start(StackKontext& k, const TIEBitmap& erstesBild) override {
        k.Arbeitsformat(ergebnis_);
        // New pixels are zero: the sums start empty.
        for (TIEBitmap* p : {&r_, &g_, &b_, &w_})
            p->Allocate(erstesBild.Width(), erstesBild.Height(), ie32f);
    }

    // The weights and, in the same pass, the preview: the weighted mean so far.
    void BildStapeln(StackKontext& k, TIEBitmap& bild) override {
        const stufenzeiten::Messung m("weights and preview");
        // Reset to the working format on every pass, because the swap with the right view can
        // leave the view's former image in ergebnis_.
        k.Arbeitsformat(ergebnis_);
        // One pass adds this image's weights to r_, g_, b_ and w_ and writes the weighted mean so
        // far into ergebnis_ for the preview.
        k.fokusBild.GewichteUndMittel(Art(), bild, r_, g_, b_, w_, nullptr, 1.6f, ergebnis_);
        k.RechtsZeigenTauschen(ergebnis_);
    }

    bool Ergebnis(StackKontext& k) override {
        const stufenzeiten::Messung m("result and write");
        Mitteln(k);
        // The Gauss blur of width 3 is applied only to the final mean, so the previews shown per
        // image stay unblurred.
        k.paraBild.BitmapParFilterGaussFloS(ergebnis_, 3);
        const TIEBitmap& gezeigt = k.RechtsZeigenTauschen(ergebnis_);
        k.host.processMessages();
        return k.ErgebnisSpeichern(gezeigt, "Simple1");
    }

    void Freigeben() override {
        for (TIEBitmap* p : {&ergebnis_, &r_, &g_, &b_, &w_}) p->Clear();
    }

    // Simple1, ZIP, in the working depth.
    uint64_t ErgebnisBytes(int w, int h, TIEPixelFormat tiefe) const override {
        return TiffZipHoechstens(w, h, tiefe);
    }

    uint64_t SpeicherBytes(int w, int h, TIEPixelFormat tiefe) const override {
        // The estimate is four ie32f planes for the sums plus one image in the working depth.
        return SpeicherSumme({
            {"the weighted sums of red, green, blue and the weights", Bilder(4, w, h, ie32f)},
            {"the mean, shown after each image and blurred into the result",
             Bilder(1, w, h, tiefe)},
        });
    }

private:
    // The weighted mean so far into ergebnis_, which may hold the view's former image.
    void Mitteln(StackKontext& k) {
        k.Arbeitsformat(ergebnis_);
        k.fokusBild.BFGetBitmapfromGewicht(ergebnis_, r_, g_, b_, w_);
    }

    // "S1-S33", an empty method or any unknown text all fall through to the 3x3 weighting.
    TFokusparaBild::Art Art() const {
        if (method_ == "S1-S55a") return TFokusparaBild::Art::A55;
        if (method_ == "S1-Q55") return TFokusparaBild::Art::Q55;
        return TFokusparaBild::Art::A33;
    }

    std::string method_;
    TIEBitmap ergebnis_, r_, g_, b_, w_;
};

}  // namespace

bool FocusSimple1(const std::vector<std::string>& files, const std::string& folder,
                  const std::string& method) {
    static const StackTexte texte{
        "Prepare simple stack 1",
        ": Simple Stack 1",
        "Simple stack 1 - processing image ",
        "Simple stack 1 done",
        "Simple stack 1 done;  Duration: ",
        "Simple stack 1 done;  No images processed",
        "S1: Serious internal Error",
    };
    S1Arbeit arbeit(method);
    return StackRahmenAusfuehren(files, folder, texte, arbeit);
}
