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
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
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
    TIEBitmap bild, ansicht;
    QImage qbild;
    void vorbereiten() {
        ansicht.Assign(bild);
        qbild = Anzeigebild(ansicht);
    }
};

}  // namespace

std::function<std::string(TBrivelFinish_Form::Dialog, const std::string&, const std::string&)>
    TBrivelFinish_Form::s_dialog;
std::function<void()> TBrivelFinish_Form::s_jobBeginn;
std::function<void()> TBrivelFinish_Form::s_vorKomposition;

namespace {

// The main window's settings key.
class QSettingsReworkSpeicher : public ReworkSpeicher {
public:
    QSettingsReworkSpeicher() : s_("TALVO", "Ostrafeld") { s_.beginGroup("Brivler"); }
    std::optional<int> leseInt(const std::string& name) const override {
        const QVariant v = s_.value(ToQString(name));
        if (!v.isValid()) return std::nullopt;
        bool ok = false;
        const int i = v.toInt(&ok);
        if (!ok) return std::nullopt;
        return i;
    }
    void schreibeInt(const std::string& name, int value) override {
        s_.setValue(ToQString(name), value);
    }
    bool sync() {
        s_.sync();
        return s_.status() == QSettings::NoError;
    }

private:
    mutable QSettings s_;
};

// A slider that reports every mouse press and release on it, on the handle or the groove, and
// a change by the wheel as a release; keys change it without a report.
class MausSchieber : public QSlider {
public:
    using QSlider::QSlider;
    std::function<void()> gedrueckt, losgelassen;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (gedrueckt) gedrueckt();
        QSlider::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QSlider::mouseReleaseEvent(e);
        if (losgelassen) losgelassen();
    }
    void wheelEvent(QWheelEvent* e) override {
        const int vorher = value();
        QSlider::wheelEvent(e);
        if (value() != vorher && losgelassen) losgelassen();
    }
};

QSlider* Schieber(QWidget* parent, const QString& name, Qt::Orientation o, int tick) {
    auto* s = new MausSchieber(o, parent);
    s->setObjectName(name);
    s->setRange(0, kReglerMax);
    s->setValue(kReglerMitte);
    s->setTickInterval(tick);
    s->setSingleStep(1);
    s->setPageStep(tick);
    s->setTickPosition(QSlider::TicksBelow);
    return s;
}

QLabel* Text(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QToolButton* Knopf(QWidget* parent, const QString& name, const QString& text, const QString& hint,
                   bool schnell) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    if (schnell) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
    }
    return b;
}

