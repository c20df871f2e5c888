/*
 * Main window of the two-view image workbench, with a left and a right image view, two folder
 * trees, their file lists, and tool pages for beginners and experts. The constructor builds the
 * widgets and connects them; the first showEvent runs FormShow once, which reads the stored
 * settings, sets up the log files, runs the rename step and opens both stored folders. closeEvent
 * asks FormCloseQuery, then runs FormClose once to write the settings and save the log. The views
 * follow each other through viewChange signals, guarded by gflag_NoViewChange, and each file list
 * follows the current folder of its tree. The whole program shares state through globals such as
 * gb_aktFolderLinks, gflag_retusche and the brush values.
 */
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/BrivelBasis_Serienoperationen.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "foundation/TextWriter.h"
#include "foundation/ui/UiConvert.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/ImageView.h"
#include "workbench/Einstellungen.h"
#include "workbench/Parameter.h"
#include "workbench/UmbenennenJournal.h"
#include "workbench/ui/BrivelBasis_Dateiliste.h"

// The first window constructed takes this global pointer; its destructor clears it.
TBrivelBasis_Form* BrivelBasis_Form = nullptr;
bool TBrivelBasis_Form::s_headlessMessages = false;

namespace {

// Folder "brivel" in the user's documents folder (the home folder when none is known).
std::string brivelDokumentOrdner() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    // The trailing "/" lets callers append file names directly, as for log.rtf and Commandlog.txt.
    const QString folder = QDir(docs).filePath("brivel") + "/";
    QDir().mkpath(folder);  // a failure is ignored
    return FromQString(folder);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Key hook

bool BrivelKeyHook::eventFilter(QObject* watched, QEvent* event) {
    // While the application shuts down, no event is handled and the globals are left alone.
    if (QCoreApplication::closingDown()) return false;
    const QEvent::Type t = event->type();
    // ShortcutOverride is included so that Esc is swallowed before any shortcut sees it.
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        // gb_ctrldown follows presses and releases of Ctrl anywhere in the application; a
        // ShortcutOverride for Ctrl changes nothing.
        if (k->key() == Qt::Key_Control) {
            if (t == QEvent::KeyPress) gb_ctrldown = true;
            if (t == QEvent::KeyRelease) gb_ctrldown = false;
        } else if (k->key() == Qt::Key_Escape) {
            // Only a press sets flagb_abbruch; nothing here clears it again.
            if (t == QEvent::KeyPress) flagb_abbruch = true;
            // No window gets the Esc key, nor a shortcut bound to it.
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Construction and shell

TBrivelBasis_Form::TBrivelBasis_Form(QWidget* parent) : QMainWindow(parent) {
    setObjectName("BrivelBasis_Form");
    // Only the first instance becomes the global BrivelBasis_Form.
    if (!BrivelBasis_Form) BrivelBasis_Form = this;
    // The widgets must exist before the connect calls below use them.
    buildUi();
    connectViews();
    connectStacks();
    connectPaare();
    connectWerkzeuge();
    connectRetusche();
    connectCommander();
    connectBaeume();
    connectZiehen();
    SerienKnoepfeVerbinden(*this);
    verbindeOptionen(BrivelOptionen_Form);
    // The undo limit of 20 is set again in FormShow.
    links_->model.SetUndoLimit(20);
    rechts_->model.SetUndoLimit(20);
    // The hook is a child of this window, so it is deleted with it; installed on qApp, it sees the
    // key events of every window.
    qApp->installEventFilter(new BrivelKeyHook(this));
    setBrivelHost(this);
    // Drag cursors: the platform's move and copy cursors serve.
}

TBrivelBasis_Form::~TBrivelBasis_Form() {
    // Both globals are cleared only when they still point at this window.
    if (getBrivelHost() == this) setBrivelHost(nullptr);
    if (BrivelBasis_Form == this) BrivelBasis_Form = nullptr;
}

void TBrivelBasis_Form::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // startupDone_ makes FormShow run on the first show only; closeEvent checks it too, so a
    // window that was never shown writes no settings.
    if (!startupDone_) {
        startupDone_ = true;
        FormShow();
    }
}

void TBrivelBasis_Form::FormShow() {
    processMessages();
    gb_ProgrammName = FromQString(QCoreApplication::applicationFilePath());
    QString working = QCoreApplication::applicationDirPath().trimmed();
    while (working.size() > 1 && working.endsWith('/')) working.chop(1);
    OpenDialog_Commander_InitialDir = FromQString(working);
    gb_AppOrdner = FromQString(working.endsWith('/') ? working : working + "/");
    raise();
    activateWindow();
    // The image file layer is built in: no codec library can be missing.
    QApplication::setStartDragDistance(3);
    links_->model.IOParams().NativePixelFormat = true;
    rechts_->model.IOParams().NativePixelFormat = true;
    DragDateiliste.clear();

    processMessages();
    // Connecting the same options window again returns early, so this call changes nothing when
    // the constructor already made the connections.
    verbindeOptionen(BrivelOptionen_Form);
    getRegVars();
    // The default command is stored with a trailing space.
    gb_defaultCommand = optionenWerte().ComboBox_DefaultCommand + " ";
    // Run after getRegVars, this resets both views to equal widths, whatever width was stored.
    Panel_ViewsegalizeDblClick();

    // The brush globals are taken from the controls after getRegVars has loaded them; the brush
    // edge is twice the radius, e.g. a radius of 15 gives 30.
    gb_Pinselradius = pinselFeld.radius->value();
    gb_Pinselkante = 2 * gb_Pinselradius;
    gb_Pinselhaerte = pinselFeld.haerte->value();
    gb_Pinselopazitaet = pinselFeld.opazitaet->value();

    links_->model.IOParams().TIFF_ZIP = true;
    rechts_->model.IOParams().TIFF_ZIP = true;
    PageControl_BildCommand->setCurrentWidget(seiteBilder.seite);
    rechts_->model.SetUndoLimit(20);
    links_->model.SetUndoLimit(20);
    CheckUndoStatusrechts();
    CheckUndoStatuslinks();
    LinksVeraendert = false;
    gb_RechtsVeraendert = false;

    const std::string docs = brivelDokumentOrdner();
    gb_ProtokollOrdner = docs;
    gb_LogDateiNameRTF = gb_ProtokollOrdner + "log.rtf";
    gb_CommandProtokollOrdner = docs;
    gb_CommandLogDateiNameTXT = gb_CommandProtokollOrdner + "Commandlog.txt";
    // If the command log cannot be created, the error is shown and start-up goes on.
    try {
        gb_CommandLogDatei = TextWriter::CreateNew(gb_CommandLogDateiNameTXT);
    } catch (const std::exception& e) {
        messageBox(MessageKind::Error, "Brivel", e.what(), true);
    }
    gb_CommandOrdner = docs;
    if (!UmbenennenBeimStart({gb_aktFolderLinks, gb_aktFolderRechts})) {
        // Its last line, on the label, says what to do.
        setInfoLinksColor(clRed);
        repaintInfoLinks();
    }

    // The folders are opened only after the rename step has had its chance to work in them.
    oeffneOrdnerLinks(gb_aktFolderLinks);
    oeffneOrdnerRechts(gb_aktFolderRechts);
    pinselFeld.kopierpunkte->setText(QString::fromUtf8("Select copy points"));

    // Applies the beginner or expert layout for the page restored from the settings.
    PageControl_WerkzeugePageChange();
    setDateiListenIcons();
}

bool TBrivelBasis_Form::FormCloseQuery() {
    // A running action (gflag_aktion) blocks closing, but any visible VierBild_Form is closed
    // either way.
    const bool canClose = !gflag_aktion;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "VierBild_Form" && w->isVisible()) w->close();
    return canClose;
}

void TBrivelBasis_Form::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // closing_ keeps FormClose from running twice if closeEvent comes again.
    if (startupDone_ && !closing_) {
        closing_ = true;
        FormClose();
    }
    event->accept();
}

