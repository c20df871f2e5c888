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
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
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
#include "foundation/ui/Bildschirm.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/ImageView.h"
#include "stacking/ReworkEintritt.h"
#include "stacking/ReworkKern.h"
#include "stacking/ui/BrivelFinish_Form.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "workbench/Einstellungen.h"
#include "workbench/UmbenennenJournal.h"
#include "workbench/Parameter.h"
#include "workbench/ui/BrivelBasis_Dateiliste.h"

TBrivelBasis_Form* BrivelBasis_Form = nullptr;
bool TBrivelBasis_Form::s_headlessMessages = false;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

QColor farbe(unsigned c) { return QColor(FarbeRot(c), FarbeGruen(c), FarbeBlau(c)); }

void setBackground(QWidget* w, unsigned c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, farbe(c));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The main settings key: "Software\TALVO\Ostrafeld\Brivler".
class QSettingsSpeicher : public EinstellungenSpeicher {
public:
    QSettingsSpeicher() : s_("TALVO", "Ostrafeld") { s_.beginGroup("Brivler"); }
    std::optional<int> leseInt(const std::string& name) const override {
        const QVariant v = s_.value(qs(name));
        if (!v.isValid()) return std::nullopt;
        bool ok = false;
        const int i = v.toInt(&ok);
        if (!ok) return std::nullopt;
        return i;
    }
    std::optional<std::string> leseString(const std::string& name) const override {
        const QVariant v = s_.value(qs(name));
        if (!v.isValid()) return std::nullopt;
        if (v.typeId() == QMetaType::QStringList) return ss(v.toStringList().join(", "));
        return ss(v.toString());
    }
    void schreibeInt(const std::string& name, int value) override { s_.setValue(qs(name), value); }
    void schreibeString(const std::string& name, const std::string& value) override {
        s_.setValue(qs(name), qs(value));
    }
    void sync() { s_.sync(); }

private:
    mutable QSettings s_;
};

// Folder "brivel" in the user's documents folder (the home folder when none is known).
std::string brivelDokumentOrdner() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    const QString folder = QDir(docs).filePath("brivel") + "/";
    QDir().mkpath(folder);  // a failure is ignored
    return ss(folder);
}

std::string picturesOrdner() {
    QString p = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (p.isEmpty() || !QFileInfo(p).isDir()) p = QDir::homePath();
    return ss(p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Key hook

bool BrivelKeyHook::eventFilter(QObject* watched, QEvent* event) {
    if (QCoreApplication::closingDown()) return false;
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Control) {
            if (t == QEvent::KeyPress) gb_ctrldown = true;
            if (t == QEvent::KeyRelease) gb_ctrldown = false;
        } else if (k->key() == Qt::Key_Escape) {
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
    if (!BrivelBasis_Form) BrivelBasis_Form = this;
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
    links_->model.SetUndoLimit(20);
    rechts_->model.SetUndoLimit(20);
    qApp->installEventFilter(new BrivelKeyHook(this));
    setBrivelHost(this);
    // Drag cursors: the platform's move and copy cursors serve.
}

TBrivelBasis_Form::~TBrivelBasis_Form() {
    if (getBrivelHost() == this) setBrivelHost(nullptr);
    if (BrivelBasis_Form == this) BrivelBasis_Form = nullptr;
}

void TBrivelBasis_Form::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!startupDone_) {
        startupDone_ = true;
        FormShow();
    }
}

void TBrivelBasis_Form::FormShow() {
    processMessages();
    gb_ProgrammName = ss(QCoreApplication::applicationFilePath());
    QString working = QCoreApplication::applicationDirPath().trimmed();
    while (working.size() > 1 && working.endsWith('/')) working.chop(1);
    OpenDialog_Commander_InitialDir = ss(working);
    gb_AppOrdner = ss(working.endsWith('/') ? working : working + "/");
    raise();
    activateWindow();
    // The image file layer is built in: no codec library can be missing.
    QApplication::setStartDragDistance(3);
    links_->model.IOParams().NativePixelFormat = true;
    rechts_->model.IOParams().NativePixelFormat = true;
    DragDateiliste.clear();

    processMessages();
    verbindeOptionen(BrivelOptionen_Form);
    getRegVars();
    gb_defaultCommand = optionenWerte().ComboBox_DefaultCommand + " ";
    Panel_ViewsegalizeDblClick();

    gb_Pinselradius = Spin_PinselradiusS->value();
    gb_Pinselkante = 2 * gb_Pinselradius;
    gb_Pinselhaerte = Track_PinselhaerteS->value();
    gb_Pinselopazitaet = Track_PinselopazitaetS->value();

    links_->model.IOParams().TIFF_ZIP = true;
    rechts_->model.IOParams().TIFF_ZIP = true;
    PageControl_BildCommand->setCurrentWidget(Tab_Images);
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
    try {
        gb_CommandLogDatei = TextWriter::CreateNew(gb_CommandLogDateiNameTXT);
    } catch (const std::exception& e) {
        messageBox(MessageKind::Error, "Brivel", e.what(), true);
    }
    gb_CommandOrdner = docs;
    UmbenennenBeimStart({gb_aktFolderLinks, gb_aktFolderRechts});

    oeffneOrdnerLinks(gb_aktFolderLinks);
    oeffneOrdnerRechts(gb_aktFolderRechts);
    Button_SelectShiftPoints->setText(QString::fromUtf8("Select copy points"));

    PageControl_WerkzeugePageChange();
    setDateiListenIcons();
}

