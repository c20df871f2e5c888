// The middle column: combining the two views, matching their sizes, aligning the left image to
// the right one, and the drops of a left-list file onto four of the combining buttons.
#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListView>
#include <QSpinBox>

#include <filesystem>

#include "focus/ScaleDiffTasks.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Strecken.h"
#include "imaging/align/Verschieben.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/twoimage/BildZweiLogik.h"
#include "imaging/twoimage/BildZweiMitteln.h"
#include "imaging/twoimage/BildZweiSummen.h"
#include "imaging/ui/ImageView.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/BrivelBasis_Sanduhr.h"

namespace {

// One combining button: its operation, the object name it is looked up by, and whether a file may
// be dropped onto it.
struct MitteEintrag {
    MitteOp op;
    const char* button;
    bool dropZiel;
};

// Only the first four entries accept drops. The three logical operations react to clicks only.
constexpr MitteEintrag kMitte[] = {
    {MitteOp::Mitteln, "Button_mitteMitteln", true},
    {MitteOp::Multi, "Button_mitteMulti", true},
    {MitteOp::Subtrahieren, "Button_mitteSubtrahieren", true},
    {MitteOp::Addieren, "Button_mitteAddieren", true},
    {MitteOp::LogischUnd, "Button_mitteLogischUnd", false},
    {MitteOp::LogischOr, "Button_mitteLogischOr", false},
    {MitteOp::LogischXOr, "Button_mitteLogischXOr", false},
};

// The error box of a failed alignment estimate; texts without the final full stop for the
// shift test.
void ausrichtFehler(BrivelHost& host, int code, bool punkt) {
    // The estimators report failure through these negative codes. Any other code leaves text null
    // and shows no box.
    const char* text = code == -200013
                           ? "Cannot handle the pixelformat of the image. Processing impossible"
                       : code == -200002 ? "Different image size. Processing impossible"
                       : code == -200001 ? "Different pixel formats. Processing impossible"
                                         : nullptr;
    if (text)
        host.messageBox(BrivelHost::MessageKind::Error, "Brivel",
                        std::string(text) + (punkt ? "." : ""), true);
}

// Clears gflag_dontDisturb and the cursor however the alignment ends.
struct AusrichtungLaeuft {
    BrivelHost& host;
    // On entry this also clears flagb_abbruch. The destructor does not restore that flag.
    explicit AusrichtungLaeuft(BrivelHost& h) : host(h) {
        flagb_abbruch = false;
        gflag_dontDisturb = true;
        host.setBusyCursor(true);
    }
    ~AusrichtungLaeuft() {
        gflag_dontDisturb = false;
        host.setBusyCursor(false);
    }
};

}  // namespace

// Buttons are found by object name, and a missing one is skipped silently. op is copied into each
// lambda so every button keeps its own operation.
void TBrivelBasis_Form::connectPaare() {
    for (const MitteEintrag& e : kMitte) {
        auto* b = findChild<QAbstractButton*>(e.button);
        if (!b) continue;
        const MitteOp op = e.op;
        connect(b, &QAbstractButton::clicked, this,
                [this, op] { Button_mitteKombinierenClick(op); });
        // Drop-target buttons are filtered by this form. The stored mitteOp property is what
        // mitteEreignis reads back to know both that a button is a target and which operation it
        // stands for.
        if (e.dropZiel) {
            b->setAcceptDrops(true);
            b->installEventFilter(this);
            b->setProperty("mitteOp", static_cast<int>(op));
        }
    }
    // The remaining middle-column buttons, each bound to its member handler by object name.
    const std::pair<const char*, void (TBrivelBasis_Form::*)()> andere[] = {
        {"Button_mitteDimensionenanpassenRechts",
         &TBrivelBasis_Form::Button_mitteDimensionenanpassenRechtsClick},
        {"Button_mitteDimensionenanpassenLinks",
         &TBrivelBasis_Form::Button_mitteDimensionenanpassenLinksClick},
        {"Button_mitteVerschieben", &TBrivelBasis_Form::Button_mitteVerschiebenClick},
        {"Button_mitteVergroessern", &TBrivelBasis_Form::Button_mitteVergroessernClick},
        {"Button_mitteVerschiebenTest", &TBrivelBasis_Form::Button_mitteVerschiebenTestClick},
        {"Button_mitteVergroessernTest", &TBrivelBasis_Form::Button_mitteVergroessernTestClick},
    };
    for (auto [name, handler] : andere)
        if (auto* b = findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, [this, h = handler] { (this->*h)(); });
}