std::string StandardDialog(TBrivelFinish_Form::Dialog art, const std::string& ordner,
                           const std::string& name) {
    using D = TBrivelFinish_Form::Dialog;
    const QString start = ToQString((std::filesystem::path(ordner) / name).string());
    QString datei;
    if (art == D::EinstellungenLaden) {
        datei = QFileDialog::getOpenFileName(BrivelFinish_Form, QString(), ToQString(ordner),
                                             "Finish settings (*.fse)");
    } else {
        QFileDialog d(BrivelFinish_Form, QString(), start);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (art == D::EinstellungenSpeichern) {
            d.setNameFilter("Finish settings (*.fse)");
            d.setDefaultSuffix("fse");
        } else {
            d.setNameFilters(
                {"TIFF (*.tif *.tiff)", "JPEG (*.jpg *.jpeg)", "PNG (*.png)", "Bitmap (*.bmp)"});
            d.setDefaultSuffix("tif");
        }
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
    if (job_.joinable()) job_.join();
}

void TBrivelFinish_Form::aufbauen() {
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(4, 4, 4, 4);

    Label_Info = Text(this, "Label_Info", "");
    Label_Ordner = Text(this, "Label_Ordner", "");
    haupt->addWidget(Label_Info);
    haupt->addWidget(Label_Ordner);

    auto* oben = new QHBoxLayout;
    Button_InZW = Knopf(this, "Button_InZW", "Copy", "Copy image to clipboard", false);
    Button_RechtsSpeichernUnter1 =
        Knopf(this, "Button_RechtsSpeichernUnter1", "Save", "Save image as ...", false);
    Label1 = Text(this, "Label1", "Zoom");
    Label_Zoom = Text(this, "Label_Zoom", "100");
    Label_Zoom->installEventFilter(this);
    oben->addWidget(Button_InZW);
    oben->addWidget(Button_RechtsSpeichernUnter1);
    oben->addWidget(Label1);
    oben->addWidget(Label_Zoom);
    oben->addStretch(1);
    haupt->addLayout(oben);

    auto* steuerung = new QHBoxLayout;
    baender_ = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        Track_Finish[i] = Schieber(this, QString("Track_Finish%1").arg(i), Qt::Horizontal, 5);
        Label_Finish[i] = Text(this, QString("Label_Finish%1").arg(i), "50");
        baender_->addWidget(Track_Finish[i], i, 0);
        baender_->addWidget(Label_Finish[i], i, 1);
    }
    baender_->addWidget(Text(this, "Label_Hoch", "high frequencies"), 0, 2);
    Label_Tief_ = Text(this, "Label_Tief", "low frequencies");
    baender_->addWidget(Label_Tief_, 6, 2);
    baender_->setRowStretch(7, 1);  // the bands shown stay at the top
    steuerung->addLayout(baender_, 3);

    auto* vertikal = new QGridLayout;
    Track_FinishBrightness = Schieber(this, "Track_FinishBrightness", Qt::Vertical, 10);
    Label_Brightness = Text(this, "Label_Brightness", "Brightness");
    Label_FinishBrightness = Text(this, "Label_FinishBrightness", "50");
    Track_FinishKontrast = Schieber(this, "Track_FinishKontrast", Qt::Vertical, 10);
    Label_Contrast = Text(this, "Label_Contrast", "Contrast");
    Label_FinishKontrast = Text(this, "Label_FinishKontrast", "50");
    Label_Brightness->installEventFilter(this);
    Label_Contrast->installEventFilter(this);
    vertikal->addWidget(Label_Brightness, 0, 0);
    vertikal->addWidget(Track_FinishBrightness, 1, 0);
    vertikal->addWidget(Label_FinishBrightness, 2, 0);
    vertikal->addWidget(Label_Contrast, 0, 1);
    vertikal->addWidget(Track_FinishKontrast, 1, 1);
    vertikal->addWidget(Label_FinishKontrast, 2, 1);
    steuerung->addLayout(vertikal);

    auto* knoepfe = new QGridLayout;
    Button_Alleweniger = Knopf(this, "Button_Alleweniger", "<", "Decrement all", true);
    Button_Allemehr = Knopf(this, "Button_Allemehr", ">", "Increment all", true);
    Button_AlleanAnfang = Knopf(this, "Button_AlleanAnfang", "|<", "Set all to 0", true);
    Button_AlleanEnde = Knopf(this, "Button_AlleanEnde", ">|", "Set all to maximum", true);
    Button_SaveSettings =
        Knopf(this, "Button_SaveSettings", "Save settings", "Save settings as ...", true);
    Button_LoadSettings =
        Knopf(this, "Button_LoadSettings", "Load settings", "Load settings from ...", true);
    knoepfe->addWidget(Button_AlleanAnfang, 0, 0);
    knoepfe->addWidget(Button_Alleweniger, 0, 1);
    knoepfe->addWidget(Button_Allemehr, 0, 2);
    knoepfe->addWidget(Button_AlleanEnde, 0, 3);
    knoepfe->addWidget(Button_SaveSettings, 1, 0, 1, 2);
    knoepfe->addWidget(Button_LoadSettings, 1, 2, 1, 2);

    Button_Contrast = new QPushButton("Contrast", this);
    Button_Contrast->setObjectName("Button_Contrast");
    Button_Contrast->setToolTip("auto contrast");
    Button_Denoise = new QPushButton("Denoise", this);
    Button_Denoise->setObjectName("Button_Denoise");
    Button_Denoise->setToolTip("Denoise image");
    Spin_gausskante = new QSpinBox(this);
    Spin_gausskante->setObjectName("Spin_gausskante");
    Spin_gausskante->setRange(1, 17);
    Spin_gausskante->setSingleStep(2);
    Spin_gausskante->setValue(5);
    knoepfe->addWidget(Button_Contrast, 2, 0, 1, 2);
    knoepfe->addWidget(Button_Denoise, 2, 2);
    knoepfe->addWidget(Spin_gausskante, 2, 3);
    steuerung->addLayout(knoepfe);

    // Playground
    auto* spiel = new QVBoxLayout;
    Label5 = Text(this, "Label5", "Playground");
    Button_ShowPainting1 = new QPushButton(this);
    Button_ShowPainting1->setObjectName("Button_ShowPainting1");
    Button_ShowPainting1->setMinimumHeight(60);
    Radio_PaintType = new QGroupBox("drawing type", this);
    Radio_PaintType->setObjectName("Radio_PaintType");
    PaintTypeGruppe = new QButtonGroup(this);
    auto* typen = new QGridLayout(Radio_PaintType);
    for (int i = 0; i < 9; ++i) {
        auto* r = new QRadioButton(QString::number(i + 1), Radio_PaintType);
        PaintTypeGruppe->addButton(r, i);
        typen->addWidget(r, i / 3, i % 3);
    }
    PaintTypeGruppe->button(0)->setChecked(true);
    Radio_Strichdichte = new QGroupBox("line density", this);
    Radio_Strichdichte->setObjectName("Radio_Strichdichte");
    StrichdichteGruppe = new QButtonGroup(this);
    auto* dichte = new QHBoxLayout(Radio_Strichdichte);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(Radio_Strichdichte);
        StrichdichteGruppe->addButton(r, i);
        dichte->addWidget(r);
    }
    StrichdichteGruppe->button(0)->setChecked(true);
    spiel->addWidget(Label5);
    spiel->addWidget(Button_ShowPainting1);
    spiel->addWidget(Radio_PaintType);
    spiel->addWidget(Radio_Strichdichte);
    steuerung->addLayout(spiel);
    haupt->addLayout(steuerung);

    Label_S2 = Text(this, "Label_S2",
                    "Move the sliders to the right for maximum sharpness and detail.\n"
                    "If the stacked image is very noisy drag the sliders to the left (especially "
                    "the top slider). ");
    haupt->addWidget(Label_S2);

    View = new ImageView(&ReworkDaten.View, this);
    View->setObjectName("View");
    View->setMinimumSize(200, 150);
    haupt->addWidget(View, 1);

    Timer_P1 = new QTimer(this);
    Timer_P1->setObjectName("Timer_P1");
    Timer_P1->setSingleShot(false);

    // Events
    std::vector<QSlider*> alle(Track_Finish, Track_Finish + 7);
    alle.push_back(Track_FinishBrightness);
    alle.push_back(Track_FinishKontrast);
    for (QSlider* s : alle) {
        connect(s, &QSlider::valueChanged, this, [this] { Track_FinishreglerChange(); });
        auto* m = static_cast<MausSchieber*>(s);
        m->gedrueckt = [this] { FinishMouseDown(); };
        m->losgelassen = [this, s] { FinishMouseUp(s); };
        // Changing events of the band and contrast sliders stop the pending P1 timer.
        if (s != Track_FinishBrightness)
            connect(s, &QSlider::sliderMoved, this, [this] { FinishMouseDown(); });
    }
    connect(Timer_P1, &QTimer::timeout, this, [this] { Timer_P1Timer(); });
    connect(Button_Alleweniger, &QToolButton::clicked, this, [this] { Button_AllewenigerClick(); });
    connect(Button_Allemehr, &QToolButton::clicked, this, [this] { Button_AllemehrClick(); });
    connect(Button_AlleanAnfang, &QToolButton::clicked, this,
            [this] { Button_AlleanAnfangClick(); });
    connect(Button_AlleanEnde, &QToolButton::clicked, this, [this] { Button_AlleanEndeClick(); });
    connect(Button_SaveSettings, &QToolButton::clicked, this,
            [this] { Button_SaveSettingsClick(); });
    connect(Button_LoadSettings, &QToolButton::clicked, this,
            [this] { Button_LoadSettingsClick(); });
    connect(Button_InZW, &QToolButton::clicked, this, [this] { Button_InZWClick(); });
    connect(Button_RechtsSpeichernUnter1, &QToolButton::clicked, this,
            [this] { Button_SpeichernUnterClick(); });
    connect(Button_Contrast, &QPushButton::clicked, this, [this] { Button_ContrastClick(); });
    connect(Button_Denoise, &QPushButton::clicked, this, [this] { Button_DenoiseClick(); });
    connect(Button_ShowPainting1, &QPushButton::clicked, this,
            [this] { Button_ShowPainting1Click(); });
    connect(View, &ImageView::viewChange, this, [this] { ViewViewChange(); });
    // The window has no default button: Enter (say, in the Gauss length) presses nothing.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    resize(1000, 760);
}