void TBrivelBasis_Form::FormClose() {
    // Settings are written before the log is saved, so a failed log save cannot stop them.
    setRegVars();
    DragDateiliste.clear();
    if (!gb_LogDateiNameRTF.empty()) {
        try {
            ProtokollRichEd().SaveToRtf(gb_LogDateiNameRTF);
        } catch (const std::exception&) {
            // The program log is a convenience; closing goes on.
        }
    }
}

void TBrivelBasis_Form::disenableControls(bool enable) {
    steuerung.panel->setEnabled(enable);
    dateienLinks.panel->setEnabled(enable);
    menue.optionen->setEnabled(enable);
    links_->leiste->setEnabled(enable);
    rechts_->leiste->setEnabled(enable);
    seiteCommander.links->setEnabled(enable);
}

void TBrivelBasis_Form::disenableControlsAllWithoutShiftLeftSel(bool enable) {
    for (QWidget* w : {dateienRechts.panel, dateienLinks.panel, pinselFeld.panel,
                       steuerung.grundfunktionen, static_cast<QWidget*>(steuerung.seiten),
                       rechts_->leiste, links_->leiste, seiteBilder.mitte, seiteCommander.links})
        w->setEnabled(enable);
}

void TBrivelBasis_Form::CheckUndoStatusrechts() {
    // The right view's undo state governs both the image-page undo button and the brush undo
    // button.
    const bool can = rechts_->model.CanUndo();
    seiteBilder.rechtsRueckgaengig->setEnabled(can);
    pinselFeld.rueckgaengig->setEnabled(can);
}

