// The folder trees, file lists and path labels: their mouse and key handlers, the popup menus
// of the trees, the lists and the two views, and the list buttons of Panel_Grundfunktionen.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "foundation/BrivelGlobals.h"
#include "foundation/DatumZeit.h"
#include "foundation/Protokoll.h"
#include "foundation/ui/Protokoll_Form.h"
#include "foundation/ui/UiConvert.h"
#include "imaging/ui/ImageView.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "windows/BildbetrachterS_Form.h"
#include "windows/Bildbetrachter_Form.h"
#include "workbench/Dateitransfer.h"
#include "workbench/Ordnerregeln.h"
#include "workbench/ui/BrivelBasis_Dateiliste.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/BrivelBasis_Sanduhr.h"

// Set by FolderTree_MouseDown to the node under the right click, or to empty on a blank area. The
// folder menu entries act on this folder, not on the tree's current one.
std::string ug_FolderLinks_RechtsDownFTPfad;
std::string ug_FolderRechts_RechtsDownFTPfad;

namespace fs = std::filesystem;

namespace {

// Shown by MenuFolderLinks_TransferClick when OrdnerFuerCommandZeile refuses the clicked folder.
const char* const kOrdnerFehler = "This folder name cannot be used in a command line";

// Passes the trees', lists' and path labels' mouse and key events to the form.
class BaumEreignisse : public QObject {
public:
    // One filter object serves all five watched objects. It is parented to the form, so it lives
    // as long as the form does.
    explicit BaumEreignisse(TBrivelBasis_Form* form) : QObject(form), f_(form) {}

protected:
    // The loop tries the left side and then the right side. Returning true swallows an event; the
    // label press returns false, so the label still gets it. The key release and Enter on the left
    // list are only observed and then passed on.
    bool eventFilter(QObject* w, QEvent* e) override {
        const QEvent::Type t = e->type();
        for (bool links : {true, false}) {
            QTreeView* tree = links ? f_->dateienLinks.baum : f_->dateienRechts.baum;
            QLabel* label = links ? f_->dateienLinks.pfad : f_->dateienRechts.pfad;
            // Only the right button is taken over here. Other buttons reach the tree, so it can
            // change its current node as usual.
            if (w == tree->viewport() && t == QEvent::MouseButtonPress) {
                auto* m = static_cast<QMouseEvent*>(e);
                if (m->button() != Qt::RightButton) return false;
                // The right button opens the menu and leaves the current folder alone.
                f_->FolderTree_MouseDown(links, m->button(), m->position().toPoint());
                return true;
            }
            if (w == label && t == QEvent::MouseButtonDblClick) {
                f_->Label_PfadDblClick(links);
                return true;
            }
            if (w == label && t == QEvent::MouseButtonPress) {
                f_->Label_PfadMouseDown(links, static_cast<QMouseEvent*>(e)->button());
                return false;
            }
        }
        if (w == f_->dateienLinks.liste) {
            if (t == QEvent::KeyRelease) f_->FileList_LinksKeyUp(static_cast<QKeyEvent*>(e)->key());
            if (t == QEvent::Enter) f_->FileList_LinksMouseEnter();
        }
        return false;
    }

private:
    TBrivelBasis_Form* f_;
};

// Maps index in place from the proxy to the source model. The index is used together with the
// returned model. When the list's model is not a BrivelDateilisteModell, it returns null and
// leaves index unmapped.
QFileSystemModel* dateiModell(const QListView* list, QModelIndex& index) {
    auto* proxy = qobject_cast<BrivelDateilisteModell*>(list->model());
    if (!proxy) return nullptr;
    index = proxy->mapToSource(index);
    return qobject_cast<QFileSystemModel*>(proxy->sourceModel());
}

// Moves a file or folder to the desktop trash; what the trash cannot take is deleted.
bool inPapierkorb(const QString& path) {
    // The trash lives in the user's data folder; without that folder the trash call would put
    // the file into the working folder, so it is made first.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString imPapierkorb;
    // moveToTrash gives back where the file went. A relative path there means it landed beside the
    // working folder, so it is renamed back to path and then deleted directly below.
    if (QFile::moveToTrash(path, &imPapierkorb)) {
        if (QDir::isAbsolutePath(imPapierkorb)) return true;
        QFile::rename(imPapierkorb, path);
    }
    // A link to a folder is removed with QFile::remove as a link, so removeRecursively never walks
    // into its target.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

}  // namespace

void TBrivelBasis_Form::connectBaeume() {
    auto* filter = new BaumEreignisse(this);
    for (QObject* o :
         {static_cast<QObject*>(dateienLinks.baum->viewport()),
          static_cast<QObject*>(dateienRechts.baum->viewport()),
          static_cast<QObject*>(dateienLinks.pfad), static_cast<QObject*>(dateienRechts.pfad),
          static_cast<QObject*>(dateienLinks.liste)})
        o->installEventFilter(filter);
    // The trees get no context-menu event. Their menu is opened by the filter's right-press
    // handling instead.
    dateienLinks.baum->setContextMenuPolicy(Qt::PreventContextMenu);
    dateienRechts.baum->setContextMenuPolicy(Qt::PreventContextMenu);

    auto menu = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(name);
        return m;
    };
    // slot may be any callable. Connecting with this as context ends the connection when the form
    // goes.
    auto eintrag = [this](QMenu* m, const char* name, const QString& text, auto slot) {
        QAction* a = m->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    // Both trees get the same three entries. Their object names differ only by the side prefix.
    for (bool links : {true, false}) {
        QMenu* m = menu(links ? "PopupMenu_FolderTreeLinks" : "PopupMenu_FolderTreeRechts");
        const QString s = links ? "MenuFolderLinks_" : "MenuFolderRechts_";
        eintrag(m, qPrintable(s + "NeuerOrdner"), "New folder",
                [this, links] { MenuFolder_NeuerOrdnerClick(links); });
        eintrag(m, qPrintable(s + "Loeschen"), "Delete folder",
                [this, links] { MenuFolder_LoeschenClick(links); });
        eintrag(m, qPrintable(s + "Aktualisieren"), "Update folder tree",
                [this, links] { MenuFolder_AktualisierenClick(links); });
        (links ? PopupMenu_FolderTreeLinks : PopupMenu_FolderTreeRechts) = m;
    }
    // Transfer and Open log exist only on the left tree's menu, after the three shared entries.
    eintrag(PopupMenu_FolderTreeLinks, "MenuFolderLinks_Transfer", "Add folder name to Commander",
            [this] { MenuFolderLinks_TransferClick(); });
    eintrag(PopupMenu_FolderTreeLinks, "MenuFolderLinks_OpenLog", "Open log file",
            [this] { MenuFolderLinks_OpenLogClick(); });

    PopupMenu_FileListLinks = menu("PopupMenu_FileListLinks");
    eintrag(PopupMenu_FileListLinks, "MenuFiles_Loeschen", "Delete file(s)",
            [this] { MenuFiles_LoeschenClick(true); });
    eintrag(PopupMenu_FileListLinks, "MenuFiles_Bildbetrachter", "View and analyze image",
            [this] { MenuFiles_BildbetrachterClick(); });
    eintrag(PopupMenu_FileListLinks, "Backupfiles", "Backup files", [this] { BackupfilesClick(); });
    eintrag(PopupMenu_FileListLinks, "MenuFiles_LB", "Open File as left image",
            [this] { MenuFiles_LBClick(); });
    eintrag(PopupMenu_FileListLinks, "MenuFiles_RB", "Open file as right image",
            [this] { MenuFiles_RBClick(); });
    eintrag(PopupMenu_FileListLinks, "MenuFile_OpenExtern", "Open image with external prog",
            [this] { MenuFile_OpenExternClick(); });
    eintrag(PopupMenu_FileListLinks, "MenuFiles_Rename", "Rename File",
            [this] { MenuFiles_RenameClick(); });
    // The right list's menu has only a delete entry. It calls MenuFiles_LoeschenClick with false,
    // so it acts on the right list.
    PopupMenu_FileListRechts = menu("PopupMenu_FileListRechts");
    eintrag(PopupMenu_FileListRechts, "Deletefiles1", "Delete files",
            [this] { MenuFiles_LoeschenClick(false); });
    for (bool links : {true, false}) {
        QMenu* m = menu(links ? "PopupMenu_ViewLinks" : "PopupMenu_ViewRechts");
        eintrag(m, links ? "ViewLinks_Menu_Untersuchen" : "ViewRechts_Menu_Untersuchen",
                "Analyze image", [this, links] { View_Menu_UntersuchenClick(links); });
        eintrag(m, links ? "ViewLinks_Menu_Speichern" : "ViewRechts_Menu_Speichern",
                "Save Image as ..", [this, links] { SpeichernUnterClick(links); });
        // Both entries do nothing on a blank image: they are shown disabled then.
        connect(m, &QMenu::aboutToShow, this, [this, m, links] {
            // Checked at each showing, so the entries follow the image the view holds at that
            // moment.
            const bool bild = !(links ? links_ : rechts_)->model.IsBlank();
            for (QAction* a : m->actions()) a->setEnabled(bild);
        });
        (links ? PopupMenu_ViewLinks : PopupMenu_ViewRechts) = m;
    }

    const std::pair<QWidget*, QMenu*> kontext[] = {
        {dateienLinks.liste, PopupMenu_FileListLinks},
        {dateienRechts.liste, PopupMenu_FileListRechts},
        {links_->view, PopupMenu_ViewLinks},
        {rechts_->view, PopupMenu_ViewRechts},
    };
    // p is in the widget's coordinates and is mapped to global for popup. The bindings are copied
    // into init-captures, because C++17 lambdas cannot capture structured bindings.
    for (auto [w, m] : kontext)
        connect(w, &QWidget::customContextMenuRequested, this,
                [w = w, m = m](const QPoint& p) { m->popup(w->mapToGlobal(p)); });

    connect(dateienLinks.liste, &QAbstractItemView::doubleClicked, this,
            [this] { FileList_LinksDblClick(); });
    connect(dateienRechts.liste, &QAbstractItemView::doubleClicked, this,
            [this] { FileList_RechtsDblClick(); });
    const std::pair<const char*, void (TBrivelBasis_Form::*)()> knoepfe[] = {
        {"Button_selektierenS", &TBrivelBasis_Form::Button_selektierenClick},
        {"Button_deselektierenS", &TBrivelBasis_Form::Button_deselektierenClick},
        {"Button_BildbetrachterS", &TBrivelBasis_Form::Button_BildbetrachterClick},
    };
    // The buttons are found by object name. A button that is not found is skipped without a
    // message.
    for (auto [name, slot] : knoepfe)
        if (auto* b = findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, slot);
}

// ---------------------------------------------------------------------------------------------
// Trees and path labels

std::string TBrivelBasis_Form::baumOrdner(bool links) const {
    // Empty when the tree has no current node.
    const QTreeView* tree = links ? dateienLinks.baum : dateienRechts.baum;
    const QModelIndex cur = tree->currentIndex();
    return cur.isValid()
               ? FromQString((links ? dateienLinks.ordnerModell : dateienRechts.ordnerModell)
                                 ->filePath(cur))
               : std::string();
}

void TBrivelBasis_Form::baumAktualisieren(bool links, const std::string& ordner) {
    // Lets pending model updates arrive first, so the check below sees where the current node
    // ended up.
    processMessages();
    // The file system model may move the current node to its parent while it re-reads a
    // changed folder.
    std::error_code ec;
    // Example: the model moved the current node from /a/b to /a. ordner is /a/b and still a
    // folder, so it is opened again. An empty or vanished ordner leaves the current node as it is.
    if (!ordner.empty() && baumOrdner(links) != ordner && fs::is_directory(ordner, ec)) {
        if (links)
            oeffneOrdnerLinks(ordner);
        else
            oeffneOrdnerRechts(ordner);
        processMessages();
    }
    QTreeView* tree = links ? dateienLinks.baum : dateienRechts.baum;
    const QModelIndex cur = tree->currentIndex();
    if (!cur.isValid()) return;
    tree->expand(cur);
    tree->scrollTo(cur);
}

// Steady-clock milliseconds. It is a replaceable function pointer, and BaumFolgen measures its
// one-second limit with it.
qint64 (*TBrivelBasis_Form::s_baumUhr)() = [] {
    return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
};

namespace {

// How long an opening may keep its folder in view at most.
constexpr qint64 kFolgenMs = 1000;

// The user is at the tree: the pointer is over it or a mouse button is down.
bool zeigerAmBaum(const QTreeView* tree) {
    // A button held anywhere in the application counts, not only over the tree.
    return QGuiApplication::mouseButtons() != Qt::NoButton || tree->underMouse() ||
           tree->viewport()->underMouse();
}

// The row of index lies wholly inside the tree's viewport (its height; the width not counted).
bool zeileImBlick(const QTreeView* tree, const QModelIndex& index) {
    const QRect r = tree->visualRect(index);
    // A row clipped at the top or bottom, or one with an invalid rectangle (not laid out, for
    // example under a collapsed parent), counts as out of view.
    return r.isValid() && r.top() >= 0 && r.bottom() < tree->viewport()->height();
}

// A tree's keep-in-view after an opening: the folder, the listings still to come, the start,
// and whether the folder is centred or only brought into view when it is out of view.
// Anything the user does in the tree ends it, and so does the pointer entering it.
class BaumFolgen : public QObject {
public:
    // Parented to the tree, so it is deleted with the tree.
    BaumFolgen(QTreeView* tree, QFileSystemModel* model)
        : QObject(tree), tree_(tree), model_(model) {}