bool TBrivelBasis_Form::FormCloseQuery() {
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
    if (startupDone_ && !closing_) {
        closing_ = true;
        FormClose();
    }
    event->accept();
}

void TBrivelBasis_Form::FormClose() {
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
    Panel_Steuerung->setEnabled(enable);
    Panel_DateienLinks->setEnabled(enable);
    MainMenuBasis_Optionen->setEnabled(enable);
    Panel_ViewLoben->setEnabled(enable);
    Panel_ViewRoben->setEnabled(enable);
    Panel_CommanderLinks->setEnabled(enable);
}

void TBrivelBasis_Form::disenableControlsAllWithoutShiftLeftSel(bool enable) {
    for (QWidget* w : {Panel_DateienRechts, Panel_DateienLinks, Panel_Brush, Panel_Grundfunktionen,
                       static_cast<QWidget*>(PageControl_Werkzeuge), Panel_ViewRoben,
                       Panel_ViewLoben, Panel_ViewMitte, Panel_CommanderLinks})
        w->setEnabled(enable);
}

void TBrivelBasis_Form::CheckUndoStatusrechts() {
    const bool can = rechts_->model.CanUndo();
    Button_rechtsRueckgaengig->setEnabled(can);
    Button_rechtsRueckgaengig1->setEnabled(can);
}

void TBrivelBasis_Form::CheckUndoStatuslinks() {
    Button_linksRueckgaengig->setEnabled(links_->model.CanUndo());
}

void TBrivelBasis_Form::PageControl_WerkzeugePageChange() {
    const bool expert = PageControl_Werkzeuge->currentIndex() != 0;
    Panel_ViewMitte->setVisible(expert);
    Panel_ViewLoben->setVisible(expert);
    Panel_ViewRoben->setVisible(expert);
    PageControl_BildCommand->setTabVisible(PageControl_BildCommand->indexOf(Tab_Commander), expert);
    if (expert)
        Track_StackSchaerfe->setValue(Track_0StackSchaerfe->value());
    else
        Track_0StackSchaerfe->setValue(Track_StackSchaerfe->value());
}

void TBrivelBasis_Form::setDateiListenIcons() {
    const int entry = optionenWerte().OptionenDateilisteIcons;
    setDateilisteLook(FileList_Links, entry);
    setDateilisteLook(FileList_Rechts, entry);
}

void TBrivelBasis_Form::setDateilisteLook(QListView* list, int entry) {
    auto* m = qobject_cast<BrivelDateilisteModell*>(list->model());
    if (!m || entry < 0 || entry > 4) return;
    m->setLook(entry);
    const int s = m->thumbnailSize();
    list->setIconSize(QSize(s, s));
    if (entry >= 2) {
        list->setViewMode(QListView::IconMode);
        list->setResizeMode(QListView::Adjust);
        list->setGridSize(QSize(s + 24, s + 22));
        list->setWordWrap(true);
    } else {
        list->setViewMode(QListView::ListMode);
        list->setGridSize(QSize());
    }
    // Drags are the window's own (no file names handed to other programs, no item moves).
    list->setDragEnabled(false);
    list->setMovement(QListView::Static);
}

void TBrivelBasis_Form::MainMenuBasis_OptionenClick() {
    if (!BrivelOptionen_Form) return;
    verbindeOptionen(BrivelOptionen_Form);
    BrivelOptionen_Form->exec();
    setBrivelParameters();
    setDateiListenIcons();
    gb_defaultCommand = optionenWerte().ComboBox_DefaultCommand + " ";
}

void TBrivelBasis_Form::verbindeOptionen(TBrivelOptionen_Form* optionen) {
    if (!optionen || optionen == verbundeneOptionen_) return;
    if (verbundeneOptionen_) disconnect(verbundeneOptionen_, nullptr, this, nullptr);
    verbundeneOptionen_ = optionen;
    connect(optionen, &TBrivelOptionen_Form::zweiterOrdnerbaum, this,
            [this](bool show) { setZweiterOrdnerbaum(show); });
    connect(optionen, &TBrivelOptionen_Form::geoeffnet, this,
            [this](bool open) { setDateiControlsEnabled(!open); });
    connect(optionen, &QObject::destroyed, this, [this] { verbundeneOptionen_ = nullptr; });
}

OptionenWerte TBrivelBasis_Form::optionenWerte() const {
    return BrivelOptionen_Form ? BrivelOptionen_Form->werte() : OptionenWerte{};
}

void TBrivelBasis_Form::MainMenu_ProtokollFensterClick() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Protokoll_Form" && !w->isVisible()) w->show();
}

