// The stacking buttons: each starts its pipeline inside the run frame.
#include <QAbstractButton>
#include <QLabel>

#include <array>
#include <functional>

#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "stacking/FocusSimple1.h"
#include "workbench/ui/BrivelBasis_Form.h"

namespace {

// Which alignment a button runs with: as the expert page's boxes say, none at all, or shift only.
enum class Ausrichtung { WieBoxen, Keine, NurShift };

struct StackEintrag {
    const char* button;
    Ausrichtung ausrichtung;
    void (*pipeline)(const LaufKontext& k);
};

void simple1(const LaufKontext& k) { FocusSimple1(k.dateien, k.ordner, "S1-S55a"); }

const std::array kStacks{
    StackEintrag{"Button_FocusS1beginner", Ausrichtung::Keine, &simple1},
    StackEintrag{"Button_FocusS1expert", Ausrichtung::WieBoxen, &simple1},
};

void setzeAusrichtung(Ausrichtung a) {
    if (a == Ausrichtung::WieBoxen) return;
    gflag_StackShiftSI = a == Ausrichtung::NurShift;
    gflag_StackScaleSI = false;
    gflag_StackScaleSE = false;
}

}  // namespace

void TBrivelBasis_Form::connectStacks() {
    for (const StackEintrag& e : kStacks) {
        auto* b = findChild<QAbstractButton*>(e.button);
        if (!b) continue;
        connect(b, &QAbstractButton::clicked, this, [this, b] { Stack_Click(b); });
    }
    Button_FocusS1beginner = findChild<QAbstractButton*>("Button_FocusS1beginner");
    Button_FocusS1expert = findChild<QAbstractButton*>("Button_FocusS1expert");
}

void TBrivelBasis_Form::Stack_Click(QObject* sender) {
    setNameRechts("", 0);
    setInfoLinksText("");
    setInfoLinksColor(RGBFarbe(245, 245, 245));
    Label_infoLinks->repaint();

    const StackEintrag* eintrag = nullptr;
    for (const StackEintrag& e : kStacks)
        if (sender && sender->objectName() == e.button) eintrag = &e;

    LaufArt art;
    art.operation = "stacking";
    art.vorlaeufigerHinweis = true;
    art.speicherZeilen = true;
    art.saveDialogOrdner = true;
    LaufStarten(art, [eintrag](LaufKontext& k) {
        if (!eintrag) return;
        setzeAusrichtung(eintrag->ausrichtung);
        eintrag->pipeline(k);
    });
}
