/*
 * A modal Qt dialog for reworking an opened stack. On show it reads window and slider values from
 * the settings. It opens the project on a worker thread, shows the loaded base, then the composed
 * image, and composes again when sliders or band buttons change. Heavy work runs through starteJob
 * as one std::thread; its end is queued to the GUI thread, where jobAbschliessen joins it and runs
 * the follow-up step. A request made during a job is remembered once in nachholen_. Actions that
 * read or change the shown image wait for the job first.
 */
#include "stacking/ui/BrivelFinish_Form.h"

#include <functional>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Protokoll.h"
#include "foundation/ui/Bildschirm.h"
#include "foundation/ui/Hauptschluessel.h"
#include "foundation/ui/UiConvert.h"
#include "imaging/filter/FilterGauss.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/ui/ImageView.h"
#include "stacking/ReworkEinstellungen.h"
#include "stacking/ReworkKern.h"
#include "stacking/ReworkMalen.h"
#include "windows/BildbetrachterHisto_Form.h"

TBrivelFinish_Form* BrivelFinish_Form = nullptr;

namespace {

// The view's display image with 32-bit pixels: a reduced view scales them far faster.
QImage Anzeigebild(const TIEBitmap& b) {
    return bitmapToQImage(b).convertToFormat(QImage::Format_RGB32);
}

// An image for the view with what the GUI thread needs to show it, made on the worker: the
// view's copy and its display image.
struct Anzeige {
    // bild is the composed image, ansicht the view's copy and qbild its display form. All three
    // are filled on the worker, so the GUI thread only moves them into place.
    TIEBitmap bild, ansicht;
    QImage qbild;
    void vorbereiten() {
        ansicht.Assign(bild);
        qbild = Anzeigebild(ansicht);
    }
};

}  // namespace

// Static hooks. When set, s_dialog replaces StandardDialog in the file buttons, s_jobBeginn runs
// at the start of every worker thread, and s_vorKomposition runs before each composition. Empty
// functions are skipped.
std::function<std::string(TBrivelFinish_Form::Dialog, const std::string&, const std::string&)>
    TBrivelFinish_Form::s_dialog;
std::function<void()> TBrivelFinish_Form::s_jobBeginn;
std::function<void()> TBrivelFinish_Form::s_vorKomposition;

namespace {

// The Rework values under the main settings key.
class QSettingsReworkSpeicher : public ReworkSpeicher {
public:
    std::optional<int> leseInt(const std::string& name) const override { return s_.leseInt(name); }
    void schreibeInt(const std::string& name, int value) override { s_.schreibeInt(name, value); }
    // Reports whether the values reached the store; FormClose shows an error when they did not.
    bool sync() { return s_.sync(); }

private:
    Hauptschluessel s_;
};

std::string StandardDialog(TBrivelFinish_Form::Dialog art, const std::string& ordner,
                           const std::string& name) {
    using D = TBrivelFinish_Form::Dialog;
    // The proposed path ordner/name is used only by the save dialogs; the open dialog starts in
    // ordner itself.
    const QString start = ToQString((std::filesystem::path(ordner) / name).string());
    QString datei;
    if (art == D::EinstellungenLaden) {
        datei = QFileDialog::getOpenFileName(BrivelFinish_Form, QString(), ToQString(ordner),
                                             "Finish settings (*.fse)");
    } else {
        QFileDialog d(BrivelFinish_Form, QString(), start);
        d.setAcceptMode(QFileDialog::AcceptSave);
        // Overwrite confirmation is off here, because the calling buttons ask with frage after the
        // dialog returns.
        d.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (art == D::EinstellungenSpeichern) {
            d.setNameFilter("Finish settings (*.fse)");
            d.setDefaultSuffix("fse");
        } else {
            d.setNameFilters(
                {"TIFF (*.tif *.tiff)", "JPEG (*.jpg *.jpeg)", "PNG (*.png)", "Bitmap (*.bmp)"});
            d.setDefaultSuffix("tif");
        }
        // A cancelled dialog or an empty selection leaves datei empty, and callers return on an
        // empty result.
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            datei = d.selectedFiles().first();
    }
    return FromQString(datei);
}

}  // namespace