void TBrivelBasis_Form::MainMenuBasis_InfoClick() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != "Brivelinfo_Form" || w->isVisible()) continue;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->exec();
        else
            w->show();
    }
}

void TBrivelBasis_Form::setZweiterOrdnerbaum(bool show) {
    const QList<int> before = Splitter_Haupt->sizes();
    Panel_DateienRechts->setVisible(show);
    if (show && Splitter_Haupt->sizes().value(1) < 100) {
        QList<int> s = Splitter_Haupt->sizes();
        s[1] = 211;
        s[2] = std::max(200, s[2] - 211);
        Splitter_Haupt->setSizes(s);
    }
    if (!show && before.size() == 3) {
        QList<int> s = Splitter_Haupt->sizes();
        s[2] += before[1];
        Splitter_Haupt->setSizes(s);
    }
    processMessages();
}

void TBrivelBasis_Form::setDateiControlsEnabled(bool enable) {
    for (QWidget* w :
         {static_cast<QWidget*>(FileList_Links), static_cast<QWidget*>(FileList_Rechts),
          static_cast<QWidget*>(FolderTree_Links), static_cast<QWidget*>(FolderTree_Rechts)})
        w->setEnabled(enable);
}

void TBrivelBasis_Form::Panel_ViewsegalizeDblClick() {
    const int total = Panel_Views->width();
    const int mitte = Panel_ViewMitte->isVisible() ? Panel_ViewMitte->width() : 0;
    const int split = Splitter_ViewsHost->handleWidth();
    const int links = (total - mitte - split) / 2;
    if (links > 0) Splitter_ViewsHost->setSizes({links, total - split - links});
}

void TBrivelBasis_Form::Check_FocusScaleSEClick() {
    if (Check_FocusScaleSE->isChecked() && Check_FocusScaleSI->isChecked())
        Check_FocusScaleSI->setChecked(false);
}

void TBrivelBasis_Form::Check_FocusScaleSIClick() {
    if (Check_FocusScaleSI->isChecked() && Check_FocusScaleSE->isChecked())
        Check_FocusScaleSE->setChecked(false);
}

// ---------------------------------------------------------------------------------------------
// Settings

// The stored values that the controls hold (panel sizes, parameters, pages, options).
void TBrivelBasis_Form::werteAusSteuerelementen(EinstellungenWerte& w) const {
    w.Panel_DateienLinksBreite = Splitter_Haupt->sizes().value(0, 196);
    w.Panel_ViewLinksBreite = Splitter_ViewsHost->sizes().value(0, 410);
    w.FolderTreeHoehe = FolderTree_Links->height();
    w.SaveDialogRechts_InitialDir = SaveDialogRechts_InitialDir;
    w.Spin_KanteAnalyse2 = Spin_KanteAnalyse2->value();
    w.Spin_KontrastHelligkeit2 = Spin_KontrastHelligkeit2->value();
    w.Spin_Kontrast2 = Spin_Kontrast2->value();
    w.Spin_PHaerte = Track_StackSchaerfe->value();
    w.Spin_PStruktur = Track_StackStruktur->value();
    w.Spin_HDRfak = Track_HDRfak->value();
    w.Check_FocusScaleSE = Check_FocusScaleSE->isChecked();
    w.Check_FocusScaleSI = Check_FocusScaleSI->isChecked();
    w.Check_FocusShift = Check_FocusShift->isChecked();
    w.FocusSubStackSize = Spin_FocusSubStackSize->value();
    w.FocusSubStackOverlap = Spin_FocusSubStackOverlap->value();
    w.Spin_HDRStructure = Track_HDRStructure->value();
    w.PageControl_BildCommand = PageControl_BildCommand->currentIndex();
    w.PageControl_Werkzeuge = PageControl_Werkzeuge->currentIndex();
    if (BrivelOptionen_Form) {
        const OptionenWerte o = BrivelOptionen_Form->werte();
        w.Check_16BitRGB = o.Check_16BitRGB;
        w.Check_AutomaticBackup = o.Check_AutomaticBackup;
        w.Check_DateTimeFiles = o.Check_DateTimeFiles;
        w.OptionenDateilisteDblClick = o.OptionenDateilisteDblClick;
        w.OptionenDateilisteIcons = o.OptionenDateilisteIcons;
        w.Check_InitialEinpassen = o.Check_InitialEinpassen;
        w.Spin_WallisVerstaerkung = o.Spin_WallisVerstaerkung;
        w.Spin_WallisMittelwertEinfluss = o.Spin_WallisMittelwertEinfluss;
        w.Spin_WallisGrenze = o.Spin_WallisGrenze;
        w.Spin_WallisFilterkante = o.Spin_WallisFilterkante;
        w.Spin_WallisMittelwertZiel = o.Spin_WallisMittelwertZiel;
        w.Spin_WallisKontrastZiel = o.Spin_WallisKontrastZiel;
        w.CheckBox_linkseinpassen = o.CheckBox_linkseinpassen;
        w.ComboBox_DefaultCommand = o.ComboBox_DefaultCommand;
        w.OptionenAutor = o.Edit_Autor;
        w.OptionenCopyright = o.Edit_Copyright;
        w.ExternalProgram = o.Edit_ExternalProgram;
    }
}