void TBrivelBasis_Form::CheckUndoStatuslinks() {
    seiteBilder.linksRueckgaengig->setEnabled(links_->model.CanUndo());
}

void TBrivelBasis_Form::PageControl_WerkzeugePageChange() {
    // Page 0 is the beginner page and any other page counts as expert; the page being entered
    // takes its sharpness from the other page's control.
    const bool expert = steuerung.seiten->currentIndex() != 0;
    seiteBilder.mitte->setVisible(expert);
    links_->leiste->setVisible(expert);
    rechts_->leiste->setVisible(expert);
    PageControl_BildCommand->setTabVisible(PageControl_BildCommand->indexOf(seiteCommander.seite),
                                           expert);
    if (expert)
        seiteExpert.schaerfe->setValue(seiteBeginner.schaerfe->value());
    else
        seiteBeginner.schaerfe->setValue(seiteExpert.schaerfe->value());
}

void TBrivelBasis_Form::setDateiListenIcons() {
    const int entry = optionenWerte().OptionenDateilisteIcons;
    setDateilisteLook(dateienLinks.liste, entry);
    setDateilisteLook(dateienRechts.liste, entry);
}

void TBrivelBasis_Form::setDateilisteLook(QListView* list, int entry) {
    auto* m = qobject_cast<BrivelDateilisteModell*>(list->model());
    // Only looks 0 to 4 are applied; any other value, or a list without a BrivelDateilisteModell,
    // leaves the list as it is.
    if (!m || entry < 0 || entry > 4) return;
    m->setLook(entry);
    const int s = m->thumbnailSize();
    list->setIconSize(QSize(s, s));
    // Looks 2 and up use icon mode with room for a caption; if thumbnailSize were 96, each grid
    // cell would be 120 by 118.
    if (entry >= 2) {
        list->setViewMode(QListView::IconMode);
        list->setResizeMode(QListView::Adjust);
        list->setGridSize(QSize(s + 24, s + 22));
        list->setWordWrap(true);
    } else {
        list->setViewMode(QListView::ListMode);
        // An empty QSize removes the grid used by icon mode.
        list->setGridSize(QSize());
    }
    // Drags are the window's own (no file names handed to other programs, no item moves).
    list->setDragEnabled(false);
    list->setMovement(QListView::Static);
}

