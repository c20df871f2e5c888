// The main window's settings: the values its controls and the options window hold, read at
// start-up and written at close under the main settings key.
#include "workbench/ui/BrivelBasis_Form.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeView>

#include <algorithm>

#include "foundation/BrivelGlobals.h"
#include "foundation/ui/Bildschirm.h"
#include "foundation/ui/Hauptschluessel.h"
#include "foundation/ui/UiConvert.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "workbench/Einstellungen.h"
#include "workbench/Parameter.h"

namespace {

// The stored values under the main settings key.
class QSettingsSpeicher : public EinstellungenSpeicher {
public:
    // Each read and write is forwarded unchanged to s_, so a missing value comes back as the empty
    // optional that s_ gives, and getRegVars keeps the control's current value for it.
    std::optional<int> leseInt(const std::string& name) const override { return s_.leseInt(name); }
    std::optional<std::string> leseString(const std::string& name) const override {
        return s_.leseString(name);
    }
    void schreibeInt(const std::string& name, int value) override { s_.schreibeInt(name, value); }
    void schreibeString(const std::string& name, const std::string& value) override {
        s_.schreibeString(name, value);
    }
    // sync is not one of the EinstellungenSpeicher overrides, so only code that holds the concrete
    // type can call it; setRegVars calls it once every value has been written.
    void sync() { s_.sync(); }

private:
    Hauptschluessel s_;
};

// Falls back to the home folder when the platform reports no pictures location, or when the
// reported path is not an existing folder; getRegVars hands the result to leseEinstellungen as the
// default pictures folder.
std::string picturesOrdner() {
    QString p = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (p.isEmpty() || !QFileInfo(p).isDir()) p = QDir::homePath();
    return FromQString(p);
}

}  // namespace