namespace {

// The histogram viewer's nine stored values, between the settings record and its window.
HistoEinstellungen histoEinstellungen(const EinstellungenWerte& w) {
    HistoEinstellungen e;
    e.x = w.BetrachterFormHistoX;
    e.y = w.BetrachterFormHistoY;
    e.breite = w.BetrachterFormHistoBreite;
    e.hoehe = w.BetrachterFormHistoHoehe;
    e.darstellung = w.RadioGroup_HistoDarstellung;
    e.rot = w.Check_HistoRot;
    e.gruen = w.Check_HistoGruen;
    e.blau = w.Check_HistoBlau;
    e.grau = w.Check_HistoGrau;
    return e;
}

void histoWerteSetzen(EinstellungenWerte& w, const HistoEinstellungen& e) {
    w.BetrachterFormHistoX = e.x;
    w.BetrachterFormHistoY = e.y;
    w.BetrachterFormHistoBreite = e.breite;
    w.BetrachterFormHistoHoehe = e.hoehe;
    w.RadioGroup_HistoDarstellung = e.darstellung;
    w.Check_HistoRot = e.rot;
    w.Check_HistoGruen = e.gruen;
    w.Check_HistoBlau = e.blau;
    w.Check_HistoGrau = e.grau;
}

}  // namespace

void TBrivelBasis_Form::getRegVars() {
    // Defaults for missing values: what the controls show now.
    EinstellungenWerte w;
    werteAusSteuerelementen(w);
    if (BildbetrachterHisto_Form)
        histoWerteSetzen(w, BildbetrachterHisto_Form->Einstellungen());
    else
        histoWerteSetzen(w, histoEinstellungen(histoWerte_));
    w.Pinselradius = Spin_PinselradiusS->value();
    w.Pinselhaerte = Track_PinselhaerteS->value();
    w.Pinselopazitaet = Track_PinselopazitaetS->value();

    EinstellungenUmgebung u;
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size()
                                                          : QSize(1024, 768);
    u.screenWidth = screen.width();
    u.screenHeight = screen.height();
    u.appOrdner = gb_AppOrdner;
    u.picturesOrdner = picturesOrdner();
    QSettingsSpeicher store;
    leseEinstellungen(store, w, u);

    // Window rectangle, then its state.
    move(w.BasisFormX, w.BasisFormY);
    resize(std::max(200, w.BasisFormBreite), std::max(150, w.BasisFormHoehe));
    aufBildschirm(this);
    if (w.Fensterstatus == FensterMaximiert)
        setWindowState(Qt::WindowMaximized);
    else if (w.Fensterstatus == FensterMinimiert)
        setWindowState(Qt::WindowMinimized);

    QList<int> hs = Splitter_Haupt->sizes();
    if (hs.size() == 3 && w.Panel_DateienLinksBreite > 0) {
        const int total = hs[0] + hs[2];
        hs[0] = std::min(w.Panel_DateienLinksBreite, std::max(120, total - 300));
        hs[2] = std::max(300, total - hs[0]);
        Splitter_Haupt->setSizes(hs);
    }
    if (auto* split = FolderTree_Links->parentWidget()
                          ? qobject_cast<QSplitter*>(FolderTree_Links->parentWidget())
                          : nullptr) {
        const QList<int> s = split->sizes();
        const int total = s.value(0) + s.value(1);
        if (w.FolderTreeHoehe > 0 && total > 0) {
            const int tree = std::clamp(w.FolderTreeHoehe, 60, std::max(60, total - 60));
            split->setSizes({tree, std::max(60, total - tree)});
        }
    }
    Splitter_ViewsHost->setSizes(
        {w.Panel_ViewLinksBreite, std::max(100, Panel_Views->width() - w.Panel_ViewLinksBreite)});
    SaveDialogRechts_InitialDir = w.SaveDialogRechts_InitialDir;
    gb_aktFolderLinks = w.gb_aktFolderLinks;
    gb_aktFolderRechts = w.gb_aktFolderRechts;
    Spin_PinselradiusS->setValue(w.Pinselradius);
    Track_PinselhaerteS->setValue(w.Pinselhaerte);
    Track_PinselopazitaetS->setValue(w.Pinselopazitaet);
    Spin_KanteAnalyse2->setValue(w.Spin_KanteAnalyse2);
    Spin_KontrastHelligkeit2->setValue(w.Spin_KontrastHelligkeit2);
    Spin_Kontrast2->setValue(w.Spin_Kontrast2);
    Track_StackSchaerfe->setValue(w.Spin_PHaerte);
    Track_0StackSchaerfe->setValue(Track_StackSchaerfe->value());
    Track_StackStruktur->setValue(w.Spin_PStruktur);
    Track_HDRfak->setValue(w.Spin_HDRfak);
    Check_FocusScaleSE->setChecked(w.Check_FocusScaleSE);
    Check_FocusScaleSI->setChecked(w.Check_FocusScaleSI);
    Check_FocusShift->setChecked(w.Check_FocusShift);
    Spin_FocusSubStackSize->setValue(w.FocusSubStackSize);
    Spin_FocusSubStackOverlap->setValue(w.FocusSubStackOverlap);
    Track_HDRStructure->setValue(w.Spin_HDRStructure);
    if (w.PageControl_BildCommand >= 0 &&
        w.PageControl_BildCommand < PageControl_BildCommand->count())
        PageControl_BildCommand->setCurrentIndex(w.PageControl_BildCommand);
    if (w.PageControl_Werkzeuge >= 0 && w.PageControl_Werkzeuge < PageControl_Werkzeuge->count())
        PageControl_Werkzeuge->setCurrentIndex(w.PageControl_Werkzeuge);
    histoWerte_ = w;
    if (BildbetrachterHisto_Form) BildbetrachterHisto_Form->SetEinstellungen(histoEinstellungen(w));
    if (BrivelOptionen_Form) {
        OptionenWerte o = BrivelOptionen_Form->werte();
        o.Check_16BitRGB = w.Check_16BitRGB;
        o.Check_AutomaticBackup = w.Check_AutomaticBackup;
        o.Check_DateTimeFiles = w.Check_DateTimeFiles;
        o.OptionenDateilisteDblClick = w.OptionenDateilisteDblClick;
        o.OptionenDateilisteIcons = w.OptionenDateilisteIcons;
        o.Check_InitialEinpassen = w.Check_InitialEinpassen;
        o.Spin_WallisVerstaerkung = w.Spin_WallisVerstaerkung;
        o.Spin_WallisMittelwertEinfluss = w.Spin_WallisMittelwertEinfluss;
        o.Spin_WallisGrenze = w.Spin_WallisGrenze;
        o.Spin_WallisFilterkante = w.Spin_WallisFilterkante;
        o.Spin_WallisMittelwertZiel = w.Spin_WallisMittelwertZiel;
        o.Spin_WallisKontrastZiel = w.Spin_WallisKontrastZiel;
        o.CheckBox_linkseinpassen = w.CheckBox_linkseinpassen;
        o.ComboBox_DefaultCommand = w.ComboBox_DefaultCommand;
        o.Edit_Autor = w.OptionenAutor;
        o.Edit_Copyright = w.OptionenCopyright;
        o.Edit_ExternalProgram = w.ExternalProgram;
        BrivelOptionen_Form->setWerte(o);
    }
}