TBrivelFinish_Form::TBrivelFinish_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("BrivelFinish_Form");
    setWindowTitle("Brivel Rework");
    setModal(true);
    aufbauen();
}

TBrivelFinish_Form::~TBrivelFinish_Form() {
    // The worker captures this, so the destructor must not finish while the thread still runs.
    if (job_.joinable()) job_.join();
}

bool TBrivelFinish_Form::p1() const { return ReworkDaten.flag_P1; }

// ---------------------------------------------------------------------------------------------
// Entries

void TBrivelFinish_Form::Vorbereiten(bool p1Modus) {
    // In S2 mode only the first two band sliders and labels are shown; P1 shows all seven.
    // Track_FinishreglerChange updates the same number of labels.
    for (int i = 0; i < 7; ++i) {
        const bool sichtbar = p1Modus || i < 2;
        Track_Finish[i]->setVisible(sichtbar);
        Label_Finish[i]->setVisible(sichtbar);
    }
    baender_->removeWidget(Label_Tief_);
    // removeWidget first, so Label_Tief_ is not in the grid twice; it goes to row 6 when seven
    // bands are shown, row 1 when two are.
    baender_->addWidget(Label_Tief_, p1Modus ? 6 : 1, 2);
    Label_S2->setVisible(!p1Modus);
    Track_FinishBrightness->setVisible(true);
    Label_Brightness->setVisible(true);
    Label_FinishBrightness->setVisible(true);
    Track_FinishKontrast->setVisible(p1Modus);
    Label_Contrast->setVisible(p1Modus);
    Label_FinishKontrast->setVisible(p1Modus);
}

bool TBrivelFinish_Form::Zeigen() {
    // exec blocks until the dialog ends. The result is true only if a composition finished while
    // the dialog was open.
    komponiert_ = false;
    raise();
    exec();
    return komponiert_;
}

// ---------------------------------------------------------------------------------------------
// Showing, opening, closing

void TBrivelFinish_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only a programmatic show reloads the settings and reopens the project.
    if (event->spontaneous()) return;
    FormShow();
    // The opening starts once the window is up (activation is unreliable without a screen).
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

// The current geometry and controls serve as defaults; leseReworkEinstellungen overwrites whatever
// the store holds.
ReworkFensterWerte TBrivelFinish_Form::fensterWerte() const {
    ReworkFensterWerte w;
    w.Top = y();
    w.Left = x();
    w.Width = width();
    w.Height = height();
    w.Radio_PaintType = PaintTypeGruppe->checkedId();
    w.Regler = Regler();
    w.Spin_gausskante = Spin_gausskante->value();
    return w;
}

void TBrivelFinish_Form::FormShow() {
    QSettingsReworkSpeicher store;
    ReworkFensterWerte w = fensterWerte();
    leseReworkEinstellungen(store, w);
    // A modal window off-screen would block the program.
    move(w.Left, w.Top);
    resize(std::max(300, w.Width), std::max(200, w.Height));
    aufBildschirm(this);
    PaintTypeGruppe->button(w.Radio_PaintType)->setChecked(true);
    setRegler(w.Regler);
    Spin_gausskante->setValue(w.Spin_gausskante);
    Label_Ordner->setText(ToQString(ReworkDaten.Projektordner));
    // Lets FormActivate run once per showing; the queued call may also arrive after the window has
    // been hidden again.
    flag_neuGezeigt = true;
}