void TBrivelBasis_Form::MainMenuBasis_OptionenClick() {
    if (!BrivelOptionen_Form) return;
    verbindeOptionen(BrivelOptionen_Form);
    // exec is modal; the parameters, list icons and default command are read again only after the
    // dialog returns.
    BrivelOptionen_Form->exec();
    setBrivelParameters();
    setDateiListenIcons();
    gb_defaultCommand = optionenWerte().ComboBox_DefaultCommand + " ";
}

void TBrivelBasis_Form::verbindeOptionen(TBrivelOptionen_Form* optionen) {
    // A repeat connection would run each slot twice, so the same window is skipped; a different
    // one first has the old window's connections to this window removed.
    if (!optionen || optionen == verbundeneOptionen_) return;
    if (verbundeneOptionen_) disconnect(verbundeneOptionen_, nullptr, this, nullptr);
    verbundeneOptionen_ = optionen;
    connect(optionen, &TBrivelOptionen_Form::zweiterOrdnerbaum, this,
            [this](bool show) { setZweiterOrdnerbaum(show); });
    connect(optionen, &TBrivelOptionen_Form::geoeffnet, this,
            [this](bool open) { setDateiControlsEnabled(!open); });
    // Clearing the pointer when the window is destroyed keeps a later call from disconnecting a
    // deleted object.
    connect(optionen, &QObject::destroyed, this, [this] { verbundeneOptionen_ = nullptr; });
}

OptionenWerte TBrivelBasis_Form::optionenWerte() const {
    // With no options window, every option reads as a default-constructed OptionenWerte.
    return BrivelOptionen_Form ? BrivelOptionen_Form->werte() : OptionenWerte{};
}

// Opens the log window once; an open one, maybe behind the main window, comes to the front.
void TBrivelBasis_Form::MainMenu_ProtokollFensterClick() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != "Protokoll_Form") continue;
        if (!w->isVisible()) w->show();
        w->raise();
        w->activateWindow();
    }
}

void TBrivelBasis_Form::MainMenuBasis_InfoClick() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only a hidden info window is opened; a dialog runs modally, so this call returns once it
        // is closed.
        if (w->objectName() != "Brivelinfo_Form" || w->isVisible()) continue;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->exec();
        else
            w->show();
    }
}

void TBrivelBasis_Form::setZweiterOrdnerbaum(bool show) {
    const QList<int> before = Splitter_Haupt->sizes();
    dateienRechts.panel->setVisible(show);
    // A middle pane narrower than 100 gets 211 taken from the right pane, which keeps at least
    // 200. Example: {196, 0, 900} becomes {196, 211, 689}.
    if (show && Splitter_Haupt->sizes().value(1) < 100) {
        QList<int> s = Splitter_Haupt->sizes();
        s[1] = 211;
        s[2] = std::max(200, s[2] - 211);
        Splitter_Haupt->setSizes(s);
    }
    // On hiding, the right pane takes back the width that the middle pane had before.
    if (!show && before.size() == 3) {
        QList<int> s = Splitter_Haupt->sizes();
        s[2] += before[1];
        Splitter_Haupt->setSizes(s);
    }
    processMessages();
}

void TBrivelBasis_Form::setDateiControlsEnabled(bool enable) {
    for (QWidget* w :
         {static_cast<QWidget*>(dateienLinks.liste), static_cast<QWidget*>(dateienRechts.liste),
          static_cast<QWidget*>(dateienLinks.baum), static_cast<QWidget*>(dateienRechts.baum)})
        w->setEnabled(enable);
}