void TBrivelBasis_Form::setRegVars() {
    EinstellungenWerte w = histoWerte_;
    if (BildbetrachterHisto_Form) histoWerteSetzen(w, BildbetrachterHisto_Form->Einstellungen());
    const Qt::WindowStates st = windowState();
    w.Fensterstatus = (st & Qt::WindowMinimized)   ? FensterMinimiert
                      : (st & Qt::WindowMaximized) ? FensterMaximiert
                                                   : FensterNormal;
    w.BasisFormX = x();
    w.BasisFormY = y();
    w.BasisFormBreite = width();
    w.BasisFormHoehe = height();
    werteAusSteuerelementen(w);
    w.gb_aktFolderLinks = gb_aktFolderLinks;
    w.gb_aktFolderRechts = gb_aktFolderRechts;
    w.Pinselradius = gb_Pinselradius;
    w.Pinselhaerte = gb_Pinselhaerte;
    w.Pinselopazitaet = gb_Pinselopazitaet;
    QSettingsSpeicher store;
    schreibeEinstellungen(store, w);
    store.sync();
}

// ---------------------------------------------------------------------------------------------
// Parameters and file selection

void TBrivelBasis_Form::setBrivelParameters() {
    ParameterQuelle q;
    q.expertSeite = PageControl_Werkzeuge->currentIndex() != 0;
    q.trackStackSchaerfe = Track_StackSchaerfe->value();
    q.track0StackSchaerfe = Track_0StackSchaerfe->value();
    q.trackStackStruktur = Track_StackStruktur->value();
    q.trackStackDenoise = Track_StackDenoise->value();
    q.checkFocusScaleSE = Check_FocusScaleSE->isChecked();
    q.checkFocusScaleSI = Check_FocusScaleSI->isChecked();
    q.checkFocusShift = Check_FocusShift->isChecked();
    q.spinFocusSubStackSize = Spin_FocusSubStackSize->value();
    q.spinFocusSubStackOverlap = Spin_FocusSubStackOverlap->value();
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
    return static_cast<int>(ausgewaehlteZeilen(FileList_Links).size());
}

void TBrivelBasis_Form::alleAuswaehlen() {
    QAbstractItemModel* m = FileList_Links->model();
    const QModelIndex root = FileList_Links->rootIndex();
    const int n = m->rowCount(root);
    if (n == 0) return;
    FileList_Links->selectionModel()->select(
        QItemSelection(m->index(0, 0, root), m->index(n - 1, 0, root)),
        QItemSelectionModel::ClearAndSelect);
}