    void beginnen(const QString& ziel, QStringList offen, bool nurWennVerdeckt) {
        // With no listings pending, ziel_ stays empty and nothing follows. The scroll done by
        // baumZeigen is then all there is.
        ziel_ = offen.isEmpty() ? QString() : ziel;
        offen_ = std::move(offen);
        nurWennVerdeckt_ = nurWennVerdeckt;
        start_ = TBrivelBasis_Form::s_baumUhr();
    }
    void beenden() {
        ziel_.clear();
        offen_.clear();
    }

    // A listing has come in. The opening's own listings keep the folder in view; a listing
    // after them (another program changed a folder) ends the keep-in-view.
    void geladen(const QString& pfad) {
        if (ziel_.isEmpty()) return;
        // Example: offen_ is {/a, /a/b}. Listing /a scrolls and drops /a, listing /a/b scrolls and
        // empties offen_, and a later listing of /c ends the keep-in-view. The sort after the last
        // own listing still scrolls through sortiert.
        if (offen_.isEmpty()) {
            beenden();
            return;
        }
        // When time or the pointer ended it, no path is removed. A listing not in offen_ still
        // scrolls while offen_ is non-empty.
        if (!folgen()) return;
        offen_.removeAll(pfad);
    }

    // The model sorts the rows of a listing after it has come in.
    void sortiert() { folgen(); }

