// The stacking buttons: each starts its pipeline inside the run frame.
#include <QAbstractButton>
#include <QLabel>
#include <QSlider>

#include <array>
#include <functional>

#include <filesystem>
#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "foundation/SystemUtils.h"
#include "imaging/ui/ImageView.h"

#include "stacking/Collage00.h"
#include "stacking/CreateSubfolder.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "stacking/FocusSubStack.h"
#include "stacking/HDR00.h"
#include "stacking/Mitteln00.h"
#include "stacking/ReworkEintritt.h"
#include "workbench/ui/BrivelBasis_Form.h"

namespace {

// Which alignment a button runs with: as the expert page's boxes say, none at all, or shift only.
enum class Ausrichtung { WieBoxen, Keine, NurShift };

// Each entry ties a button's object name to an alignment mode and a pipeline. Stack_Click finds
// the entry by comparing the clicked button's objectName with `button`, so these strings must
// match the UI's object names exactly.
struct StackEintrag {
    const char* button;
    Ausrichtung ausrichtung;
    // Returns true on success; Stack_Click stores the negation in the run context's
    // fehlgeschlagen.
    bool (*pipeline)(const LaufKontext& k);  // the stack's result
};

// These wrappers fit each stacking function to the table's one pointer type, passing on the run's
// files and output folder together with fixed extra arguments.
bool simple1(const LaufKontext& k) { return FocusSimple1(k.dateien, k.ordner, "S1-S55a"); }
bool simple2(const LaufKontext& k) { return FocusSimple2(k.dateien, k.ordner, "S2-S33"); }
bool pyramide(const LaufKontext& k) { return FocusP148(k.dateien, k.ordner, false); }
bool mitteln(const LaufKontext& k) { return Mitteln00(k.dateien, k.ordner, false); }
bool substack(const LaufKontext& k) { return FocusSubStack(k.dateien, k.ordner); }

// Beginner and expert buttons of one kind share a pipeline and differ only in alignment. Expert
// buttons keep whatever the expert page's boxes set. Beginner focus stacks run without alignment,
// and beginner averaging runs with shift only.
const std::array kStacks{
    StackEintrag{"Button_Averagebeginner", Ausrichtung::NurShift, &mitteln},
    StackEintrag{"Button_Averageexpert", Ausrichtung::WieBoxen, &mitteln},
    StackEintrag{"Button_FocusS1beginner", Ausrichtung::Keine, &simple1},
    StackEintrag{"Button_FocusS1expert", Ausrichtung::WieBoxen, &simple1},
    StackEintrag{"Button_FocusS2beginner", Ausrichtung::Keine, &simple2},
    StackEintrag{"Button_FocusS2expert", Ausrichtung::WieBoxen, &simple2},
    StackEintrag{"Button_FocusP1beginner", Ausrichtung::Keine, &pyramide},
    StackEintrag{"Button_FocusP1expert", Ausrichtung::WieBoxen, &pyramide},
    StackEintrag{"Button_FocusSubStackexpert", Ausrichtung::WieBoxen, &substack},
};

// For WieBoxen the global flags are left as they are. Otherwise the shift flag is set only for
// NurShift, and both scale flags are cleared. For example, Keine gives shift false, scale SI false
// and scale SE false. These are globals, so the values stay in force after the run ends.
void setzeAusrichtung(Ausrichtung a) {
    if (a == Ausrichtung::WieBoxen) return;
    gflag_StackShiftSI = a == Ausrichtung::NurShift;
    gflag_StackScaleSI = false;
    gflag_StackScaleSE = false;
}

}  // namespace

// Buttons missing from the form are skipped. Each stack button's lambda captures the button
// itself, so Stack_Click gets it as the sender to look up in kStacks.
void TBrivelBasis_Form::connectStacks() {
    for (const StackEintrag& e : kStacks) {
        auto* b = findChild<QAbstractButton*>(e.button);
        if (!b) continue;
        connect(b, &QAbstractButton::clicked, this, [this, b] { Stack_Click(b); });
    }
    for (const char* name : {"Button_FocusFinishS2beginner", "Button_FocusFinishS2expert"})
        if (auto* b = findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, [this] { Button_FocusFinishS2Click(); });
    for (const char* name : {"Button_FocusFinishP1beginner", "Button_FocusFinishP1expert"})
        if (auto* b = findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, [this] { Button_ReworkP1Click(); });
    for (const char* name : {"Button_0HDRStack", "Button_HDRStapelSimple"})
        if (auto* b = findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, [this] { Button_HDRStapelSimpleClick(); });
    if (auto* b = findChild<QAbstractButton*>("Button_Collage"))
        connect(b, &QAbstractButton::clicked, this, [this] { Button_CollageClick(); });
    if (auto* b = findChild<QAbstractButton*>("Button_CreateProjectFolder"))
        connect(b, &QAbstractButton::clicked, this, [this] { Button_0CreateProjectFolderClick(); });
    // Both stay null when the form has no button of that name.
    seiteBeginner.s1 = findChild<QAbstractButton*>("Button_FocusS1beginner");
    seiteExpert.s1 = findChild<QAbstractButton*>("Button_FocusS1expert");
}