void TBrivelFinish_Form::FormActivate() {
    if (!flag_neuGezeigt || !isVisible()) return;
    flag_neuGezeigt = false;
    raise();
    activateWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The loading message is skipped when the S2 data is already in memory.
    if (!(ReworkDaten.flag_S2 && ReworkDaten.flag_imSpeicher))
        Label_Info->setText(ToQString("Loading " + ReworkDaten.DateiBasis));
    deactivateSliders();
    const ReworkRegler r = Regler();
    auto ergebnis = std::make_shared<TReworkKern::Oeffnung>();
    auto bild = std::make_shared<Anzeige>();
    ++kompositionen_;
    // Each opening gets a new number. Queued steps carry it, so a step from an older opening, or
    // one that arrives after its opening has ended, does nothing.
    const int nr = ++oeffnungNr_;
    oeffnungLaeuft_ = true;
    basisGezeigt_ = false;
    // What the worker reports on the way; dropped once the opening has ended (its end may be
    // taken by a wait before these queued steps run).
    auto unterwegs = [this, nr](std::function<void()> schritt) {
        QMetaObject::invokeMethod(
            this,
            [this, nr, schritt = std::move(schritt)] {
                if (oeffnungLaeuft_ && nr == oeffnungNr_) schritt();
            },
            Qt::QueuedConnection);
    };
    // The slider positions r are read before the sliders are disabled and are used for the first
    // composition.
    starteJob(
        [this, ergebnis, bild, r, unterwegs, vor = s_vorKomposition] {
            // The base as loaded is shown while the bands are summed and the image composed.
            *ergebnis = ReworkDaten.Oeffnen([this, unterwegs](const TIEBitmap& basis) {
                auto roh = std::make_shared<Anzeige>();
                roh->ansicht.Assign(basis);
                roh->qbild = Anzeigebild(roh->ansicht);
                unterwegs([this, roh] { BasisZeigen(std::move(roh->ansicht), roh->qbild); });
            });
            // On failure nothing is composed; the follow-up step reports the error and closes the
            // window.
            if (!ergebnis->ok) return;
            unterwegs([this] { Label_Info->setText("Composing stacked image"); });
            // The hook was copied into the lambda when the job was created, so setting it later
            // affects only later jobs.
            if (vor) vor();
            bild->bild = ReworkDaten.Komponiere(r);
            bild->vorbereiten();
        },
        [this, ergebnis, bild] {
            // Runs on the GUI thread after the join. Clearing the flag first discards a base step
            // that is still queued.
            oeffnungLaeuft_ = false;
            QApplication::restoreOverrideCursor();
            Label_Info->setText("");
            if (!ergebnis->ok) {
                fehler(ergebnis->fehler);
                close();
                return;
            }
            if (!ergebnis->hinweis.empty()) Protokollfettrot(ergebnis->hinweis);
            ReworkDaten.Uebernehmen(std::move(bild->bild), std::move(bild->ansicht));
            View->setDisplayImage(bild->qbild);
            // Fitting happens only when the base was never shown, so a zoom already set on the
            // base view is kept.
            if (!basisGezeigt_) View->fit();
            ansichtAktualisieren();
            komponiert_ = true;
            Track_FinishreglerChange();
            activateSliders();
            raise();
        });
}

// The base goes into the shared view bitmap until Uebernehmen replaces it with the composed image.
void TBrivelFinish_Form::BasisZeigen(TIEBitmap&& basis, const QImage& anzeige) {
    ReworkDaten.View.IEBitmap() = std::move(basis);
    ReworkDaten.View.Update();
    View->setDisplayImage(anzeige);
    View->fit();
    ansichtAktualisieren();
    basisGezeigt_ = true;
}

void TBrivelFinish_Form::closeEvent(QCloseEvent* event) {
    // The wait also covers a follow-up composition that jobAbschliessen starts from nachholen_, so
    // no worker runs when the settings are stored.
    warteAufJob();
    Timer_P1->stop();
    FormClose();
    event->accept();
    // Ends the exec in Zeigen; Zeigen's result comes from komponiert_, not from this dialog code.
    done(QDialog::Accepted);
}

// Routes rejection through close, so closeEvent's waiting and saving run on that path too.
void TBrivelFinish_Form::reject() { close(); }

