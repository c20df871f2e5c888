// Drag and drop inside the main window. Drags start in the left file list (its selected files)
// and the left folder tree (its current folder); what they carry is DragDateiliste. The trees,
// the right list, the views and the Commander editor and labels take the drops. A drag holds
// only a private type, so nothing goes to or comes from another program.
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

#include "foundation/BrivelGlobals.h"
#include "foundation/ui/UiConvert.h"
#include "imaging/ui/ImageView.h"
#include "workbench/Dateitransfer.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/BrivelBasis_Sanduhr.h"

namespace {

// The drag's data is empty. The dragged paths live in the form's DragDateiliste, which is filled
// just before the drag starts.
const char* const kZiehTyp = "application/x-brivel-dragliste";

// Starts the drags of the left list and the left tree and hands the drops of every target
// to the form (after the drop event, so that a question box never runs inside it).
class ZiehEreignisse : public QObject {
public:
    // Parented to the form, so it is destroyed with it. The left list and tree viewports are
    // watched for mouse events to start drags. Every drop target's widget gets drops enabled and
    // this filter.
    explicit ZiehEreignisse(TBrivelBasis_Form* form) : QObject(form), f_(form) {
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(f_->dateienLinks.liste),
                                     static_cast<QAbstractItemView*>(f_->dateienLinks.baum)})
            v->viewport()->installEventFilter(this);
        for (QWidget* w : zielWidgets()) {
            w->setAcceptDrops(true);
            w->installEventFilter(this);
        }
    }

protected:
    // Mouse presses and moves go to ziehStart. The three drag event types fall through to the drop
    // handling below. All other events pass untouched.
    bool eventFilter(QObject* w, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
                return ziehStart(w, static_cast<QMouseEvent*>(e));
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                break;
            default:
                return false;
        }
        auto* d = static_cast<QDropEvent*>(e);
        QObject* ziel = zielVon(w);
        if (!ziel) return false;
        // The key hook sees no keys while a drag runs: the drop event tells about Ctrl.
        gb_ctrldown = d->modifiers() & Qt::ControlModifier;
        QObject* quelle = d->source();
        // d->source() is null for drags coming from another application, so those are always
        // refused.
        const bool unser = d->mimeData() && d->mimeData()->hasFormat(kZiehTyp) && quelle;
        bool annehmen = false, kopieren = false;
        // Drops on the Commander editor or its labels are decided by CommanderDragOver and always
        // copy. Every other target uses the DragOver table.
        if (unser && (ziel == f_->seiteCommander.editor || qobject_cast<QLabel*>(ziel))) {
            annehmen = f_->CommanderDragOver(quelle);
            kopieren = true;
        } else if (unser) {
            const ZiehAnnahme a = f_->DragOver(ziel, quelle);
            annehmen = a.annehmen;
            kopieren = a.kopieren;
        }
        // A refused drag event is still consumed, so the target widget never handles it itself.
        if (!annehmen) {
            d->ignore();
            return true;
        }
        d->setDropAction(kopieren ? Qt::CopyAction : Qt::MoveAction);
        d->accept();
        // Only the final drop does any work, and that work is queued. Enter and move events just
        // set the action.
        if (e->type() == QEvent::Drop) abgeben(ziel, quelle, d->position().toPoint());
        return true;
    }