// Objects without a mitteOp property return false, so their events pass on untouched. Drag enter
// and move events are always consumed, accepted only for drags from the left file list. Ctrl
// pressed makes the drop a copy, otherwise a move.
bool TBrivelBasis_Form::mitteEreignis(QObject* watched, QEvent* event) {
    const QVariant op = watched->property("mitteOp");
    if (!op.isValid()) return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // The cast also holds for DragEnter, since QDragEnterEvent derives from QDragMoveEvent.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (Button_mitteDragOver(e->source())) {
            e->setDropAction(gb_ctrldown ? Qt::CopyAction : Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        Button_mitteDragDrop(static_cast<MitteOp>(op.toInt()), e->source());
        e->acceptProposedAction();
        return true;
    }
    return false;
}

// Combines quelle into ziel in place. Averaging takes the two weights from the spin boxes as
// floats. The contrast stretch afterwards applies only to subtraction and addition, and only when
// kontrast is set.
void TBrivelBasis_Form::mitteAnwenden(MitteOp op, const TIEBitmap& quelle, TIEBitmap& ziel,
                                      bool kontrast) {
    switch (op) {
        case MitteOp::Mitteln:
            BitmapsMitteln(quelle, ziel, static_cast<float>(seiteBilder.gewichtLinks->value()),
                           static_cast<float>(seiteBilder.gewichtRechts->value()));
            break;
        case MitteOp::Multi:
            BitmapsMulti1(quelle, ziel);
            break;
        case MitteOp::Subtrahieren:
            BitmapsDiff_plus(quelle, ziel);
            break;
        case MitteOp::Addieren:
            BitmapsAdd(quelle, ziel);
            break;
        case MitteOp::LogischUnd:
            BitmapsAnd(quelle, ziel);
            break;
        case MitteOp::LogischOr:
            BitmapsOr(quelle, ziel);
            break;
        case MitteOp::LogischXOr:
            BitmapsXor(quelle, ziel);
            break;
    }
    if (kontrast && (op == MitteOp::Subtrahieren || op == MitteOp::Addieren)) BitmapContrastS(ziel);
}

// The left image is combined into the right one, with the contrast stretch enabled. Undo is saved
// before the right bitmap is changed.
void TBrivelBasis_Form::Button_mitteKombinierenClick(MitteOp op) {
    BildAnsicht& l = links_->model;
    BildAnsicht& r = rechts_->model;
    if (!l.HasImage() || !r.HasImage()) return;
    Sanduhr sanduhr(*this);
    r.SaveUndo();
    mitteAnwenden(op, l.IEBitmap(), r.IEBitmap(), true);
    repaintView(Ansicht::Rechts);
    setInfoRechts();
    CheckUndoStatusrechts();
}

bool TBrivelBasis_Form::Button_mitteDragOver(QObject* source) const {
    // A null source, such as a drag from another application, is rejected.
    return source && source == dateienLinks.liste;
}

// Does nothing while retouching is active or when the right view is empty. Otherwise it loads the
// first dragged file and combines it into the right image without a contrast stretch. If loading
// fails, nothing changes and no message is shown here.
void TBrivelBasis_Form::Button_mitteDragDrop(MitteOp op, QObject* source) {
    BildAnsicht& r = rechts_->model;
    if (gflag_retusche || !r.HasImage()) return;
    Sanduhr sanduhr(*this);
    if (source == dateienLinks.liste) {
        if (!DragDateiliste.empty()) {
            TIEBitmap geladen;
            std::string fehler;
            if (LoadImageFile(std::filesystem::path(DragDateiliste.front()), geladen, fehler)) {
                r.SaveUndo();
                // The loaded file is converted to the right image's pixel format before combining.
                geladen.SetPixelFormat(r.IEBitmap().PixelFormat());
                mitteAnwenden(op, geladen, r.IEBitmap(), false);
                if (gflag_InitialEinpassen) rechts_->view->fit();
                repaintView(Ansicht::Rechts);
                setInfoRechts();
                CheckUndoStatusrechts();
            }
        }
        // The Ctrl state is cleared after every drop from the left list, whether or not loading
        // succeeded.
        gb_ctrldown = false;
    }
    setProgress(0);
}

// Resamples the right image bilinearly to the left image's size. It then zeroes the copy offsets
// in the brush panel and calls setRetusche.
void TBrivelBasis_Form::Button_mitteDimensionenanpassenRechtsClick() {
    BildAnsicht& l = links_->model;
    BildAnsicht& r = rechts_->model;
    if (!l.HasImage() || !r.HasImage()) return;
    Sanduhr sanduhr(*this);
    r.SaveUndo();
    r.IEBitmap().Resample(l.IEBitmap().Width(), l.IEBitmap().Height(), TResampleFilter::Bilinear);
    repaintView(Ansicht::Rechts);
    setInfoRechts();
    pinselFeld.kopierX->setValue(0);
    pinselFeld.kopierY->setValue(0);
    setRetusche();
    CheckUndoStatusrechts();
}