bool TBrivelBasis_Form::CheckImageCount(const std::string& operationName) {
    if (anzahlAusgewaehlt() >= 2) return true;
    messageBox(MessageKind::Warning, "Brivel", "Not enough files selected", true);
    Protokoll("Error abort " + operationName + "): Not enough files selected");
    return false;
}

void TBrivelBasis_Form::getDateiliste(std::vector<std::string>& list) {
    list.clear();
    const QModelIndexList sel = ausgewaehlteZeilen(FileList_Links);
    auto* proxy = qobject_cast<BrivelDateilisteModell*>(FileList_Links->model());
    std::vector<std::string> vonOben;
    for (const QModelIndex& i : sel)
        vonOben.push_back(ss(FileModel_Links->filePath(proxy->mapToSource(i))));
    list = ordneDateiliste(vonOben, Button_ObenUnten->isChecked());
}

std::string TBrivelBasis_Form::ordnerLinks() const { return ss(FileModel_Links->rootPath()); }
std::string TBrivelBasis_Form::ordnerRechts() const { return ss(FileModel_Rechts->rootPath()); }

std::string TBrivelBasis_Form::baumOrdnerLinks() const {
    const QModelIndex cur = FolderTree_Links->currentIndex();
    return cur.isValid() ? ss(FolderModel_Links->filePath(cur)) : gb_aktFolderLinks;
}

void TBrivelBasis_Form::oeffneOrdnerLinks(const std::string& folder) {
    baumZeigen(true, folder);
    FolderTree_LinksFolderChange();
}

void TBrivelBasis_Form::oeffneOrdnerRechts(const std::string& folder) {
    baumZeigen(false, folder);
    FolderTree_RechtsFolderChange();
}

void TBrivelBasis_Form::setPfadLabel(QLabel* label, const QString& path) {
    label->setToolTip(path);
    label->setText(
        label->fontMetrics().elidedText(path, Qt::ElideMiddle, std::max(40, label->width() - 6)));
    label->setProperty("pfad", path);
}

void TBrivelBasis_Form::FolderTree_LinksFolderChange() {
    const QModelIndex cur = FolderTree_Links->currentIndex();
    if (!cur.isValid()) return;
    const QString path = FolderModel_Links->filePath(cur);
    auto* proxy = qobject_cast<BrivelDateilisteModell*>(FileList_Links->model());
    const QModelIndex root = FileModel_Links->setRootPath(path);
    FileList_Links->setRootIndex(proxy->mapFromSource(root));
    gb_aktFolderLinks = ss(path);
    setPfadLabel(Label_PfadLinks, path);
}

void TBrivelBasis_Form::FolderTree_RechtsFolderChange() {
    const QModelIndex cur = FolderTree_Rechts->currentIndex();
    if (!cur.isValid()) return;
    const QString path = FolderModel_Rechts->filePath(cur);
    auto* proxy = qobject_cast<BrivelDateilisteModell*>(FileList_Rechts->model());
    const QModelIndex root = FileModel_Rechts->setRootPath(path);
    FileList_Rechts->setRootIndex(proxy->mapFromSource(root));
    gb_aktFolderRechts = ss(path);
    setPfadLabel(Label_PfadRechts, path);
}

// ---------------------------------------------------------------------------------------------
// Views

void TBrivelBasis_Form::connectViews() {
    connect(View_Links, &ImageView::viewChange, this, [this] {
        if (!gflag_NoViewChange) SynchronizeRechts();
        Label_Zoomlinks->setText(QString::number(static_cast<int>(links_->model.Zoom())));
    });
    connect(View_Rechts, &ImageView::viewChange, this, [this] {
        if (!gflag_NoViewChange) SynchronizeLinks();
        Label_Zoomrechts->setText(QString::number(static_cast<int>(rechts_->model.Zoom())));
    });
    connect(View_Rechts, &ImageView::painted, this, [this] { setInfoRechts(); });
    connect(View_Links, &ImageView::mouseEntered, this, [this] { View_Links->setFocus(); });
    connect(View_Rechts, &ImageView::mouseEntered, this, [this] { View_Rechts->setFocus(); });
    connect(View_Links, &ImageView::mouseMoved, this, [this](int x, int y) {
        setLinksFarbLabel(x, y);
        setRechtsFarbLabel(x, y);
    });
    connect(View_Rechts, &ImageView::mouseMoved, this, [this](int x, int y) {
        setRechtsFarbLabel(x, y);
        setLinksFarbLabel(x, y);
    });
}

// Error box of a failed load into a view, naming the file selected in the left list.
void TBrivelBasis_Form::LadefehlerMelden() {
    const QModelIndex cur = FileList_Links->currentIndex();
    const QString sel =
        cur.isValid()
            ? FileModel_Links->filePath(
                  qobject_cast<BrivelDateilisteModell*>(FileList_Links->model())->mapToSource(cur))
            : QString();
    messageBox(MessageKind::Error, "Brivel", ERR_BILDLADENS + ascii_NL + " (" + ss(sel) + ")",
               false);
}