// The right name and the left info line are cleared and painted light grey. The info widget is
// repainted at once, so the blank state shows before the run takes over.
void TBrivelBasis_Form::Stack_Click(QObject* sender) {
    setNameRechts("", 0);
    setInfoLinksText("");
    setInfoLinksColor(RGBFarbe(245, 245, 245));
    oben.info->repaint();

    // When the sender is null or matches no table entry, eintrag stays null. The run still starts,
    // but its body does nothing.
    const StackEintrag* eintrag = nullptr;
    for (const StackEintrag& e : kStacks)
        if (sender && sender->objectName() == e.button) eintrag = &e;

    LaufArt art;
    art.operation = "stacking";
    art.vorlaeufigerHinweis = true;
    art.speicherZeilen = true;
    art.saveDialogOrdner = true;
    // The lambda keeps a pointer into the static table, which outlives the run.
    LaufStarten(art, [eintrag](LaufKontext& k) {
        if (!eintrag) return;
        setzeAusrichtung(eintrag->ausrichtung);
        k.fehlgeschlagen = !eintrag->pipeline(k);
    });
}

// Unlike the stack buttons, rework runs directly on the left tree's current folder, not through
// LaufStarten. Afterwards the right bitmap is converted to ie24RGB, unless it is empty or 16-bit
// RGB output is enabled. Then it is fitted and repainted.
void TBrivelBasis_Form::reworkKlick(bool p1) {
    const std::string art = p1 ? "P1" : "S2";
    setBrivelParameters();
    Protokoll("Start reworking " + art + " - memory status: " + getProcessMemString());
    const std::string ordner = baumOrdnerLinks();
    if (p1)
        ReworkP1(ordner, false);
    else
        ReworkS2(ordner, false);
    Protokoll("Reworking " + art + " complete - memory status: " + getProcessMemString());
    TIEBitmap& r = rechts_->model.IEBitmap();
    if (!gflag_16BitRGB && !r.IsEmpty() && r.PixelFormat() != ie24RGB) r.SetPixelFormat(ie24RGB);
    rechts_->view->fit();
    repaintView(Ansicht::Rechts);
    setInfoRechts();
}

void TBrivelBasis_Form::Button_ReworkP1Click() { reworkKlick(true); }

void TBrivelBasis_Form::Button_FocusFinishS2Click() { reworkKlick(false); }

void TBrivelBasis_Form::Button_HDRStapelSimpleClick() {
    setInfoLinksText("");
    setInfoLinksColor(RGBFarbe(245, 245, 245));
    oben.info->repaint();
    LaufArt art;
    art.operation = "HDR";
    // The slider values are read here on the UI side and captured by value. Without the sliders
    // the defaults apply: factor 49 of 100 and structure 10, so 10 / 10 gives 1.0. A structure
    // slider at 15 would give 1.5.
    const int fak = seiteExpert.hdrFaktor ? seiteExpert.hdrFaktor->value() : 49;
    const int fakMax = seiteExpert.hdrFaktor ? seiteExpert.hdrFaktor->maximum() : 100;
    const float struktur =
        static_cast<float>(seiteExpert.hdrStruktur ? seiteExpert.hdrStruktur->value() : 10) / 10.0f;
    LaufStarten(art, [fak, fakMax, struktur](LaufKontext& k) {
        k.fehlgeschlagen = !HDR00(k.dateien, k.ordner, fak, fakMax, struktur, false);
        // The left info line reports cancel or completion depending on the global abort flag, even
        // when HDR00 failed.
        Protokoll_infolinks(flagb_abbruch ? "Operation canceled by user" : "Operation completed");
    });
}

void TBrivelBasis_Form::Button_CollageClick() {
    LaufArt art;
    art.operation = "average";
    art.abschlussBlock = false;
    LaufStarten(art, [](LaufKontext& k) {
        // This sets the global shift flag, and it stays set after the collage.
        gflag_StackShiftSI = true;
        k.fehlgeschlagen = !Collage00(k.dateien, k.ordner, false);
    });
}

// Trailing slashes are stripped, but a lone "/" is kept. For example, "/a/b//" becomes "/a/b". The
// size check stops a root path from becoming empty.
void TBrivelBasis_Form::Button_0CreateProjectFolderClick() {
    std::string baum = baumOrdnerLinks();
    while (baum.size() > 1 && baum.back() == '/') baum.pop_back();
    LaufArt art;
    art.operation = "create project subfolder";
    art.baumZurueck = false;
    // The copy processes events: the busy flag keeps the window from closing under it.
    art.abschlussBlock = false;
    LaufStarten(art, [baum](LaufKontext& k) {
        // With no files in the run, nothing is copied.
        if (!k.dateien.empty()) CreateSubfolder(k.dateien, baum);
    });
    // This is checked after LaufStarten returns. Any filesystem error lands in ec, which makes
    // is_directory false, so the folder is simply not opened.
    const std::filesystem::path ziel = std::filesystem::path(baum) / "brivelproject";
    std::error_code ec;
    if (std::filesystem::is_directory(ziel, ec)) oeffneOrdnerLinks(ziel.string());
}