// The mirror of the right-side resize: the left image takes the right image's size, and only the
// left undo state is refreshed.
void TBrivelBasis_Form::Button_mitteDimensionenanpassenLinksClick() {
    BildAnsicht& l = links_->model;
    BildAnsicht& r = rechts_->model;
    if (!l.HasImage() || !r.HasImage()) return;
    Sanduhr sanduhr(*this);
    l.SaveUndo();
    l.IEBitmap().Resample(r.IEBitmap().Width(), r.IEBitmap().Height(), TResampleFilter::Bilinear);
    repaintView(Ansicht::Links);
    CheckUndoStatuslinks();
}

// Estimates how far the left image is offset from the right one and shifts the left image by that
// amount. The guard stays alive through the estimate, the shift and the repaint.
void TBrivelBasis_Form::Button_mitteVerschiebenClick() {
    BildAnsicht& l = links_->model;
    BildAnsicht& r = rechts_->model;
    if (!l.HasImage() || !r.HasImage()) return;
    {
        AusrichtungLaeuft laeuft(*this);
        const TDifferenzi d = BitmapsGetShiftPyrMTB(l.IEBitmap(), r.IEBitmap(), 70);
        // A dx at or below -100000 carries an error code, not a shift.
        if (d.dx <= -100000) {
            ausrichtFehler(*this, d.dx, true);
        } else {
            l.SaveUndo();
            // Example: dx 3 and dy -2 give the info text "Left image shifted by 3x / -2y". The
            // shift itself is only in memory.
            const std::string dx = std::to_string(d.dx), dy = std::to_string(d.dy);
            Protokoll("Left image shifted by " + dx + " x pixels and " + dy +
                      " y pixels; image not saved to disk!");
            infolinks("Left image shifted by " + dx + "x / " + dy + "y");
            BitmapVerschiebenAS(l.IEBitmap(), d.dx, d.dy);
        }
        repaintView(Ansicht::Links);
        // The left info colour is reset even after an error.
        setInfoLinksColor(RGBFarbe(245, 245, 245));
        CheckUndoStatuslinks();
    }
}

// Estimates the scale difference and stretches the left image by it. A zero difference shows a
// notice and saves no undo.
void TBrivelBasis_Form::Button_mitteVergroessernClick() {
    BildAnsicht& l = links_->model;
    BildAnsicht& r = rechts_->model;
    if (!l.HasImage() || !r.HasImage()) return;
    {
        AusrichtungLaeuft laeuft(*this);
        const TDifferenzi d = BWGetScaleDiffi4PyrTa(l.IEBitmap(), r.IEBitmap());
        if (d.dx <= -100000) {
            ausrichtFehler(*this, d.dx, true);
        } else if (d.dx != 0 || d.dy != 0) {
            l.SaveUndo();
            BitmapStretchContentS(l.IEBitmap(), d.dx, d.dy);
        } else {
            messageBox(MessageKind::Information, "Brivel", "No rescaling necessary", true);
        }
        repaintView(Ansicht::Links);
        setInfoLinksColor(RGBFarbe(245, 245, 245));
        CheckUndoStatuslinks();
    }
}

// Only reports the estimated shift and changes nothing. It uses the hourglass instead of the
// guard, so gflag_dontDisturb is left as it is. Its error texts omit the full stop.
void TBrivelBasis_Form::Button_mitteVerschiebenTestClick() {
    BildAnsicht& l = links_->model;
    BildAnsicht& r = rechts_->model;
    if (!l.HasImage() || !r.HasImage()) return;
    Sanduhr sanduhr(*this);
    const TDifferenzi d = BitmapsGetShiftPyrMTB(l.IEBitmap(), r.IEBitmap(), 70);
    if (d.dx > -100000)
        messageBox(MessageKind::Information, "Brivel",
                   "Left image needs to be shifted by " + std::to_string(d.dx) + " x and " +
                       std::to_string(d.dy) + "\r\n y pixels;",
                   true);
    else
        ausrichtFehler(*this, d.dx, false);
}

// Only reports the estimated scale difference. Unlike the shift test, its error texts keep the
// full stop.
void TBrivelBasis_Form::Button_mitteVergroessernTestClick() {
    BildAnsicht& l = links_->model;
    BildAnsicht& r = rechts_->model;
    if (!l.HasImage() || !r.HasImage()) return;
    Sanduhr sanduhr(*this);
    const TDifferenzi d = BWGetScaleDiffi4PyrTa(l.IEBitmap(), r.IEBitmap());
    if (d.dx <= -100000)
        ausrichtFehler(*this, d.dx, true);
    else if (d.dx != 0 || d.dy != 0)
        messageBox(MessageKind::Information, "Brivel",
                   "Left image needs to be scaled by \r\n" + std::to_string(d.dx) + " x and " +
                       std::to_string(d.dy) + " y pixels;",
                   true);
    else
        messageBox(MessageKind::Information, "Brivel", "No rescaling necessary", true);
}