bool TBrivelBasis_Form::BildLadenLinks(const std::string& name) {
    const double zoom = links_->model.Zoom();
    const int vx = links_->model.ViewX(), vy = links_->model.ViewY();
    std::string error;
    if (!links_->laden(name, error)) {
        LadefehlerMelden();
        return false;
    }
    if (optionenWerte().CheckBox_linkseinpassen) {
        gflag_NoViewChange = true;
        View_Links->fit();
        gflag_NoViewChange = false;
    } else {
        gflag_NoViewChange = true;
        View_Links->setZoom(zoom);
        View_Links->setViewXY(vx, vy);
        gflag_NoViewChange = false;
    }
    View_Links->refresh();
    SynchronizeRechts();
    DateiNameLinks = name;
    Label_NameLinks->setText(qs(name));
    Label_Zoomlinks->setText(QString::number(static_cast<int>(links_->model.Zoom())));
    CheckUndoStatusrechts();
    if (gflag_retusche && rechts_->model.HasImage() &&
        links_->model.IEBitmap().PixelFormat() != rechts_->model.IEBitmap().PixelFormat()) {
        links_->model.IEBitmap().SetPixelFormat(rechts_->model.IEBitmap().PixelFormat());
        repaintView(Ansicht::Links);
    }
    resetRetuschePoints();
    setRetusche();
    setInfoLinks();
    if (!flagb_commander && PageControl_BildCommand->currentWidget() == Tab_Commander) {
        PageControl_BildCommand->setCurrentWidget(Tab_Images);
        PageControl_BildCommand->repaint();
    }
    return true;
}

bool TBrivelBasis_Form::BildLadenRechts(const std::string& name) {
    if (gflag_retusche && messageBox(MessageKind::Question, "Brivel",
                                     "Would you like to save the retouched image first?", false))
        SpeichernUnterClick(false);
    std::string error;
    if (!rechts_->laden(name, error)) {
        LadefehlerMelden();
        return false;
    }
    View_Rechts->refresh();
    DateiNameRechts = name;
    Label_NameRechts->setText(qs(name));
    rechts_->model.ClearUndo();
    CheckUndoStatusrechts();
    SynchronizeLinks();
    setInfoRechts();
    resetRetuschePoints();
    setRetusche();
    const QFileInfo fi(qs(name));
    SaveDialogRechts_InitialDir = ss(fi.absolutePath() + "/");
    SaveDialogRechts_FileName = name;
    Label_Zoomrechts->setText(QString::number(static_cast<int>(rechts_->model.Zoom())));
    if (!flagb_commander && PageControl_BildCommand->currentWidget() == Tab_Commander) {
        PageControl_BildCommand->setCurrentWidget(Tab_Images);
        PageControl_BildCommand->repaint();
    }
    return true;
}

bool TBrivelBasis_Form::BildLaden(const std::string& name) {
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
}

void TBrivelBasis_Form::SynchronizeLinks() {
    links_->folge(*rechts_);
    rechts_->zeigeZoom();
}

void TBrivelBasis_Form::zoomToggle(ImageView* view) {
    if (view->zoom() != 100.0)
        view->setZoom(100.0);
    else
        view->fit();
}

