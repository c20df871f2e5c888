#include "stacking/FocusSimple1.h"

#include "focus/Stufenzeiten.h"
#include "focus/TFokusparaBild.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelHost.h"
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

    void BildStapeln(StackKontext& k, TIEBitmap& bild) override {
        stufenzeiten::Folge stufe;
        stufe.Weiter("weights");
        Gewichten(k.fokusBild, bild);
        stufe.Weiter("preview");
        Mitteln(k);
        k.RechtsZeigenTauschen(ergebnis_);
    }

    bool Ergebnis(StackKontext& k) override {
        const stufenzeiten::Messung m("result and write");
        Mitteln(k);
        k.paraBild.BitmapParFilterGaussFloS(ergebnis_, 3);
        const TIEBitmap& gezeigt = k.RechtsZeigenTauschen(ergebnis_);
        k.host.processMessages();
        return k.ErgebnisSpeichern(gezeigt, "Simple1");
    }

    void Freigeben() override {
        for (TIEBitmap* p : {&ergebnis_, &r_, &g_, &b_, &w_}) p->Clear();
    }

    uint64_t ErgebnisBytes(int w, int h, TIEPixelFormat tiefe) const override {
        return BildDateiHoechstens(w, h, tiefe);  // Simple1
    }

private:
    // The weighted mean so far into ergebnis_, which may hold the view's former image.
    void Mitteln(StackKontext& k) {
        k.Arbeitsformat(ergebnis_);
        k.fokusBild.BFGetBitmapfromGewicht(ergebnis_, r_, g_, b_, w_);
    }

    void Gewichten(TFokusparaBild& f, TIEBitmap& bild) {
        if (method_ == "S1-S55a")
            f.BFGewichte55to32fa(bild, r_, g_, b_, w_, 1.6f, -1);
        else if (method_ == "S1-Q55")
            f.BFGewichteQ55to32fa(bild, r_, g_, b_, w_, 1.6f, -1);
        else
            f.BFGewichte33to32fa(bild, r_, g_, b_, w_, 1.6f, -1);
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