bool TBrivelFinish_Form::p1() const { return ReworkDaten.flag_P1; }

// ---------------------------------------------------------------------------------------------
// Entries

void TBrivelFinish_Form::Vorbereiten(bool p1Modus) {
    for (int i = 0; i < 7; ++i) {
        const bool sichtbar = p1Modus || i < 2;
        Track_Finish[i]->setVisible(sichtbar);
        Label_Finish[i]->setVisible(sichtbar);
    }
    baender_->removeWidget(Label_Tief_);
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
    komponiert_ = false;
    raise();
    exec();
    return komponiert_;
}

// ---------------------------------------------------------------------------------------------
// Showing, opening, closing

void TBrivelFinish_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    FormShow();
    // The opening starts once the window is up (activation is unreliable without a screen).
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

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
    flag_neuGezeigt = true;
}

void TBrivelFinish_Form::FormActivate() {
    if (!flag_neuGezeigt || !isVisible()) return;
    flag_neuGezeigt = false;
    raise();
    activateWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!(ReworkDaten.flag_S2 && ReworkDaten.flag_imSpeicher))
        Label_Info->setText(ToQString("Loading " + ReworkDaten.DateiBasis));
    deactivateSliders();
    const ReworkRegler r = Regler();
    auto ergebnis = std::make_shared<TReworkKern::Oeffnung>();
    auto bild = std::make_shared<Anzeige>();
    ++kompositionen_;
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
    starteJob(
        [this, ergebnis, bild, r, unterwegs, vor = s_vorKomposition] {
            // The base as loaded is shown while the bands are summed and the image composed.
            *ergebnis = ReworkDaten.Oeffnen([this, unterwegs](const TIEBitmap& basis) {
                auto roh = std::make_shared<Anzeige>();
                roh->ansicht.Assign(basis);
                roh->qbild = Anzeigebild(roh->ansicht);
                unterwegs([this, roh] { BasisZeigen(std::move(roh->ansicht), roh->qbild); });
            });
            if (!ergebnis->ok) return;
            unterwegs([this] { Label_Info->setText("Composing stacked image"); });
            if (vor) vor();
            bild->bild = ReworkDaten.Komponiere(r);
            bild->vorbereiten();
        },
        [this, ergebnis, bild] {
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
            if (!basisGezeigt_) View->fit();
            ansichtAktualisieren();
            komponiert_ = true;
            Track_FinishreglerChange();
            activateSliders();
            raise();
        });
}