private:
    std::vector<QWidget*> zielWidgets() const {
        // These are viewports, not the views, because the views' drag events arrive at their
        // viewports. The Commander labels are included only if their name starts with "CLabel_".
        std::vector<QWidget*> z = {
            f_->dateienLinks.baum->viewport(),    f_->dateienRechts.baum->viewport(),
            f_->dateienRechts.liste->viewport(),  f_->dateienLinks.liste->viewport(),
            f_->paneLinks().view->viewport(),     f_->paneRechts().view->viewport(),
            f_->seiteCommander.editor->viewport()};
        for (QLabel* l : f_->seiteCommander.seite->findChildren<QLabel*>())
            if (l->objectName().startsWith("CLabel_")) z.push_back(l);
        return z;
    }

    // The control a drop event of watched belongs to (a view for its viewport).
    QObject* zielVon(QObject* watched) const {
        // Returns the scroll area whose viewport was watched. Otherwise it returns the object when
        // it is a QLabel, or null when it is neither.
        for (QAbstractScrollArea* a :
             {static_cast<QAbstractScrollArea*>(f_->dateienLinks.baum),
              static_cast<QAbstractScrollArea*>(f_->dateienRechts.baum),
              static_cast<QAbstractScrollArea*>(f_->dateienLinks.liste),
              static_cast<QAbstractScrollArea*>(f_->dateienRechts.liste),
              static_cast<QAbstractScrollArea*>(f_->paneLinks().view),
              static_cast<QAbstractScrollArea*>(f_->paneRechts().view),
              static_cast<QAbstractScrollArea*>(f_->seiteCommander.editor)})
            if (watched == a->viewport()) return a;
        return qobject_cast<QLabel*>(watched);
    }

    // The tree index is taken now from the drop point, as a persistent index, so it follows model
    // changes until the queued call runs. The QPointers make the call do nothing if the source or
    // target is destroyed first.
    void abgeben(QObject* ziel, QObject* quelle, const QPoint& pos) {
        QPointer<QObject> q(quelle);
        QPersistentModelIndex knoten;
        if (ziel == f_->dateienLinks.baum || ziel == f_->dateienRechts.baum)
            knoten = static_cast<QTreeView*>(ziel)->indexAt(pos);
        QPointer<QObject> z(ziel);
        TBrivelBasis_Form* f = f_;
        // Queued, so the transfer (with its questions and progress) runs after the drop event and
        // the drag's exec have returned.
        QMetaObject::invokeMethod(
            f_,
            [f, z, q, knoten] {
                if (!z || !q) return;
                QObject* quelle = q.data();
                if (z == f->dateienLinks.baum)
                    f->FolderTree_LinksDragDrop(quelle, knoten);
                else if (z == f->dateienRechts.baum)
                    f->FolderTree_RechtsDragDrop(quelle, knoten);
                else if (z == f->dateienRechts.liste)
                    f->FileList_RechtsDragDrop(quelle);
                else if (z == f->paneLinks().view || z == f->paneRechts().view)
                    f->View_DragDrop(z == f->paneLinks().view, quelle);
                else if (z == f->seiteCommander.editor)
                    f->CommanderDragDrop(quelle);
                else if (auto* l = qobject_cast<QLabel*>(z.data()))
                    f->CLabel_DragDrop(quelle, l);
            },
            Qt::QueuedConnection);
    }

    bool ziehStart(QObject* w, QMouseEvent* m) {
        // The filter also sees mouse events from the target widgets. Any widget that is not the
        // left list's or left tree's viewport returns false just below.
        const bool liste = w == f_->dateienLinks.liste->viewport();
        QAbstractItemView* view = liste ? static_cast<QAbstractItemView*>(f_->dateienLinks.liste)
                                        : static_cast<QAbstractItemView*>(f_->dateienLinks.baum);
        if (w != view->viewport()) return false;
        const QPoint pos = m->position().toPoint();
        if (m->type() == QEvent::MouseButtonPress) {
            // A drag can start only from a left-button press on a valid item.
            gedrueckt_ = m->button() == Qt::LeftButton && view->indexAt(pos).isValid();
            start_ = pos;
            return false;
        }
        // The drag waits until the mouse has moved at least the platform's start distance. For
        // example, with a distance of 10, a move of (6,5) has a Manhattan length of 11 and starts
        // it.
        if (!gedrueckt_ || !(m->buttons() & Qt::LeftButton) ||
            (pos - start_).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared, so one press starts at most one drag.
        gedrueckt_ = false;
        if (liste)
            f_->FileList_LinksStartDrag();
        else
            f_->FolderTree_LinksStartDrag();
        auto* drag = new QDrag(view);
        auto* mime = new QMimeData;
        mime->setData(kZiehTyp, QByteArray());
        drag->setMimeData(mime);
        // exec blocks until the drag ends; Move is the default action. Returning true consumes the
        // move event that started it.
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        return true;
    }

    TBrivelBasis_Form* f_;
    bool gedrueckt_ = false;
    QPoint start_;
};

}  // namespace

// Owned by the form through its QObject parent.
void TBrivelBasis_Form::connectZiehen() { new ZiehEreignisse(this); }

void TBrivelBasis_Form::FileList_LinksStartDrag() {
    // Cleared first, so an empty folder leaves no stale paths from an earlier drag.
    DragDateiliste.clear();
    if (dateienLinks.liste->model()->rowCount(dateienLinks.liste->rootIndex()) == 0) return;
    processMessages();
    DragDateiliste = ausgewaehlteDateien(true);
}

void TBrivelBasis_Form::FolderTree_LinksStartDrag() {
    // A tree drag carries just the current folder, or nothing when none is selected.
    DragDateiliste.clear();
    const std::string folder = baumOrdnerLinks();
    if (!folder.empty()) DragDateiliste.push_back(folder);
}