void TBrivelFinish_Form::keyPressEvent(QKeyEvent* event) {
    // Only the close control closes the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TBrivelFinish_Form::FormClose() {
    QSettingsReworkSpeicher store;
    ReworkFensterWerte w = fensterWerte();
    schreibeReworkEinstellungen(store, w);
    if (!store.sync()) fehler("The settings could not be saved");
    flag_neuGezeigt = false;
}

// ---------------------------------------------------------------------------------------------
// Sliders and compositions

ReworkRegler TBrivelFinish_Form::Regler() const {
    ReworkRegler r;
    // All seven bands are read even in S2 mode, so hidden sliders keep their values and are saved
    // with the others.
    for (int i = 0; i < 7; ++i) r.Band[i] = Track_Finish[i]->value();
    r.Helligkeit = Track_FinishBrightness->value();
    r.Kontrast = Track_FinishKontrast->value();
    return r;
}

void TBrivelFinish_Form::setRegler(const ReworkRegler& r) {
    for (int i = 0; i < 7; ++i) Track_Finish[i]->setValue(r.Band[i]);
    Track_FinishBrightness->setValue(r.Helligkeit);
    Track_FinishKontrast->setValue(r.Kontrast);
}

void TBrivelFinish_Form::Track_FinishreglerChange() {
    const int n = p1() ? 7 : 2;
    for (int i = 0; i < n; ++i) Label_Finish[i]->setText(QString::number(Track_Finish[i]->value()));
    Label_FinishBrightness->setText(QString::number(Track_FinishBrightness->value()));
    if (p1()) Label_FinishKontrast->setText(QString::number(Track_FinishKontrast->value()));
}

void TBrivelFinish_Form::FinishMouseDown() {
    if (p1()) {
        // Pressing a slider in P1 mode cancels a pending delayed composition, so none starts
        // during the drag.
        Timer_P1->setInterval(0);
        Timer_P1->stop();
    }
}

void TBrivelFinish_Form::FinishMouseUp(QSlider* slider) {
    // In P1 mode the delay is 500 ms after brightness or contrast and 1500 ms after a band slider;
    // S2 composes at once.
    spaeterKomponieren(slider == Track_FinishBrightness || slider == Track_FinishKontrast ? 500
                                                                                          : 1500);
}

void TBrivelFinish_Form::spaeterKomponieren(int msP1) {
    if (p1())
        timerNeu(msP1);
    else
        komponierenAnfordern();
}

// The step changes a copy of all positions, which is written back in one go and followed by a
// single composition.
void TBrivelFinish_Form::alleBaender(const std::function<void(ReworkRegler&)>& schritt, int msP1) {
    ReworkRegler r = Regler();
    schritt(r);
    setRegler(r);
    spaeterKomponieren(msP1);
}

void TBrivelFinish_Form::timerNeu(int ms) {
    Timer_P1->setInterval(0);
    Timer_P1->stop();
    // Restarting resets the delay. Example: two band buttons pressed 0.5 s apart compose once, 1 s
    // after the second.
    Timer_P1->setInterval(ms);
    Timer_P1->start();
}

void TBrivelFinish_Form::Timer_P1Timer() {
    // Stopping in the handler makes the timer fire once per start.
    Timer_P1->stop();
    komponierenAnfordern();
}

void TBrivelFinish_Form::komponierenAnfordern() {
    // Nothing is composed before an opening has succeeded.
    if (!ReworkDaten.Geoeffnet()) return;
    if (jobLaeuft()) {
        // One more composition with the positions at its start, after the running one.
        nachholen_ = true;
        return;
    }
    Label_Info->setText("Composing stacked image");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only P1 disables the controls while composing; in S2 mode they stay usable, and changes
    // during the job go through nachholen_.
    if (p1()) deactivateSliders();
    const ReworkRegler r = Regler();
    auto bild = std::make_shared<Anzeige>();
    ++kompositionen_;
    starteJob(
        [bild, r, vor = s_vorKomposition] {
            if (vor) vor();
            bild->bild = ReworkDaten.Komponiere(r);
            bild->vorbereiten();
        },
        [this, bild] {
            ReworkDaten.Uebernehmen(std::move(bild->bild), std::move(bild->ansicht));
            View->setDisplayImage(bild->qbild);
            ansichtAktualisieren();
            komponiert_ = true;
            Label_Info->setText("");
            if (p1()) activateSliders();
            QApplication::restoreOverrideCursor();
        });
}