    // Keeps the folder in view while the keep-in-view lasts.
    bool folgen() {
        // Returns whether the keep-in-view still lasts. The time limit and the pointer are checked
        // on every call, so the first listing or sort after one second ends it.
        if (ziel_.isEmpty()) return false;
        if (TBrivelBasis_Form::s_baumUhr() - start_ >= kFolgenMs || zeigerAmBaum(tree_)) {
            beenden();
            return false;
        }
        const QModelIndex idx = model_->index(ziel_);
        // The row may not exist in the model yet; the keep-in-view then goes on without scrolling.
        // The only-when-hidden mode leaves a row that is already fully in view alone, while the
        // centred mode scrolls again each time.
        if (idx.isValid() && !(nurWennVerdeckt_ && zeileImBlick(tree_, idx))) {
            tree_->scrollTo(idx, nurWennVerdeckt_ ? QAbstractItemView::EnsureVisible
                                                  : QAbstractItemView::PositionAtCenter);
            // scrollTo may also scroll sideways; going back to 0 keeps the start of the names
            // visible.
            tree_->horizontalScrollBar()->setValue(0);
        }
        return true;
    }

    // Installed on both the tree and its viewport. It never consumes events.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::Enter:
            case QEvent::DragEnter:
                beenden();
                break;
            default:
                break;
        }
        return false;
    }

private:
    QTreeView* tree_;
    QFileSystemModel* model_;
    QString ziel_;
    QStringList offen_;
    bool nurWennVerdeckt_ = false;
    qint64 start_ = 0;
};

