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
#include "imaging/ui/ImageView.h"
#include "workbench/Dateitransfer.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/BrivelBasis_Sanduhr.h"

namespace {

const char* const kZiehTyp = "application/x-brivel-dragliste";

std::string ss(const QString& s) { return s.toStdString(); }

// Starts the drags of the left list and the left tree and hands the drops of every target
// to the form (after the drop event, so that a question box never runs inside it).
class ZiehEreignisse : public QObject {
public:
    explicit ZiehEreignisse(TBrivelBasis_Form* form) : QObject(form), f_(form) {
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(f_->FileList_Links),
                                     static_cast<QAbstractItemView*>(f_->FolderTree_Links)})
            v->viewport()->installEventFilter(this);
        for (QWidget* w : zielWidgets()) {
            w->setAcceptDrops(true);
            w->installEventFilter(this);
        }
    }

protected:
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
        const bool unser = d->mimeData() && d->mimeData()->hasFormat(kZiehTyp) && quelle;
        bool annehmen = false, kopieren = false;
        if (unser && (ziel == f_->Commander || qobject_cast<QLabel*>(ziel))) {
            annehmen = f_->CommanderDragOver(quelle);
            kopieren = true;
        } else if (unser) {
            const ZiehAnnahme a = f_->DragOver(ziel, quelle);
            annehmen = a.annehmen;
            kopieren = a.kopieren;
        }
        if (!annehmen) {
            d->ignore();
            return true;
        }
        d->setDropAction(kopieren ? Qt::CopyAction : Qt::MoveAction);
        d->accept();
        if (e->type() == QEvent::Drop) abgeben(ziel, quelle, d->position().toPoint());
        return true;
    }

private:
    std::vector<QWidget*> zielWidgets() const {
        std::vector<QWidget*> z = {
            f_->FolderTree_Links->viewport(), f_->FolderTree_Rechts->viewport(),
            f_->FileList_Rechts->viewport(),  f_->FileList_Links->viewport(),
            f_->View_Links->viewport(),       f_->View_Rechts->viewport(),
            f_->Commander->viewport()};
        for (QLabel* l : f_->Tab_Commander->findChildren<QLabel*>())
            if (l->objectName().startsWith("CLabel_")) z.push_back(l);
        return z;
    }

    // The control a drop event of watched belongs to (a view for its viewport).
    QObject* zielVon(QObject* watched) const {
        for (QAbstractScrollArea* a : {static_cast<QAbstractScrollArea*>(f_->FolderTree_Links),
                                       static_cast<QAbstractScrollArea*>(f_->FolderTree_Rechts),
                                       static_cast<QAbstractScrollArea*>(f_->FileList_Links),
                                       static_cast<QAbstractScrollArea*>(f_->FileList_Rechts),
                                       static_cast<QAbstractScrollArea*>(f_->View_Links),
                                       static_cast<QAbstractScrollArea*>(f_->View_Rechts),
                                       static_cast<QAbstractScrollArea*>(f_->Commander)})
            if (watched == a->viewport()) return a;
        return qobject_cast<QLabel*>(watched);
    }

    void abgeben(QObject* ziel, QObject* quelle, const QPoint& pos) {
        QPointer<QObject> q(quelle);
        QPersistentModelIndex knoten;
        if (ziel == f_->FolderTree_Links || ziel == f_->FolderTree_Rechts)
            knoten = static_cast<QTreeView*>(ziel)->indexAt(pos);
        QPointer<QObject> z(ziel);
        TBrivelBasis_Form* f = f_;
        QMetaObject::invokeMethod(
            f_,
            [f, z, q, knoten] {
                if (!z || !q) return;
                QObject* quelle = q.data();
                if (z == f->FolderTree_Links)
                    f->FolderTree_LinksDragDrop(quelle, knoten);
                else if (z == f->FolderTree_Rechts)
                    f->FolderTree_RechtsDragDrop(quelle, knoten);
                else if (z == f->FileList_Rechts)
                    f->FileList_RechtsDragDrop(quelle);
                else if (z == f->View_Links || z == f->View_Rechts)
                    f->View_DragDrop(z == f->View_Links, quelle);
                else if (z == f->Commander)
                    f->CommanderDragDrop(quelle);
                else if (auto* l = qobject_cast<QLabel*>(z.data()))
                    f->CLabel_DragDrop(quelle, l);
            },
            Qt::QueuedConnection);
    }

    bool ziehStart(QObject* w, QMouseEvent* m) {
        const bool liste = w == f_->FileList_Links->viewport();
        QAbstractItemView* view = liste ? static_cast<QAbstractItemView*>(f_->FileList_Links)
                                        : static_cast<QAbstractItemView*>(f_->FolderTree_Links);
        if (w != view->viewport()) return false;
        const QPoint pos = m->position().toPoint();
        if (m->type() == QEvent::MouseButtonPress) {
            gedrueckt_ = m->button() == Qt::LeftButton && view->indexAt(pos).isValid();
            start_ = pos;
            return false;
        }
        if (!gedrueckt_ || !(m->buttons() & Qt::LeftButton) ||
            (pos - start_).manhattanLength() < QApplication::startDragDistance())
            return false;
        gedrueckt_ = false;
        if (liste)
            f_->FileList_LinksStartDrag();
        else
            f_->FolderTree_LinksStartDrag();
        auto* drag = new QDrag(view);
        auto* mime = new QMimeData;
        mime->setData(kZiehTyp, QByteArray());
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        return true;
    }

    TBrivelBasis_Form* f_;
    bool gedrueckt_ = false;
    QPoint start_;
};

}  // namespace