void TBrivelBasis_Form::Panel_ViewsegalizeDblClick() {
    // Splits the panel in two around the middle bar. Example: width 1000, middle bar 80 and handle
    // 6 give 457 on the left and 537 on the right; nothing changes when the left half would be
    // zero or less.
    const int total = seiteBilder.panel->width();
    const int mitte = seiteBilder.mitte->isVisible() ? seiteBilder.mitte->width() : 0;
    const int split = seiteBilder.splitter->handleWidth();
    const int links = (total - mitte - split) / 2;
    if (links > 0) seiteBilder.splitter->setSizes({links, total - split - links});
}

void TBrivelBasis_Form::Check_FocusScaleSEClick() {
    // SE and SI scaling exclude each other: checking one unchecks the other.
    if (seiteExpert.scaleSE->isChecked() && seiteExpert.scaleSI->isChecked())
        seiteExpert.scaleSI->setChecked(false);
}

void TBrivelBasis_Form::Check_FocusScaleSIClick() {
    if (seiteExpert.scaleSI->isChecked() && seiteExpert.scaleSE->isChecked())
        seiteExpert.scaleSE->setChecked(false);
}

// ---------------------------------------------------------------------------------------------
// Parameters and file selection

void TBrivelBasis_Form::setBrivelParameters() {
    // Collects the page values and, when the options window exists, its values, then hands them to
    // uebernehmeParameter.
    ParameterQuelle q;
    q.expertSeite = steuerung.seiten->currentIndex() != 0;
    q.trackStackSchaerfe = seiteExpert.schaerfe->value();
    q.track0StackSchaerfe = seiteBeginner.schaerfe->value();
    q.trackStackStruktur = seiteExpert.struktur->value();
    q.trackStackDenoise = seiteExpert.entrauschen->value();
    q.checkFocusScaleSE = seiteExpert.scaleSE->isChecked();
    q.checkFocusScaleSI = seiteExpert.scaleSI->isChecked();
    q.checkFocusShift = seiteExpert.shift->isChecked();
    q.spinFocusSubStackSize = seiteExpert.subStackGroesse->value();
    q.spinFocusSubStackOverlap = seiteExpert.subStackUeberlappung->value();
    if (BrivelOptionen_Form) {
        const OptionenWerte o = BrivelOptionen_Form->werte();
        q.check16BitRGB = o.Check_16BitRGB;
        q.checkAutomaticBackup = o.Check_AutomaticBackup;
        q.checkDateTimeFiles = o.Check_DateTimeFiles;
        q.checkInitialEinpassen = o.Check_InitialEinpassen;
        q.editAutor = o.Edit_Autor;
        q.editCopyright = o.Edit_Copyright;
    }
    uebernehmeParameter(q);
}

int TBrivelBasis_Form::anzahlAusgewaehlt() const {
    return static_cast<int>(ausgewaehlteZeilen(dateienLinks.liste).size());
}

void TBrivelBasis_Form::alleAuswaehlen() {
    QAbstractItemModel* m = dateienLinks.liste->model();
    const QModelIndex root = dateienLinks.liste->rootIndex();
    const int n = m->rowCount(root);
    // An empty folder returns early, because index(n - 1) would then be invalid.
    if (n == 0) return;
    dateienLinks.liste->selectionModel()->select(
        QItemSelection(m->index(0, 0, root), m->index(n - 1, 0, root)),
        QItemSelectionModel::ClearAndSelect);
}

bool TBrivelBasis_Form::CheckImageCount(const std::string& operationName) {
    // Fewer than two selected files aborts the operation with a warning and a log entry.
    if (anzahlAusgewaehlt() >= 2) return true;
    messageBox(MessageKind::Warning, "Brivel", "Not enough files selected", true);
    Protokoll("Error abort " + operationName + "): Not enough files selected");
    return false;
}