void TBrivelFinish_Form::Button_AllewenigerClick() {
    alleBaender([this](ReworkRegler& r) { Alleweniger(r, p1()); }, 1000);
}

void TBrivelFinish_Form::Button_AllemehrClick() {
    alleBaender([this](ReworkRegler& r) { Allemehr(r, p1()); }, 1000);
}

void TBrivelFinish_Form::Button_AlleanAnfangClick() {
    alleBaender([this](ReworkRegler& r) { AlleanAnfang(r); }, 200);
}

void TBrivelFinish_Form::Button_AlleanEndeClick() {
    alleBaender([this](ReworkRegler& r) { AlleanEnde(r); }, 200);
}

void TBrivelFinish_Form::Label_BrightnessDblClick() {
    Track_FinishBrightness->setValue(kReglerMitte);
    spaeterKomponieren(600);
}

void TBrivelFinish_Form::Label_ContrastDblClick() {
    Track_FinishKontrast->setValue(kReglerMitte);
    // Unlike the brightness reset, this one composes only in P1 mode, where the contrast slider is
    // shown.
    if (p1()) timerNeu(600);
}

void TBrivelFinish_Form::deactivateSliders() {
    for (QWidget* w :
         {static_cast<QWidget*>(Track_FinishBrightness),
          static_cast<QWidget*>(Track_FinishKontrast), static_cast<QWidget*>(Button_Alleweniger),
          static_cast<QWidget*>(Button_Allemehr), static_cast<QWidget*>(Button_AlleanAnfang),
          static_cast<QWidget*>(Button_AlleanEnde)})
        w->setEnabled(false);
    for (QSlider* s : Track_Finish) s->setEnabled(false);
}

void TBrivelFinish_Form::activateSliders() {
    for (QWidget* w :
         {static_cast<QWidget*>(Track_FinishBrightness),
          static_cast<QWidget*>(Track_FinishKontrast), static_cast<QWidget*>(Button_Alleweniger),
          static_cast<QWidget*>(Button_Allemehr), static_cast<QWidget*>(Button_AlleanAnfang),
          static_cast<QWidget*>(Button_AlleanEnde)})
        w->setEnabled(true);
    for (QSlider* s : Track_Finish) s->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Background job

void TBrivelFinish_Form::starteJob(std::function<void()> arbeit, std::function<void()> danach) {
    // Precondition: job_ must not be joinable, since assigning a thread to a joinable std::thread
    // calls std::terminate. danach_ is set before the thread starts, so it is in place when the
    // queued completion runs.
    danach_ = std::move(danach);
    job_ = std::thread([this, arbeit = std::move(arbeit), beginn = s_jobBeginn] {
        if (beginn) beginn();
        arbeit();
        // The completion is queued to the GUI thread's event loop; the worker ends right after
        // posting it.
        QMetaObject::invokeMethod(
            this, [this] { jobAbschliessen(); }, Qt::QueuedConnection);
    });
}

void TBrivelFinish_Form::jobAbschliessen() {
    // warteAufJob may already have taken this job's end; the queued call that arrives later then
    // finds nothing to join and returns.
    if (!job_.joinable()) return;
    // When called from warteAufJob, this blocks the GUI thread until the worker has finished.
    job_.join();
    // Cleared before the call, because danach may start a new job that sets danach_ again.
    auto danach = std::move(danach_);
    danach_ = nullptr;
    if (danach) danach();
    if (nachholen_ && !jobLaeuft()) {
        nachholen_ = false;
        komponierenAnfordern();
    }
}

void TBrivelFinish_Form::warteAufJob() {
    while (jobLaeuft()) jobAbschliessen();
}

void TBrivelFinish_Form::ansichtAktualisieren() {
    View->refresh();
    ViewViewChange();
}

// ---------------------------------------------------------------------------------------------
// View and tools

void TBrivelFinish_Form::ViewViewChange() {
    Label_Zoom->setText(QString::number(static_cast<int>(View->zoom())));
}

void TBrivelFinish_Form::Label_ZoomDblClick() {
    // Toggles the zoom: any value other than 100 goes to 100, and 100 fits the image to the
    // window.
    if (View->zoom() != 100.0)
        View->setZoom(100.0);
    else
        View->fit();
    ViewViewChange();
}

bool TBrivelFinish_Form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Label_Brightness) Label_BrightnessDblClick();
        if (watched == Label_Contrast) Label_ContrastDblClick();
        if (watched == Label_Zoom) Label_ZoomDblClick();
    }
    // Double clicks are handled and then still passed on to the default filter.
    return QDialog::eventFilter(watched, event);
}