// The tree property under which baumScrollFolgen stores the tree's BaumFolgen.
constexpr const char* kFolgen = "brivelBaumFolgen";

BaumFolgen* folgenVon(QTreeView* tree) {
    // Null for a tree that baumScrollFolgen was not called on. baumZeigen uses the result without
    // a check, so each tree needs baumScrollFolgen before its first baumZeigen.
    return static_cast<BaumFolgen*>(tree->property(kFolgen).value<QObject*>());
}

}  // namespace

void TBrivelBasis_Form::baumScrollFolgen(QTreeView* tree, QFileSystemModel* model) {
    auto* f = new BaumFolgen(tree, model);
    tree->setProperty(kFolgen, QVariant::fromValue<QObject*>(f));
    tree->installEventFilter(f);
    tree->viewport()->installEventFilter(f);
    // actionTriggered fires for the user's own slider actions, not for the programmatic scrolls of
    // folgen, so only the user's scrolling ends it.
    connect(tree->verticalScrollBar(), &QAbstractSlider::actionTriggered, f,
            [f] { f->beenden(); });
    // The model lists folders in the background: rows above the opened folder may appear
    // after the opening.
    connect(model, &QFileSystemModel::directoryLoaded, f,
            [f](const QString& pfad) { f->geladen(pfad); });
    // A layout change follows the model's sorting of new rows, which can push the folder's row
    // away again.
    connect(model, &QAbstractItemModel::layoutChanged, f, [f] { f->sortiert(); });
}