void TBrivelBasis_Form::getDateiliste(std::vector<std::string>& list) {
    list.clear();
    const QModelIndexList sel = ausgewaehlteZeilen(dateienLinks.liste);
    auto* proxy = qobject_cast<BrivelDateilisteModell*>(dateienLinks.liste->model());
    std::vector<std::string> vonOben;
    // Selected rows are mapped through the proxy to full paths, then ordered by ordneDateiliste
    // according to the top-to-bottom check box.
    for (const QModelIndex& i : sel)
        vonOben.push_back(FromQString(dateienLinks.dateiModell->filePath(proxy->mapToSource(i))));
    list = ordneDateiliste(vonOben, steuerung.obenUnten->isChecked());
}

std::string TBrivelBasis_Form::ordnerLinks() const {
    return FromQString(dateienLinks.dateiModell->rootPath());
}
std::string TBrivelBasis_Form::ordnerRechts() const {
    return FromQString(dateienRechts.dateiModell->rootPath());
}

std::string TBrivelBasis_Form::baumOrdnerLinks() const {
    const QModelIndex cur = dateienLinks.baum->currentIndex();
    // With no current tree item, the stored left folder is returned.
    return cur.isValid() ? FromQString(dateienLinks.ordnerModell->filePath(cur))
                         : gb_aktFolderLinks;
}

void TBrivelBasis_Form::oeffneOrdnerLinks(const std::string& folder) {
    baumZeigen(true, folder);
    FolderTree_LinksFolderChange();
}

void TBrivelBasis_Form::oeffneOrdnerRechts(const std::string& folder) {
    baumZeigen(false, folder);
    FolderTree_RechtsFolderChange();
}

void TBrivelBasis_Form::ordnerZurueckLinks(const std::string& folder) {
    // The third argument true marks this as a step back to an earlier folder.
    baumZeigen(true, folder, true);
    FolderTree_LinksFolderChange();
}

void TBrivelBasis_Form::setPfadLabel(QLabel* label, const QString& path) {
    label->setToolTip(path);
    // The path is elided in the middle to fit the label, using at least 40 pixels; the full path
    // goes into the "pfad" property so a resize can elide again from it.
    label->setText(
        label->fontMetrics().elidedText(path, Qt::ElideMiddle, std::max(40, label->width() - 6)));
    label->setProperty("pfad", path);
}

void TBrivelBasis_Form::FolderTree_LinksFolderChange() {
    ordnerWechseln(dateienLinks, gb_aktFolderLinks);
}

void TBrivelBasis_Form::FolderTree_RechtsFolderChange() {
    ordnerWechseln(dateienRechts, gb_aktFolderRechts);
}

// The file list of a side follows its tree's current folder, which becomes the side's folder.
void TBrivelBasis_Form::ordnerWechseln(DateiPane& seite, std::string& aktFolder) {
    const QModelIndex cur = seite.baum->currentIndex();
    // Without a current tree item, the list, the folder and the label are all left as they are.
    if (!cur.isValid()) return;
    const QString path = seite.ordnerModell->filePath(cur);
    auto* proxy = qobject_cast<BrivelDateilisteModell*>(seite.liste->model());
    // setRootPath gives a source index, which must be mapped through the proxy before it becomes
    // the list's root.
    const QModelIndex root = seite.dateiModell->setRootPath(path);
    seite.liste->setRootIndex(proxy->mapFromSource(root));
    aktFolder = FromQString(path);
    setPfadLabel(seite.pfad, path);
}

// ---------------------------------------------------------------------------------------------
// Views

void TBrivelBasis_Form::connectViews() {
    // The right info bar shows nothing while its view is empty, the left one keeps its zoom.
    connect(links_->view, &ImageView::viewChange, this, [this] {
        // gflag_NoViewChange is set while code changes a view itself, so that change is not
        // mirrored back into the other view.
        if (!gflag_NoViewChange) SynchronizeRechts();
        links_->zeigeZoom();
    });
    connect(rechts_->view, &ImageView::viewChange, this, [this] {
        if (!gflag_NoViewChange) SynchronizeLinks();
        setInfoRechts();
    });
    connect(links_->view, &ImageView::mouseEntered, this, [this] { links_->view->setFocus(); });
    connect(rechts_->view, &ImageView::mouseEntered, this, [this] { rechts_->view->setFocus(); });
    // Moving over either view updates both color labels with the same image coordinates.
    connect(links_->view, &ImageView::mouseMoved, this, [this](int x, int y) {
        setLinksFarbLabel(x, y);
        setRechtsFarbLabel(x, y);
    });
    connect(rechts_->view, &ImageView::mouseMoved, this, [this](int x, int y) {
        setRechtsFarbLabel(x, y);
        setLinksFarbLabel(x, y);
    });
}