void TBrivelFinish_Form::BasisZeigen(TIEBitmap&& basis, const QImage& anzeige) {
    ReworkDaten.View.IEBitmap() = std::move(basis);
    ReworkDaten.View.Update();
    View->setDisplayImage(anzeige);
    View->fit();
    ansichtAktualisieren();
    basisGezeigt_ = true;
}

void TBrivelFinish_Form::closeEvent(QCloseEvent* event) {
    warteAufJob();
    Timer_P1->stop();
    FormClose();
    event->accept();
    done(QDialog::Accepted);
}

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
        Timer_P1->setInterval(0);
        Timer_P1->stop();
    }
}

void TBrivelFinish_Form::FinishMouseUp(QSlider* slider) {
    spaeterKomponieren(slider == Track_FinishBrightness || slider == Track_FinishKontrast ? 500
                                                                                          : 1500);
}

void TBrivelFinish_Form::spaeterKomponieren(int msP1) {
    if (p1())
        timerNeu(msP1);
    else
        komponierenAnfordern();
}

void TBrivelFinish_Form::alleBaender(const std::function<void(ReworkRegler&)>& schritt, int msP1) {
    ReworkRegler r = Regler();
    schritt(r);
    setRegler(r);
    spaeterKomponieren(msP1);
}

void TBrivelFinish_Form::timerNeu(int ms) {
    Timer_P1->setInterval(0);
    Timer_P1->stop();
    Timer_P1->setInterval(ms);
    Timer_P1->start();
}