void TBrivelBasis_Form::connectZiehen() { new ZiehEreignisse(this); }

void TBrivelBasis_Form::FileList_LinksStartDrag() {
    DragDateiliste.clear();
    if (FileList_Links->model()->rowCount(FileList_Links->rootIndex()) == 0) return;
    processMessages();
    DragDateiliste = ausgewaehlteDateien(true);
}

void TBrivelBasis_Form::FolderTree_LinksStartDrag() {
    DragDateiliste.clear();
    const std::string folder = baumOrdnerLinks();
    if (!folder.empty()) DragDateiliste.push_back(folder);
}

ZiehAnnahme TBrivelBasis_Form::DragOver(QObject* target, QObject* source) const {
    auto stelle = [this](const QObject* o) {
        if (!o) return ZiehStelle::Andere;
        if (o == FileList_Links) return ZiehStelle::DateilisteLinks;
        if (o == FolderTree_Links) return ZiehStelle::OrdnerbaumLinks;
        if (o == FileList_Rechts) return ZiehStelle::DateilisteRechts;
        if (o == FolderTree_Rechts) return ZiehStelle::OrdnerbaumRechts;
        if (o == View_Links) return ZiehStelle::ViewLinks;
        if (o == View_Rechts) return ZiehStelle::ViewRechts;
        if (o == PageControl_BildCommand) return ZiehStelle::BildCommandSeiten;
        return ZiehStelle::Andere;
    };
    return ZiehenAnnehmen(stelle(source), stelle(target), gb_ctrldown);
}

void TBrivelBasis_Form::FolderTree_LinksDragDrop(QObject* source, const QModelIndex& node) {
    Sanduhr sanduhr(*this);
    const std::string baum = baumOrdner(true);
    const TransferModus modus = gb_ctrldown ? TransferModus::Kopieren : TransferModus::Verschieben;
    if (source == FileList_Links) {
        if (!DragDateiliste.empty() && node.isValid())
            DateienTransferieren(DragDateiliste, ss(FolderModel_Links->filePath(node)) + "/", modus,
                                 "Copy or move Files", *this);
        gb_ctrldown = false;
    }
    baumAktualisieren(true, baum);
    setProgress(0);
}

void TBrivelBasis_Form::FolderTree_RechtsDragDrop(QObject* source, const QModelIndex& node) {
    Sanduhr sanduhr(*this);
    const std::string baum = baumOrdner(false);
    if (!DragDateiliste.empty() && node.isValid()) {
        if (source == FolderTree_Links && !ordnerRechts().empty()) {
            const std::string q = DragDateiliste.front();
            OrdnerKopieren(q, OrdnerKopierenZiel(q, ordnerRechts()), *this);
        } else if (source == FileList_Links) {
            DateienTransferieren(DragDateiliste, ss(FolderModel_Rechts->filePath(node)) + "/",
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
    if (!DragDateiliste.empty() && !ziel.empty()) {
        if (source == FolderTree_Links) {
            const std::string q = DragDateiliste.front();
            OrdnerKopieren(q, OrdnerKopierenZiel(q, ziel), *this);
            baumAktualisieren(false, baum);
        } else if (source == FileList_Links) {
            DateienTransferieren(DragDateiliste, ziel + "/", TransferModus::Kopieren, "Copy Files",
                                 *this);
        }
    }
    setProgress(0);
}

void TBrivelBasis_Form::View_DragDrop(bool links, QObject* source) {
    Sanduhr sanduhr(*this);
    if (source == FileList_Links) {
        if (!DragDateiliste.empty()) {
            const bool ok = links ? BildLadenLinks(DragDateiliste.front())
                                  : BildLadenRechts(DragDateiliste.front());
            if (ok) repaintView(links ? Ansicht::Links : Ansicht::Rechts);
        }
        gb_ctrldown = false;
    }
    setProgress(0);
}