// Error box of a failed load into a view, naming the file selected in the left list.
void TBrivelBasis_Form::LadefehlerMelden() {
    const QModelIndex cur = dateienLinks.liste->currentIndex();
    const QString sel = cur.isValid()
                            ? dateienLinks.dateiModell->filePath(
                                  qobject_cast<BrivelDateilisteModell*>(dateienLinks.liste->model())
                                      ->mapToSource(cur))
                            : QString();
    messageBox(MessageKind::Error, "Brivel",
               ERR_BILDLADENS + ascii_NL + " (" + FromQString(sel) + ")", false);
}

bool TBrivelBasis_Form::BildLadenLinks(const std::string& name) {
    // Zoom and scroll position are saved before loading so they can be restored unless the options
    // ask for fitting.
    const double zoom = links_->model.Zoom();
    const int vx = links_->model.ViewX(), vy = links_->model.ViewY();
    std::string error;
    if (!links_->laden(name, error)) {
        LadefehlerMelden();
        return false;
    }
    if (optionenWerte().CheckBox_linkseinpassen) {
        // The flag keeps fit or setZoom from starting a view sync; the right view is synced once,
        // explicitly, after the refresh.
        gflag_NoViewChange = true;
        links_->view->fit();
        gflag_NoViewChange = false;
    } else {
        gflag_NoViewChange = true;
        links_->view->setZoom(zoom);
        links_->view->setViewXY(vx, vy);
        gflag_NoViewChange = false;
    }
    links_->view->refresh();
    SynchronizeRechts();
    DateiNameLinks = name;
    links_->name->setText(ToQString(name));
    links_->zeigeZoom();
    CheckUndoStatusrechts();
    // In retouch mode, the left image takes the right image's pixel format when the two differ.
    if (gflag_retusche && rechts_->model.HasImage() &&
        links_->model.IEBitmap().PixelFormat() != rechts_->model.IEBitmap().PixelFormat()) {
        links_->model.IEBitmap().SetPixelFormat(rechts_->model.IEBitmap().PixelFormat());
        repaintView(Ansicht::Links);
    }
    resetRetuschePoints();
    setRetusche();
    setInfoLinks();
    // Unless commander mode is on, loading leaves the commander page for the image page.
    if (!flagb_commander && PageControl_BildCommand->currentWidget() == seiteCommander.seite) {
        PageControl_BildCommand->setCurrentWidget(seiteBilder.seite);
        PageControl_BildCommand->repaint();
    }
    return true;
}

bool TBrivelBasis_Form::BildLadenRechts(const std::string& name) {
    // In retouch mode, the user is asked whether to save the retouched right image before it is
    // replaced.
    if (gflag_retusche && messageBox(MessageKind::Question, "Brivel",
                                     "Would you like to save the retouched image first?", false))
        SpeichernUnterClick(false);
    std::string error;
    if (!rechts_->laden(name, error)) {
        LadefehlerMelden();
        return false;
    }
    rechts_->view->refresh();
    DateiNameRechts = name;
    rechts_->name->setText(ToQString(name));
    // A new right image starts with an empty undo history.
    rechts_->model.ClearUndo();
    CheckUndoStatusrechts();
    SynchronizeLinks();
    setInfoRechts();
    resetRetuschePoints();
    setRetusche();
    const QFileInfo fi(ToQString(name));
    // The save dialog starts in the loaded file's folder, with "/" appended.
    SaveDialogRechts_InitialDir = FromQString(fi.absolutePath() + "/");
    SaveDialogRechts_FileName = name;
    rechts_->zeigeZoom();
    if (!flagb_commander && PageControl_BildCommand->currentWidget() == seiteCommander.seite) {
        PageControl_BildCommand->setCurrentWidget(seiteBilder.seite);
        PageControl_BildCommand->repaint();
    }
    return true;
}