// The stored values that the controls hold (panel sizes, parameters, pages, options).
void TBrivelBasis_Form::werteAusSteuerelementen(EinstellungenWerte& w) const {
    // value(0, 196) gives 196 only when the splitter has no panes; otherwise it gives the first
    // pane's current width.
    w.Panel_DateienLinksBreite = Splitter_Haupt->sizes().value(0, 196);
    w.Panel_ViewLinksBreite = seiteBilder.splitter->sizes().value(0, 410);
    // This is the tree's own height, not a splitter size; getRegVars clamps it against the parent
    // splitter before using it.
    w.FolderTreeHoehe = dateienLinks.baum->height();
    w.SaveDialogRechts_InitialDir = SaveDialogRechts_InitialDir;
    w.Spin_KanteAnalyse2 = seiteBilder.kanteAnalyse->value();
    w.Spin_KontrastHelligkeit2 = seiteBilder.kontrastHelligkeit->value();
    w.Spin_Kontrast2 = seiteBilder.kontrast->value();
    w.Spin_PHaerte = seiteExpert.schaerfe->value();
    w.Spin_PStruktur = seiteExpert.struktur->value();
    w.Spin_HDRfak = seiteExpert.hdrFaktor->value();
    w.Check_FocusScaleSE = seiteExpert.scaleSE->isChecked();
    w.Check_FocusScaleSI = seiteExpert.scaleSI->isChecked();
    w.Check_FocusShift = seiteExpert.shift->isChecked();
    w.FocusSubStackSize = seiteExpert.subStackGroesse->value();
    w.FocusSubStackOverlap = seiteExpert.subStackUeberlappung->value();
    w.Spin_HDRStructure = seiteExpert.hdrStruktur->value();
    // Page indices are stored as they are; getRegVars checks them against the page count before
    // restoring.
    w.PageControl_BildCommand = PageControl_BildCommand->currentIndex();
    w.PageControl_Werkzeuge = steuerung.seiten->currentIndex();
    // Without an options window, the option fields keep what w already holds: a default record in
    // getRegVars, or the record last loaded (histoWerte_) in setRegVars.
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
    // Copies the same nine fields as histoWerteSetzen in the other direction, so a field added to
    // one must be added to the other.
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

// Gathers the current control values as defaults, lets leseEinstellungen overwrite them from the
// store, then pushes the result into geometry, splitters, controls, histogram viewer and options
// window.
void TBrivelBasis_Form::getRegVars() {
    // Defaults for missing values: what the controls show now.
    EinstellungenWerte w;
    werteAusSteuerelementen(w);
    // An open histogram viewer supplies its live values; otherwise the record kept from the
    // previous load does.
    if (BildbetrachterHisto_Form)
        histoWerteSetzen(w, BildbetrachterHisto_Form->Einstellungen());
    else
        histoWerteSetzen(w, histoEinstellungen(histoWerte_));
    // werteAusSteuerelementen does not cover the brush, so its three defaults are taken here.
    w.Pinselradius = pinselFeld.radius->value();
    w.Pinselhaerte = pinselFeld.haerte->value();
    w.Pinselopazitaet = pinselFeld.opazitaet->value();

    EinstellungenUmgebung u;
    // primaryScreen can be null when no screen is known, so 1024 by 768 stands in for the screen
    // size.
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
    // A stored size below 200 by 150 is raised to that minimum before aufBildschirm is called.
    resize(std::max(200, w.BasisFormBreite), std::max(150, w.BasisFormHoehe));
    aufBildschirm(this);
    // The state is set after move and resize, so the stored rectangle is in place before the
    // window is maximized or minimized.
    if (w.Fensterstatus == FensterMaximiert)
        setWindowState(Qt::WindowMaximized);
    else if (w.Fensterstatus == FensterMinimiert)
        setWindowState(Qt::WindowMinimized);

    QList<int> hs = Splitter_Haupt->sizes();
    // Only a three-pane splitter is adjusted. Example: sizes {196, 0, 900} and a stored 500 give
    // total 1096; the cap is max(120, 796) = 796, so left = 500 and right = max(300, 596) = 596.
    // The middle pane keeps its width.
    if (hs.size() == 3 && w.Panel_DateienLinksBreite > 0) {
        const int total = hs[0] + hs[2];
        hs[0] = std::min(w.Panel_DateienLinksBreite, std::max(120, total - 300));
        hs[2] = std::max(300, total - hs[0]);
        Splitter_Haupt->setSizes(hs);
    }
    // The tree's parent is resized only when it is a QSplitter; its first two panes are taken as
    // tree and list.
    if (auto* split = dateienLinks.baum->parentWidget()
                          ? qobject_cast<QSplitter*>(dateienLinks.baum->parentWidget())
                          : nullptr) {
        const QList<int> s = split->sizes();
        const int total = s.value(0) + s.value(1);
        if (w.FolderTreeHoehe > 0 && total > 0) {
            // max(60, total - 60) keeps the upper bound at 60 or more, as std::clamp requires.
            // Example: total 400 and a stored 500 give a tree of 340 and a list of 60.
            const int tree = std::clamp(w.FolderTreeHoehe, 60, std::max(60, total - 60));
            split->setSizes({tree, std::max(60, total - tree)});
        }
    }
    // The right view gets the rest of the panel width, never less than 100.
    seiteBilder.splitter->setSizes(
        {w.Panel_ViewLinksBreite,
         std::max(100, seiteBilder.panel->width() - w.Panel_ViewLinksBreite)});
    SaveDialogRechts_InitialDir = w.SaveDialogRechts_InitialDir;
    // The folders are only stored here; FormShow opens them after the rename step at start-up.
    gb_aktFolderLinks = w.gb_aktFolderLinks;
    gb_aktFolderRechts = w.gb_aktFolderRechts;
    pinselFeld.radius->setValue(w.Pinselradius);
    pinselFeld.haerte->setValue(w.Pinselhaerte);
    pinselFeld.opazitaet->setValue(w.Pinselopazitaet);
    seiteBilder.kanteAnalyse->setValue(w.Spin_KanteAnalyse2);
    seiteBilder.kontrastHelligkeit->setValue(w.Spin_KontrastHelligkeit2);
    seiteBilder.kontrast->setValue(w.Spin_Kontrast2);
    seiteExpert.schaerfe->setValue(w.Spin_PHaerte);
    // The beginner sharpness control starts at the expert value.
    seiteBeginner.schaerfe->setValue(seiteExpert.schaerfe->value());
    seiteExpert.struktur->setValue(w.Spin_PStruktur);
    seiteExpert.hdrFaktor->setValue(w.Spin_HDRfak);
    seiteExpert.scaleSE->setChecked(w.Check_FocusScaleSE);
    seiteExpert.scaleSI->setChecked(w.Check_FocusScaleSI);
    seiteExpert.shift->setChecked(w.Check_FocusShift);
    seiteExpert.subStackGroesse->setValue(w.FocusSubStackSize);
    seiteExpert.subStackUeberlappung->setValue(w.FocusSubStackOverlap);
    seiteExpert.hdrStruktur->setValue(w.Spin_HDRStructure);
    // An index outside the page range leaves the current page selected.
    if (w.PageControl_BildCommand >= 0 &&
        w.PageControl_BildCommand < PageControl_BildCommand->count())
        PageControl_BildCommand->setCurrentIndex(w.PageControl_BildCommand);
    if (w.PageControl_Werkzeuge >= 0 && w.PageControl_Werkzeuge < steuerung.seiten->count())
        steuerung.seiten->setCurrentIndex(w.PageControl_Werkzeuge);
    // The whole loaded record is kept, not just its histogram fields, because setRegVars starts
    // from it.
    histoWerte_ = w;
    if (BildbetrachterHisto_Form) BildbetrachterHisto_Form->SetEinstellungen(histoEinstellungen(w));
    // The options window's current values are the base, so fields that the settings record lacks
    // keep their values.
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
    // Starting from the loaded record means that values not gathered below are written back as
    // they were read.
    EinstellungenWerte w = histoWerte_;
    if (BildbetrachterHisto_Form) histoWerteSetzen(w, BildbetrachterHisto_Form->Einstellungen());
    const Qt::WindowStates st = windowState();
    // Minimized is tested first, so a window that is both minimized and maximized is stored as
    // minimized.
    w.Fensterstatus = (st & Qt::WindowMinimized)   ? FensterMinimiert
                      : (st & Qt::WindowMaximized) ? FensterMaximiert
                                                   : FensterNormal;
    // x() and y() give the frame position, the same position that move() in getRegVars sets.
    w.BasisFormX = x();
    w.BasisFormY = y();
    w.BasisFormBreite = width();
    w.BasisFormHoehe = height();
    werteAusSteuerelementen(w);
    w.gb_aktFolderLinks = gb_aktFolderLinks;
    w.gb_aktFolderRechts = gb_aktFolderRechts;
    // The brush values come from the globals that FormShow sets from the brush controls, not from
    // the controls themselves.
    w.Pinselradius = gb_Pinselradius;
    w.Pinselhaerte = gb_Pinselhaerte;
    w.Pinselopazitaet = gb_Pinselopazitaet;
    QSettingsSpeicher store;
    schreibeEinstellungen(store, w);
    // Flushes the writes before closing goes on.
    store.sync();
}