// Source and target are mapped to places, with null or unknown objects becoming Andere.
// ZiehenAnnehmen then decides acceptance and copy from the pair and the Ctrl state.
ZiehAnnahme TBrivelBasis_Form::DragOver(QObject* target, QObject* source) const {
    auto stelle = [this](const QObject* o) {
        if (!o) return ZiehStelle::Andere;
        if (o == dateienLinks.liste) return ZiehStelle::DateilisteLinks;
        if (o == dateienLinks.baum) return ZiehStelle::OrdnerbaumLinks;
        if (o == dateienRechts.liste) return ZiehStelle::DateilisteRechts;
        if (o == dateienRechts.baum) return ZiehStelle::OrdnerbaumRechts;
        if (o == links_->view) return ZiehStelle::ViewLinks;
        if (o == rechts_->view) return ZiehStelle::ViewRechts;
        if (o == PageControl_BildCommand) return ZiehStelle::BildCommandSeiten;
        return ZiehStelle::Andere;
    };
    return ZiehenAnnehmen(stelle(source), stelle(target), gb_ctrldown);
}

// Only drops from the left list transfer anything: files are moved, or copied when Ctrl is held,
// into the folder of the dropped-on node with "/" appended. Ctrl is reset afterwards. The tree is
// refreshed back to the folder it showed before.
void TBrivelBasis_Form::FolderTree_LinksDragDrop(QObject* source, const QModelIndex& node) {
    Sanduhr sanduhr(*this);
    const std::string baum = baumOrdner(true);
    const TransferModus modus = gb_ctrldown ? TransferModus::Kopieren : TransferModus::Verschieben;
    if (source == dateienLinks.liste) {
        if (!DragDateiliste.empty() && node.isValid())
            DateienTransferieren(DragDateiliste,
                                 FromQString(dateienLinks.ordnerModell->filePath(node)) + "/",
                                 modus, "Copy or move Files", *this);
        gb_ctrldown = false;
    }
    baumAktualisieren(true, baum);
    setProgress(0);
}

void TBrivelBasis_Form::FolderTree_RechtsDragDrop(QObject* source, const QModelIndex& node) {
    Sanduhr sanduhr(*this);
    const std::string baum = baumOrdner(false);
    // A folder from the left tree is copied to a destination built from the right side's current
    // folder, not from the dropped-on node. Files from the left list go to the node's folder. Both
    // always copy, whatever the Ctrl state.
    if (!DragDateiliste.empty() && node.isValid()) {
        if (source == dateienLinks.baum && !ordnerRechts().empty()) {
            const std::string q = DragDateiliste.front();
            OrdnerKopieren(q, OrdnerKopierenZiel(q, ordnerRechts()), *this);
        } else if (source == dateienLinks.liste) {
            DateienTransferieren(DragDateiliste,
                                 FromQString(dateienRechts.ordnerModell->filePath(node)) + "/",
                                 TransferModus::Kopieren, "Copy Files", *this);
        }
    }
    baumAktualisieren(false, baum);
    setProgress(0);
}

void TBrivelBasis_Form::FileList_RechtsDragDrop(QObject* source) {
    Sanduhr sanduhr(*this);
    const std::string baum = baumOrdner(false);
    const std::string ziel = ordnerRechts();
    // The target is the right side's current folder, so nothing happens when there is none. Only a
    // folder copy refreshes the right tree.
    if (!DragDateiliste.empty() && !ziel.empty()) {
        if (source == dateienLinks.baum) {
            const std::string q = DragDateiliste.front();
            OrdnerKopieren(q, OrdnerKopierenZiel(q, ziel), *this);
            baumAktualisieren(false, baum);
        } else if (source == dateienLinks.liste) {
            DateienTransferieren(DragDateiliste, ziel + "/", TransferModus::Kopieren, "Copy Files",
                                 *this);
        }
    }
    setProgress(0);
}

void TBrivelBasis_Form::View_DragDrop(bool links, QObject* source) {
    Sanduhr sanduhr(*this);
    if (source == dateienLinks.liste) {
        // Only the first dragged file is loaded into the view, and the view is repainted only when
        // loading succeeded.
        if (!DragDateiliste.empty()) {
            const bool ok = links ? BildLadenLinks(DragDateiliste.front())
                                  : BildLadenRechts(DragDateiliste.front());
            if (ok) repaintView(links ? Ansicht::Links : Ansicht::Rechts);
        }
        gb_ctrldown = false;
    }
    setProgress(0);
}