bool TBrivelBasis_Form::BildLaden(const std::string& name) {
    // The right view is loaded first; the left one is loaded only if that succeeds.
    if (!BildLadenRechts(name)) return false;
    return BildLadenLinks(name);
}

void TBrivelBasis_Form::setInfoLinks() { links_->setInfo(); }

void TBrivelBasis_Form::setInfoRechts() { rechts_->setInfo(); }

void TBrivelBasis_Form::setLinksFarbLabel(int x, int y) { links_->setFarbLabel(x, y); }

void TBrivelBasis_Form::setRechtsFarbLabel(int x, int y) { rechts_->setFarbLabel(x, y); }

void TBrivelBasis_Form::SynchronizeRechts() {
    rechts_->folge(*links_);
    links_->zeigeZoom();
    setInfoRechts();
}

void TBrivelBasis_Form::SynchronizeLinks() {
    links_->folge(*rechts_);
    links_->zeigeZoom();
    setInfoRechts();
}

void TBrivelBasis_Form::zoomToggle(ImageView* view) {
    // Any zoom other than 100 goes to 100; at 100 the image is fitted.
    if (view->zoom() != 100.0)
        view->setZoom(100.0);
    else
        view->fit();
}

bool TBrivelBasis_Form::eventFilter(QObject* watched, QEvent* event) {
    // Events that mitteEreignis handles go no further.
    if (mitteEreignis(watched, event)) return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == links_->zoom) {
            zoomToggle(links_->view);
            return true;
        }
        if (watched == rechts_->zoom) {
            zoomToggle(rechts_->view);
            return true;
        }
        if (watched == links_->name) {
            // A double click on the left name label copies that file's folder, without a trailing
            // slash, to the clipboard.
            QString folder = QFileInfo(links_->name->text()).path();
            while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
            QApplication::clipboard()->setText(folder);
            return true;
        }
        for (QObject* o :
             {static_cast<QObject*>(links_->leiste),    static_cast<QObject*>(rechts_->leiste),
              static_cast<QObject*>(links_->info),      static_cast<QObject*>(rechts_->info),
              static_cast<QObject*>(seiteBilder.mitte), static_cast<QObject*>(links_->breite),
              static_cast<QObject*>(links_->hoehe),     static_cast<QObject*>(links_->format),
              static_cast<QObject*>(rechts_->breite),   static_cast<QObject*>(rechts_->hoehe),
              static_cast<QObject*>(rechts_->format),   static_cast<QObject*>(links_->x),
              static_cast<QObject*>(links_->y),         static_cast<QObject*>(links_->r),
              static_cast<QObject*>(links_->g),         static_cast<QObject*>(links_->b),
              static_cast<QObject*>(rechts_->x),        static_cast<QObject*>(rechts_->y),
              static_cast<QObject*>(rechts_->r),        static_cast<QObject*>(rechts_->g),
              static_cast<QObject*>(rechts_->b)}) {
            // A double click on any of these bars or labels resets the two views to equal widths.
            if (watched == o) {
                Panel_ViewsegalizeDblClick();
                return true;
            }
        }
    }
    // A path label that is resized elides again from the full path it stores, not from the elided
    // text it shows.
    if (event->type() == QEvent::Resize &&
        (watched == dateienLinks.pfad || watched == dateienRechts.pfad)) {
        auto* l = static_cast<QLabel*>(watched);
        setPfadLabel(l, l->property("pfad").toString());
    }
    return QMainWindow::eventFilter(watched, event);
}