void TBrivelBasis_Form::baumZeigen(bool links, const std::string& folder, bool nurWennVerdeckt) {
    QTreeView* tree = links ? dateienLinks.baum : dateienRechts.baum;
    QFileSystemModel* model = links ? dateienLinks.ordnerModell : dateienRechts.ordnerModell;
    BaumFolgen* f = folgenVon(tree);
    // Any keep-in-view of an earlier opening ends first, even when the folder is not in the model.
    f->beenden();
    const QModelIndex idx = model->index(ToQString(folder));
    if (!idx.isValid()) return;
    // The listings this opening starts: those of the folder and of its ancestors up to the
    // tree's top that were not listed yet.
    QStringList offen;
    // Walks up from the folder and collects nodes not listed yet, stopping at the tree's root
    // index. Example: opening /h/u/p where only /h is listed gives offen = {/h/u/p, /h/u}.
    for (QModelIndex i = idx; i.isValid(); i = i.parent()) {
        if (model->canFetchMore(i)) offen << model->filePath(i);
        if (i == tree->rootIndex()) break;
    }
    // Making the node current would scroll it into view on its own.
    const bool autoScroll = tree->hasAutoScroll();
    // Auto-scroll is switched off only for the only-when-hidden mode and restored at once, so the
    // centred mode still scrolls on setCurrentIndex.
    if (nurWennVerdeckt) tree->setAutoScroll(false);
    tree->setCurrentIndex(idx);
    tree->setAutoScroll(autoScroll);
    tree->expand(idx);
    // A user at the tree keeps their view: no scroll and no keep-in-view.
    if (nurWennVerdeckt && zeigerAmBaum(tree)) return;
    // The centred mode always scrolls. EnsureVisible is used only for a row that is not wholly in
    // view.
    if (!nurWennVerdeckt || !zeileImBlick(tree, idx)) {
        tree->scrollTo(idx, nurWennVerdeckt ? QAbstractItemView::EnsureVisible
                                            : QAbstractItemView::PositionAtCenter);
        tree->horizontalScrollBar()->setValue(0);
    }
    // Starts after the first scroll. The listings started by expand then pull the row back into
    // view until they are done, one second passes or the user acts.
    f->beginnen(model->filePath(idx), std::move(offen), nurWennVerdeckt);
}

void TBrivelBasis_Form::FolderTree_MouseDown(bool links, Qt::MouseButton button,
                                             const QPoint& pos) {
    if (button != Qt::RightButton) return;
    QTreeView* tree = links ? dateienLinks.baum : dateienRechts.baum;
    QFileSystemModel* model = links ? dateienLinks.ordnerModell : dateienRechts.ordnerModell;
    const QModelIndex idx = tree->indexAt(pos);
    (links ? ug_FolderLinks_RechtsDownFTPfad : ug_FolderRechts_RechtsDownFTPfad) =
        idx.isValid() ? FromQString(model->filePath(idx)) : std::string();
    (links ? PopupMenu_FolderTreeLinks : PopupMenu_FolderTreeRechts)
        ->popup(tree->viewport()->mapToGlobal(pos));
}

void TBrivelBasis_Form::Label_PfadDblClick(bool links) {
    QLabel* label = links ? dateienLinks.pfad : dateienRechts.pfad;
    // The label's pfad property holds the full path, whatever the label shows. It is opened with
    // the desktop's handler, and the tree is then refreshed on its current folder.
    const QString path = label->property("pfad").toString();
    if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    baumAktualisieren(links, baumOrdner(links));
}

void TBrivelBasis_Form::Label_PfadMouseDown(bool links, Qt::MouseButton button) {
    QLabel* label = links ? dateienLinks.pfad : dateienRechts.pfad;
    if (button == Qt::RightButton) {
        // The full path, not the shortened text the label shows.
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(label->property("pfad").toString());
        return;
    }
    // The middle button opens the folder whose path is on the clipboard.
    if (button != Qt::MiddleButton) return;
    const QString text = QApplication::clipboard()->text();
    // The clipboard text must name an existing folder. cleanPath removes trailing slashes and dot
    // parts, so "/a/b/../c/" becomes "/a/c".
    if (text.isEmpty() || !QFileInfo(text).isDir()) return;
    const std::string folder = FromQString(QDir::cleanPath(text));
    if (links)
        oeffneOrdnerLinks(folder);
    else
        oeffneOrdnerRechts(folder);
    baumAktualisieren(links, folder);
}