void TBrivelFinish_Form::Timer_P1Timer() {
    Timer_P1->stop();
    komponierenAnfordern();
}

void TBrivelFinish_Form::komponierenAnfordern() {
    if (!ReworkDaten.Geoeffnet()) return;
    if (jobLaeuft()) {
        // One more composition with the positions at its start, after the running one.
        nachholen_ = true;
        return;
    }
    Label_Info->setText("Composing stacked image");
    QApplication::setOverrideCursor(Qt::WaitCursor);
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
    danach_ = std::move(danach);
    job_ = std::thread([this, arbeit = std::move(arbeit), beginn = s_jobBeginn] {
        if (beginn) beginn();
        arbeit();
        QMetaObject::invokeMethod(
            this, [this] { jobAbschliessen(); }, Qt::QueuedConnection);
    });
}

void TBrivelFinish_Form::jobAbschliessen() {
    if (!job_.joinable()) return;
    job_.join();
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
    return QDialog::eventFilter(watched, event);
}

void TBrivelFinish_Form::Button_InZWClick() {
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
    ReworkDaten.BildErgebnis.Assign(ReworkDaten.View.IEBitmap());
    QApplication::restoreOverrideCursor();
}

void TBrivelFinish_Form::Button_DenoiseClick() {
    warteAufJob();
    if (!ReworkDaten.View.HasImage()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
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
    if (h->isVisible()) h->close();
    BildAnsichtIOParams io = ReworkDaten.View.IOParams();
    io.NativePixelFormat = true;
    h->BildSetzen(ReworkDaten.View.IEBitmap(), io);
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
    if (std::filesystem::exists(datei, ec) && !frage("File already exists - proceed anyway?"))
        return;
    BildMetadaten md;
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
    if (!std::filesystem::is_regular_file(datei, ec)) {
        fehler("File not found");
        return;
    }
    std::ifstream f(datei, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const auto r = FseLesen(text.str());
    if (!r) {
        fehler("Error: corrupted setting file");
        return;
    }
    setRegler(*r);
}

// ---------------------------------------------------------------------------------------------
// Boxes

void TBrivelFinish_Form::fehler(const std::string& text) {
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
    if (IsHeadlessPlatform()) return false;
    return QMessageBox::warning(this, "Brivel", ToQString(text), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}