void TBrivelFinish_Form::Button_InZWClick() {
    // The clipboard gets the view bitmap, so a running composition must land in it first.
    warteAufJob();
    if (ReworkDaten.View.IsBlank()) return;
    QApplication::clipboard()->setImage(bitmapToQImage(ReworkDaten.View.IEBitmap()));
}

void TBrivelFinish_Form::Button_ContrastClick() {
    warteAufJob();
    if (!ReworkDaten.View.HasImage()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BitmapContrastS(ReworkDaten.View.IEBitmap());
    ReworkDaten.View.Update();
    View->setDisplayImage(Anzeigebild(ReworkDaten.View.IEBitmap()));
    ansichtAktualisieren();
    // The edited view image is also copied into BildErgebnis, not only shown.
    ReworkDaten.BildErgebnis.Assign(ReworkDaten.View.IEBitmap());
    QApplication::restoreOverrideCursor();
}

void TBrivelFinish_Form::Button_DenoiseClick() {
    warteAufJob();
    if (!ReworkDaten.View.HasImage()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The Gauss size comes from Spin_gausskante.
    BitmapFilterGaussFloS(ReworkDaten.View.IEBitmap(), Spin_gausskante->value());
    ReworkDaten.View.Update();
    View->setDisplayImage(Anzeigebild(ReworkDaten.View.IEBitmap()));
    ansichtAktualisieren();
    ReworkDaten.BildErgebnis.Assign(ReworkDaten.View.IEBitmap());
    QApplication::restoreOverrideCursor();
}

void TBrivelFinish_Form::Button_ShowPainting1Click() {
    warteAufJob();
    if (!ReworkDaten.Geoeffnet()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int art = PaintTypeGruppe->checkedId();
    const int dichte = StrichdichteGruppe->checkedId();
    auto bild = std::make_shared<Anzeige>();
    starteJob(
        [bild, art, dichte] {
            // The drawing replaces only the view image; unlike Contrast and Denoise, BildErgebnis
            // is left unchanged.
            bild->ansicht = ReworkZeichnung(ReworkDaten, art, dichte);
            bild->qbild = Anzeigebild(bild->ansicht);
        },
        [this, bild] {
            ReworkDaten.View.IEBitmap() = std::move(bild->ansicht);
            ReworkDaten.View.Update();
            View->setDisplayImage(bild->qbild);
            ansichtAktualisieren();
            QApplication::restoreOverrideCursor();
        });
}

void TBrivelFinish_Form::PopupMenuView_AnalyzeClick() {
    warteAufJob();
    if (ReworkDaten.View.IsBlank() || BildbetrachterHisto_Form == nullptr) return;
    TBildbetrachterHisto_Form* h = BildbetrachterHisto_Form;
    // A visible histogram window is closed first; exec then reopens it modally with the current
    // image.
    if (h->isVisible()) h->close();
    BildAnsichtIOParams io = ReworkDaten.View.IOParams();
    io.NativePixelFormat = true;
    h->BildSetzen(ReworkDaten.View.IEBitmap(), io);
    // Lets the close take effect before exec starts a new modal loop.
    QApplication::processEvents();
    h->exec();
}

void TBrivelFinish_Form::Button_SpeichernUnterClick() {
    warteAufJob();
    const auto dialog = s_dialog ? s_dialog : StandardDialog;
    const std::string datei = dialog(Dialog::BildSpeichern, ReworkDaten.Projektordner, bildName_);
    if (datei.empty()) return;
    // The next Save as proposes this name again, in the project folder.
    bildName_ = std::filesystem::path(datei).filename().string();
    std::error_code ec;
    // Asked here because the dialog does not confirm overwriting; an error from exists counts as
    // not existing.
    if (std::filesystem::exists(datei, ec) && !frage("File already exists - proceed anyway?"))
        return;
    BildMetadaten md;
    // The EXIF date-time format has 19 characters, so anything after them is cut off.
    const std::string jetzt = getaktDatumStringEXIF().substr(0, 19);
    md.software = "brivel";
    md.dateTime = jetzt;
    md.dateTimeOriginal = jetzt;
    SaveOptions opt;
    opt.tiffCompression = TiffCompression::Zip;
    std::string grund;
    if (!SaveImageFileWithMetadata(datei, ReworkDaten.View.IEBitmap(), md, grund, opt))
        fehler("The image could not be saved: " + grund);
}

void TBrivelFinish_Form::Button_SaveSettingsClick() {
    // Does not wait for the job, since it saves slider positions from Regler, not the image.
    const auto dialog = s_dialog ? s_dialog : StandardDialog;
    const std::string datei =
        dialog(Dialog::EinstellungenSpeichern, ReworkDaten.Projektordner, "ReworkSettings.fse");
    if (datei.empty()) return;
    std::error_code ec;
    if (std::filesystem::exists(datei, ec) && !frage("File already exists - proceed anyway?"))
        return;
    std::string grund;
    if (!FseSchreiben(datei, Regler(), grund)) fehler("The settings could not be saved: " + grund);
}

void TBrivelFinish_Form::Button_LoadSettingsClick() {
    warteAufJob();
    const auto dialog = s_dialog ? s_dialog : StandardDialog;
    const std::string datei =
        dialog(Dialog::EinstellungenLaden, ReworkDaten.Projektordner, std::string());
    if (datei.empty()) return;
    std::error_code ec;
    // With the error_code overload, a file system error counts as no regular file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(datei, ec)) {
        fehler("File not found");
        return;
    }
    std::ifstream f(datei, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const auto r = FseLesen(text.str());
    // An empty result means the text could not be parsed; the sliders are then left unchanged.
    if (!r) {
        fehler("Error: corrupted setting file");
        return;
    }
    // The loaded positions are only set on the sliders; no composition is requested here.
    setRegler(*r);
}

// ---------------------------------------------------------------------------------------------
// Boxes

void TBrivelFinish_Form::fehler(const std::string& text) {
    // A host, when present, takes over all message boxes. Without a host on a headless platform,
    // the error is dropped so that no box blocks.
    if (BrivelHost* h = getBrivelHost()) {
        h->messageBox(BrivelHost::MessageKind::Error, "Brivel", text, false);
        return;
    }
    if (IsHeadlessPlatform()) return;
    QMessageBox::critical(this, "Brivel", ToQString(text), QMessageBox::Abort);
}

bool TBrivelFinish_Form::frage(const std::string& text) {
    if (BrivelHost* h = getBrivelHost())
        return h->messageBox(BrivelHost::MessageKind::Question, "Brivel", text, false);
    // Headless without a host answers No, so overwriting an existing file is declined.
    if (IsHeadlessPlatform()) return false;
    return QMessageBox::warning(this, "Brivel", ToQString(text), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}