void TBrivelBasis_Form::MenuFolder_NeuerOrdnerClick(bool links) {
    const std::string p =
        links ? ug_FolderLinks_RechtsDownFTPfad : ug_FolderRechts_RechtsDownFTPfad;
    std::error_code ec;
    // p is the right-clicked folder, which is where the new folder goes; the tree's current folder
    // is saved first so the refresh returns to it.
    if (p.empty() || !fs::is_directory(p, ec)) return;
    const std::string ordner = baumOrdner(links);
    const fs::path neu = NeuerOrdnerName(p);
    // create_directory also returns false when neu already exists.
    if (!fs::create_directory(neu, ec)) {
        messageBox(MessageKind::Error, "Brivel",
                   "Folder " + neu.string() + " could not be created: " + ec.message(), true);
        return;
    }
    baumAktualisieren(links, ordner);
}

void TBrivelBasis_Form::MenuFolder_LoeschenClick(bool links) {
    const std::string t =
        links ? ug_FolderLinks_RechtsDownFTPfad : ug_FolderRechts_RechtsDownFTPfad;
    std::string reason;
    // OrdnerLoeschenErlaubt decides with the home folder given. A refusal shows its reason, and
    // nothing is asked or moved.
    if (!OrdnerLoeschenErlaubt(t, FromQString(QDir::homePath()), reason)) {
        messageBox(MessageKind::Error, "Brivel", reason, true);
        return;
    }
    if (!messageBox(MessageKind::Question, "Brivel", OrdnerLoeschenFrage(t), false)) return;
    // The tree leaves the folder (and anything below it) first.
    const std::string aktuell = baumOrdner(links);
    // The tree must not sit in the folder being deleted. Its current folder is t or below t, so
    // the tree opens t's parent first.
    if (!aktuell.empty() && LiegtImOrdner(aktuell, t)) {
        std::string u = t;
        while (u.size() > 1 && u.back() == '/') u.pop_back();
        const std::string eltern = fs::path(u).parent_path().string();
        if (links)
            oeffneOrdnerLinks(eltern);
        else
            oeffneOrdnerRechts(eltern);
        processMessages();
    }
    (links ? gb_aktFolderLinks : gb_aktFolderRechts) = baumOrdner(links);
    if (!inPapierkorb(ToQString(t)))
        messageBox(MessageKind::Error, "Brivel", "Folder " + t + " could not be deleted", true);
    baumAktualisieren(links, links ? gb_aktFolderLinks : gb_aktFolderRechts);
}

void TBrivelBasis_Form::MenuFolder_AktualisierenClick(bool links) {
    baumAktualisieren(links, baumOrdner(links));
}

void TBrivelBasis_Form::MenuFolderLinks_TransferClick() {
    const std::string& p = ug_FolderLinks_RechtsDownFTPfad;
    if (p.empty()) return;
    if (!OrdnerFuerCommandZeile(p)) {
        messageBox(MessageKind::Error, "", kOrdnerFehler, true);
        return;
    }
    // Appends the default command followed by the clicked folder in angle brackets, and only after
    // OrdnerFuerCommandZeile accepts the path.
    CommanderZeileHinzufuegen(gb_defaultCommand + "<" + p + ">");
}

void TBrivelBasis_Form::MenuFolderLinks_OpenLogClick() {
    // The log is looked for in the left tree's folder, not in the right-clicked one.
    const fs::path f = fs::path(baumOrdnerLinks()) / "log.rtf";
    std::error_code ec;
    if (!fs::is_regular_file(f, ec)) {
        messageBox(MessageKind::Information, "Brivel",
                   "File log.rtf" + std::string("\r\n") + "not found in this folder", true);
        return;
    }
    // A load failure shows the exception's text and does not open the log window.
    try {
        ProtokollRichEd().LoadFromFile(f);
    } catch (const std::exception& e) {
        messageBox(MessageKind::Error, "Brivel", e.what(), true);
        return;
    }
    MainMenu_ProtokollFensterClick();
}

// ---------------------------------------------------------------------------------------------
// Lists

std::string TBrivelBasis_Form::listenDatei(bool links) const {
    const QListView* list = links ? dateienLinks.liste : dateienRechts.liste;
    QModelIndex idx = list->currentIndex();
    // Only a current row directly under the list's root counts. No current row, a deeper row or a
    // non-proxy model gives an empty path.
    if (!idx.isValid() || idx.parent() != list->rootIndex()) return {};
    QFileSystemModel* m = dateiModell(list, idx);
    return m ? FromQString(m->filePath(idx)) : std::string();
}

