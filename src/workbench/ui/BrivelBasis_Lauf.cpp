// The run frame shared by the operation buttons and the Commander.
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTreeView>

#include <exception>

#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "foundation/SpeicherMangel.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/ui/ImageView.h"
#include "workbench/ui/BrivelBasis_Form.h"

namespace {

// Runs its step when the scope is left, by return or by exception; a failing step must not
// replace the exception that is on its way.
template <class F>
class BeimVerlassen {
public:
    explicit BeimVerlassen(F f) : f_(std::move(f)) {}
    BeimVerlassen(const BeimVerlassen&) = delete;
    BeimVerlassen& operator=(const BeimVerlassen&) = delete;
    ~BeimVerlassen() {
        try {
            f_();
        } catch (...) {
            if (std::uncaught_exceptions() == 0) Protokollrot("Closing steps failed");
        }
    }

private:
    F f_;
};

const std::string kUnfertig = "Canceled by user: an unfinished preview, not a result";
const std::string kMitFehlern = "Operation completed with errors - see the log";

std::string ohneTrenner(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

}  // namespace

bool TBrivelBasis_Form::LaufStarten(const LaufArt& art,
                                    const std::function<void(LaufKontext&)>& operation) {
    if (gflag_aktion) return false;
    setBrivelParameters();
    if (art.dateiliste && !CheckImageCount(art.operation)) return false;

    LaufKontext k;
    bool cursor = false;
    bool hinweisGezeigt = false;  // the note went up over an image of the operation
    BeimVerlassen abschluss([&] {
        vorlaeufigAusstehend_ = false;
        k.dateien.clear();
        if (!gflag_16BitRGB && rechts_->model.HasImage()) {
            TIEBitmap& r = rechts_->model.IEBitmap();
            if (r.PixelFormat() != ie24RGB) {
                r.SetPixelFormat(ie24RGB);
                repaintView(Ansicht::Rechts);
                setInfoRechts();
            }
        }
        if (art.abschlussBlock) {
            EndeProtokoll_infolinks(flagb_abbruch);
        } else {
            setInfoLinksColor(INFOLINKS_FARBE_RUHE);
            repaintInfoLinks();
        }
        gflag_aktion = false;
        if (art.vorlaeufigerHinweis) {
            // A cancelled stack leaves its unfinished preview in the right view: say so.
            if (flagb_abbruch && hinweisGezeigt && rechts_->model.HasImage())
                setNameRechts(kUnfertig, RGBFarbe(255, 0, 0));
            else
                setNameRechts("", 0);
        }
        if (art.saveDialogOrdner) SaveDialogRechts_InitialDir = ohneTrenner(k.ordner) + "/brivel/";
        disenableControls(true);
        if (art.speicherZeilen) Protokoll("Final memory status: " + getProcessMemString());
        if (cursor) setBusyCursor(false);
        if (k.fehlgeschlagen && !flagb_commander && std::uncaught_exceptions() == 0) {
            // The label names the failure; a cancelled run keeps its own closing text.
            if (!flagb_abbruch) infolinks(kMitFehlern);
            setInfoLinksColor(clRed);
            repaintInfoLinks();
            if (!k.boxGezeigt || !k.ausnahme.empty())
                messageBox(BrivelHost::MessageKind::Error, "Error",
                           k.ausnahme.empty() ? ERR_PROTOKOLLPRUEFENS
                                              : ERR_PROTOKOLLPRUEFENS + ascii_NL + ascii_NL +
                                                    "Error: " + k.ausnahme,
                           true);
        }
    });

    gflag_retusche = false;
    switchRetuscheControls();
    flagb_abbruch = false;
    gflag_aktion = true;
    k.ordner = ordnerLinks();
    if (art.vorlaeufigerHinweis) {
        // An earlier image in the right view is not the run's: the note waits for the run's
        // own, so a run refused before its first image leaves that image unlabelled.
        if (rechts_->model.HasImage())
            vorlaeufigAusstehend_ = true;
        else
            setNameRechts(TXT_SYMBOLBILDS, RGBFarbe(255, 0, 0));
    }
    if (art.speicherZeilen) Protokoll("Basic memory status: " + getProcessMemString());
    disenableControls(false);
    setBusyCursor(true);
    cursor = true;
    if (art.dateiliste) getDateiliste(k.dateien);
    setInfoLinksColor(clYellow);
    processMessages();
    gb_aktFolderLinks = baumOrdnerLinks();

    // No exception leaves a button's slot: it is logged, fails the run and names itself in
    // the error box.
    // Memory (or a thread) that could not be had is logged as "Not enough memory ...".
    std::string speicher;
    try {
        // Every worker thread runs before the operation needs one.
        TParallel::ArbeiterStarten();
        operation(k);
    } catch (const std::exception& e) {
        speicher = SpeicherMangelZeile(e);
        k.ausnahme =
            speicher.empty() ? std::string("an exception occured (") + e.what() + ")" : speicher;
    } catch (...) {
        k.ausnahme = "an exception occured";
    }
    hinweisGezeigt = art.vorlaeufigerHinweis && !vorlaeufigAusstehend_;
    vorlaeufigAusstehend_ = false;
    if (!k.ausnahme.empty()) {
        Protokollfettrot(speicher.empty() ? "Error: " + k.ausnahme : speicher);
        k.fehlgeschlagen = true;
    }

    if (art.baumZurueck) {
        ordnerZurueckLinks(gb_aktFolderLinks);
        processMessages();
        const QModelIndex cur = dateienLinks.baum->currentIndex();
        if (cur.isValid()) dateienLinks.baum->expand(cur);
        processMessages();
    }
    return true;
}

void TBrivelBasis_Form::vorlaeufigenHinweisNachholen() {
    if (!vorlaeufigAusstehend_) return;
    vorlaeufigAusstehend_ = false;
    setNameRechts(TXT_SYMBOLBILDS, RGBFarbe(255, 0, 0));
}