bool TBrivelBasis_Form::eventFilter(QObject* watched, QEvent* event) {
    if (mitteEreignis(watched, event)) return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Label_Zoomlinks) {
            zoomToggle(View_Links);
            return true;
        }
        if (watched == Label_Zoomrechts) {
            zoomToggle(View_Rechts);
            return true;
        }
        if (watched == Label_NameLinks) {
            QString folder = QFileInfo(Label_NameLinks->text()).path();
            while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
            QApplication::clipboard()->setText(folder);
            return true;
        }
        for (QObject* o :
             {static_cast<QObject*>(Panel_ViewLoben),    static_cast<QObject*>(Panel_ViewRoben),
              static_cast<QObject*>(Panel_Linksunten),   static_cast<QObject*>(Panel_Rechtsunten),
              static_cast<QObject*>(Panel_ViewMitte),    static_cast<QObject*>(Label_BreiteLinks),
              static_cast<QObject*>(Label_HoeheLinks),   static_cast<QObject*>(Label_FormatLinks),
              static_cast<QObject*>(Label_BreiteRechts), static_cast<QObject*>(Label_HoeheRechts),
              static_cast<QObject*>(Label_FormatRechts), static_cast<QObject*>(Label_xLinks),
              static_cast<QObject*>(Label_yLinks),       static_cast<QObject*>(Label_rLinks),
              static_cast<QObject*>(Label_gLinks),       static_cast<QObject*>(Label_bLinks),
              static_cast<QObject*>(Label_xRechts),      static_cast<QObject*>(Label_yRechts),
              static_cast<QObject*>(Label_rRechts),      static_cast<QObject*>(Label_gRechts),
              static_cast<QObject*>(Label_bRechts)}) {
            if (watched == o) {
                Panel_ViewsegalizeDblClick();
                return true;
            }
        }
    }
    if (event->type() == QEvent::Resize &&
        (watched == Label_PfadLinks || watched == Label_PfadRechts)) {
        auto* l = static_cast<QLabel*>(watched);
        setPfadLabel(l, l->property("pfad").toString());
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Host

void TBrivelBasis_Form::processMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TBrivelBasis_Form::setInfoLinksText(const std::string& text) {
    Label_infoLinks->setText(qs(text));
}

void TBrivelBasis_Form::setInfoLinksColor(unsigned color) { setBackground(Label_infoLinks, color); }

void TBrivelBasis_Form::repaintInfoLinks() { Label_infoLinks->repaint(); }

void TBrivelBasis_Form::reworkVorbereiten(bool p1) {
    if (BrivelFinish_Form) BrivelFinish_Form->Vorbereiten(p1);
}

bool TBrivelBasis_Form::reworkZeigen() { return BrivelFinish_Form && BrivelFinish_Form->Zeigen(); }

void TBrivelBasis_Form::reworkS2Uebergeben(const TIEBitmap& basis, const TIEBitmap& band0,
                                           const TIEBitmap& band1) {
    ReworkDaten.UebergabeS2(basis, band0, band1);
    ReworkS2(baumOrdnerLinks(), true);
}

bool TBrivelBasis_Form::messageBox(MessageKind kind, const std::string& title,
                                   const std::string& text, bool defaultAnswer) {
    letzteMeldung = text;
    if (s_headlessMessages)
        return kind == MessageKind::Question && headlessFrage ? headlessFrage(text) : defaultAnswer;
    QString t = qs(text);
    t.replace("\r\n", "\n");
    switch (kind) {
        case MessageKind::Information:
            QMessageBox::information(this, qs(title), t);
            return true;
        case MessageKind::Warning:
            QMessageBox::warning(this, qs(title), t);
            return true;
        case MessageKind::Error:
            QMessageBox::critical(this, qs(title), t,
                                  defaultAnswer ? QMessageBox::Ok : QMessageBox::Abort);
            return true;
        case MessageKind::Question:
            return QMessageBox::question(this, qs(title), t, QMessageBox::Yes | QMessageBox::No,
                                         defaultAnswer ? QMessageBox::Yes : QMessageBox::No) ==
                   QMessageBox::Yes;
    }
    return defaultAnswer;
}

BrivelHost::JaNeinAlle TBrivelBasis_Form::jaNeinAlleBox(const std::string& title,
                                                        const std::string& text) {
    letzteMeldung = text;
    if (s_headlessMessages) return headlessJaNeinAlle ? headlessJaNeinAlle(text) : JaNeinAlle::Nein;
    QString t = qs(text);
    t.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::Warning, qs(title), t, QMessageBox::NoButton, this);
    QAbstractButton* ja = box.addButton(QMessageBox::Yes);
    QAbstractButton* nein = box.addButton(QMessageBox::No);
    QAbstractButton* alle = box.addButton("All", QMessageBox::YesRole);
    // The box shows the arrow even while the hourglass is up.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    if (box.clickedButton() == ja) return JaNeinAlle::Ja;
    if (box.clickedButton() == nein) return JaNeinAlle::Nein;
    if (box.clickedButton() == alle) return JaNeinAlle::Alle;
    return JaNeinAlle::Geschlossen;
}

void TBrivelBasis_Form::repaintView(Ansicht which) {
    BildAnsicht& m = which == Ansicht::Links ? links_->model : rechts_->model;
    ImageView* v = which == Ansicht::Links ? View_Links : View_Rechts;
    m.Update();
    v->refresh();
    v->viewport()->repaint();
    if (which == Ansicht::Links) setInfoLinks();
}

void TBrivelBasis_Form::fitView(Ansicht which) {
    (which == Ansicht::Links ? View_Links : View_Rechts)->fit();
}

void TBrivelBasis_Form::viewsGleichBreit() {
    Panel_ViewsegalizeDblClick();
    Panel_ViewLinks->repaint();
}

void TBrivelBasis_Form::setNameLinks(const std::string& text) {
    Label_NameLinks->setText(qs(text));
    Label_NameLinks->repaint();
}

void TBrivelBasis_Form::setNameRechts(const std::string& text, unsigned color) {
    Label_NameRechts->setText(qs(text));
    QPalette p = Label_NameRechts->palette();
    p.setColor(QPalette::WindowText, farbe(color));
    Label_NameRechts->setPalette(p);
    Label_NameRechts->repaint();
}

void TBrivelBasis_Form::setProgress(int percent) {
    RzMeter->setValue(std::clamp(percent, 0, 100));
    RzMeter->repaint();
}

void TBrivelBasis_Form::setBusyCursor(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TBrivelBasis_Form::setSaveDialogRechtsFolder(const std::string& folder) {
    SaveDialogRechts_InitialDir = folder;
}