std::vector<std::string> TBrivelBasis_Form::ausgewaehlteDateien(bool links) const {
    const QListView* list = links ? dateienLinks.liste : dateienRechts.liste;
    std::vector<std::string> files;
    // Rows are skipped when the list's model is not the proxy; i is a copy, so mapping it in place
    // leaves the selection untouched.
    for (QModelIndex i : ausgewaehlteZeilen(list))
        if (QFileSystemModel* m = dateiModell(list, i))
            files.push_back(FromQString(m->filePath(i)));
    return files;
}

void TBrivelBasis_Form::FileList_LinksDblClick() {
    const std::string file = listenDatei(true);
    if (file.empty()) return;
    std::string fehler;
    // The option chooses the action: 0 shows the modal viewer, 1 the non-modal viewer, 2 loads the
    // left image and 3 the right image. Any other value does nothing.
    switch (optionenWerte().OptionenDateilisteDblClick) {
        case 0:
            if (!BildbetrachterS_Form) return;
            BildbetrachterS_Form->DateiZeigen(file, fehler);
            // A viewer already open without a modal loop is closed first, so exec shows it modal.
            if (BildbetrachterS_Form->isVisible()) BildbetrachterS_Form->close();
            BildbetrachterS_Form->exec();
            break;
        case 1:
            if (!BildbetrachterS_Form) return;
            BildbetrachterS_Form->DateiZeigen(file, fehler);
            BildbetrachterS_Form->View->viewport()->update();
            if (!BildbetrachterS_Form->isVisible()) BildbetrachterS_Form->show();
            break;
        case 2:
            MenuFiles_LBClick();
            break;
        case 3:
            if (!BildLadenRechts(file)) return;
            // With retouching, the right image must be 24- or 48-bit RGB. Any other pixel format
            // is converted to 24-bit.
            if (gflag_retusche) {
                TIEBitmap& b = rechts_->model.IEBitmap();
                if (b.PixelFormat() != ie24RGB && b.PixelFormat() != ie48RGB)
                    b.SetPixelFormat(ie24RGB);
            }
            repaintView(Ansicht::Rechts);
            setInfoRechts();
            break;
        default:
            break;
    }
}

void TBrivelBasis_Form::FileList_RechtsDblClick() {
    const std::string file = listenDatei(false);
    if (file.empty() || !BildbetrachterS_Form) return;
    std::string fehler;
    BildbetrachterS_Form->DateiZeigen(file, fehler);
    // An already visible viewer only gets the new file; otherwise the viewer is opened modally.
    if (!BildbetrachterS_Form->isVisible()) BildbetrachterS_Form->exec();
}

void TBrivelBasis_Form::FileList_LinksKeyUp(int key) {
    if (key == Qt::Key_Delete) MenuFiles_LoeschenClick(true);
}

void TBrivelBasis_Form::FileList_LinksMouseEnter() { dateienLinks.liste->setFocus(); }

void TBrivelBasis_Form::MenuFiles_LoeschenClick(bool links) {
    // A current file is required, although the selection is what gets deleted. Files that neither
    // the trash nor deletion could remove are skipped without a message.
    if (listenDatei(links).empty()) return;
    const std::vector<std::string> files = ausgewaehlteDateien(links);
    // With one file selected the question names that file.
    const std::string frage =
        files.size() == 1 ? "Delete " + files.front() : std::string("Delete selected Files?");
    if (!messageBox(MessageKind::Question, "Brivel", frage, false)) return;
    for (const std::string& f : files) inPapierkorb(ToQString(f));
    processMessages();
}

void TBrivelBasis_Form::MenuFiles_BildbetrachterClick() {
    const std::string file = listenDatei(true);
    if (file.empty() || !BildbetrachterHisto_Form) return;
    TBildbetrachterHisto_Form* h = BildbetrachterHisto_Form;
    // An open histogram viewer is closed before loading, so exec afterwards shows it modal.
    if (h->isVisible()) h->close();
    std::string fehler;
    if (!h->BildLaden(file, fehler)) {
        messageBox(MessageKind::Error, "Brivel", fehler, true);
        return;
    }
    h->SaveDialog_InitialDir = ToQString(baumOrdnerLinks());
    h->Label_BildName->setText(ToQString(file));
    h->View->viewport()->update();
    h->exec();
}

void TBrivelBasis_Form::BackupfilesClick() {
    const std::string file = listenDatei(true);
    if (file.empty()) return;
    // The Sanduhr object lives to the end of the method.
    Sanduhr sanduhr(*this);
    const std::string ordner = ordnerLinks();
    std::vector<std::string> files;
    getDateiliste(files);
    std::string backup, reason;
    // The left folder is reopened and the tree refreshed even after a failure, and only then is
    // the error shown.
    const bool ok = DateienSichern(files, ordner, getaktDatumString(), backup, reason);
    oeffneOrdnerLinks(ordner);
    baumAktualisieren(true, ordner);
    if (!ok) messageBox(MessageKind::Error, "Brivel", "Backup failed: " + reason, true);
}

void TBrivelBasis_Form::MenuFiles_LBClick() {
    const std::string file = listenDatei(true);
    if (file.empty() || !BildLadenLinks(file)) return;
    repaintView(Ansicht::Links);
}

void TBrivelBasis_Form::MenuFiles_RBClick() {
    const std::string file = listenDatei(true);
    if (file.empty() || !BildLadenRechts(file)) return;
    repaintView(Ansicht::Rechts);
    setInfoRechts();
}

bool TBrivelBasis_Form::ExternOeffnen(const std::string& program, const std::string& file) {
    // The path is the program's one argument, whatever blanks or quotes it holds.
    if (QProcess::startDetached(ToQString(program), {ToQString(file)})) return true;
    messageBox(MessageKind::Error, "Brivel", "The program " + program + " could not be started",
               true);
    return false;
}

void TBrivelBasis_Form::MenuFile_OpenExternClick() {
    const std::string e = optionenWerte().Edit_ExternalProgram;
    const std::string file = listenDatei(true);
    // Nothing happens without a configured program that exists as a file, or without a current
    // file in the left list.
    if (e.empty() || !QFileInfo(ToQString(e)).isFile() || file.empty()) return;
    const std::string ordner = baumOrdner(true);
    ExternOeffnen(e, file);
    baumAktualisieren(true, ordner);
}

void TBrivelBasis_Form::MenuFiles_RenameClick() {
    const std::string file = listenDatei(true);
    if (file.empty()) return;
    bool ok = false;
    // The dialog starts with the file's name only. When it is cancelled, ok stays false and
    // nothing is renamed.
    const QString name =
        QInputDialog::getText(this, "Rename file", "Please edit file name", QLineEdit::Normal,
                              QFileInfo(ToQString(file)).fileName(), &ok);
    if (ok) DateiUmbenennenAnwenden(file, FromQString(name));
}

bool TBrivelBasis_Form::DateiUmbenennenAnwenden(const std::string& file,
                                                const std::string& newName) {
    std::string reason;
    // Any failure gives the same message. On success, processMessages lets the lists pick up the
    // new name.
    if (!DateiUmbenennenImOrdner(file, newName, reason)) {
        messageBox(MessageKind::Error, "Brivel", "Rename failed", true);
        return false;
    }
    processMessages();
    return true;
}

void TBrivelBasis_Form::View_Menu_UntersuchenClick(bool links) {
    BildAnsicht& m = links ? links_->model : rechts_->model;
    if (m.IsBlank() || !BildbetrachterHisto_Form) return;
    TBildbetrachterHisto_Form* h = BildbetrachterHisto_Form;
    h->SaveDialog_InitialDir = ToQString(baumOrdnerLinks());
    // The histogram viewer gets the view's bitmap and parameters; nothing happens on a blank image
    // or without the viewer.
    h->BildSetzen(m.IEBitmap(), m.IOParams());
    h->View->viewport()->update();
    if (h->isVisible()) h->close();
    h->exec();
}

void TBrivelBasis_Form::Button_selektierenClick() {
    // The parameters are set before everything in the left list is selected.
    setBrivelParameters();
    alleAuswaehlen();
}

void TBrivelBasis_Form::Button_deselektierenClick() { dateienLinks.liste->clearSelection(); }

void TBrivelBasis_Form::Button_BildbetrachterClick() {
    // A current file in the left list is required. The viewer opens only when getDateiliste
    // delivers files.
    if (listenDatei(true).empty() || !Bildbetrachter_Form) return;
    std::vector<std::string> files;
    getDateiliste(files);
    if (files.empty()) return;
    Bildbetrachter_Form->BilderOeffnen(files);
    Bildbetrachter_Form->exec();
}
