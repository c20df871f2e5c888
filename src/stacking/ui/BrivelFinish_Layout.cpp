// The Rework window's layout: the info labels and the top row, the band sliders, brightness and
// contrast, the buttons, the playground, the view, and the signals of the controls.
#include "stacking/ui/BrivelFinish_Form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <vector>

#include "imaging/ui/ImageView.h"
#include "stacking/ReworkKern.h"

namespace {

// A slider that reports every mouse press and release on it, on the handle or the groove, and
// a change by the wheel as a release; keys change it without a report.
class MausSchieber : public QSlider {
public:
    using QSlider::QSlider;
    // Both callbacks are set by verbinden for every slider it connects. Either may be left empty,
    // and then the event only does the slider's own work.
    std::function<void()> gedrueckt, losgelassen;

protected:
    // The press is reported before QSlider handles it. A click on the groove makes QSlider
    // page-step the value during the press, so FinishMouseDown runs before the resulting
    // valueChanged reaches Track_FinishreglerChange.
    void mousePressEvent(QMouseEvent* e) override {
        if (gedrueckt) gedrueckt();
        QSlider::mousePressEvent(e);
    }
    // The release is reported only after QSlider has finished with it, so FinishMouseUp reads the
    // final position.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QSlider::mouseReleaseEvent(e);
        if (losgelassen) losgelassen();
    }
    // A wheel turn counts as a release only when it moved the value. For example, with the slider
    // already at kReglerMax, turning the wheel further up leaves the value unchanged and reports
    // nothing.
    void wheelEvent(QWheelEvent* e) override {
        const int vorher = value();
        QSlider::wheelEvent(e);
        if (value() != vorher && losgelassen) losgelassen();
    }
};

// Every slider starts at kReglerMitte within 0..kReglerMax. The page step equals the tick
// interval, so a click on the groove jumps one tick. The return type is QSlider*, but verbinden
// casts back to MausSchieber, so every slider it connects must come from here.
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

// With schnell set, a held button repeats its click after 400 ms and then every 100 ms. Each
// repeat runs the connected handler again.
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

}  // namespace

// The header row comes first, then the row of controls, then the view. The band column gets
// stretch 3 and takes most of the row's width. verbinden must come last, because it connects
// widgets that the earlier steps create (the sliders, buttons, View and Timer_P1).
void TBrivelFinish_Form::aufbauen() {
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(4, 4, 4, 4);
    kopfAufbauen(haupt);
    auto* steuerung = new QHBoxLayout;
    steuerung->addLayout(baenderAufbauen(), 3);
    steuerung->addLayout(helligkeitKontrastAufbauen());
    steuerung->addLayout(knoepfeAufbauen());
    steuerung->addLayout(spielwieseAufbauen());
    haupt->addLayout(steuerung);
    ansichtAufbauen(haupt);
    verbinden();
    resize(1000, 760);
}

// Info and folder labels; the row with copy, save and the zoom label.
void TBrivelFinish_Form::kopfAufbauen(QVBoxLayout* haupt) {
    // Both labels start empty.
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
    // QLabel has no double-click signal of its own, so the form watches the label through its
    // eventFilter instead.
    Label_Zoom->installEventFilter(this);
    oben->addWidget(Button_InZW);
    oben->addWidget(Button_RechtsSpeichernUnter1);
    oben->addWidget(Label1);
    oben->addWidget(Label_Zoom);
    oben->addStretch(1);
    haupt->addLayout(oben);
}

// The seven band sliders with their values; the captions mark the highest and lowest band.
QGridLayout* TBrivelFinish_Form::baenderAufbauen() {
    // The grid is kept in baender_ beyond this call. Row i holds slider i in column 0 and its
    // value label in column 1, which starts at "50".
    baender_ = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        Track_Finish[i] = Schieber(this, QString("Track_Finish%1").arg(i), Qt::Horizontal, 5);
        Label_Finish[i] = Text(this, QString("Label_Finish%1").arg(i), "50");
        baender_->addWidget(Track_Finish[i], i, 0);
        baender_->addWidget(Label_Finish[i], i, 1);
    }
    baender_->addWidget(Text(this, "Label_Hoch", "high frequencies"), 0, 2);
    // Unlike the caption for the highest band, this one is kept as a member. It starts in row 6,
    // beside the seventh slider.
    Label_Tief_ = Text(this, "Label_Tief", "low frequencies");
    baender_->addWidget(Label_Tief_, 6, 2);
    // The stretch goes to the empty row 7 below the last band, so extra height never spreads the
    // bands apart.
    baender_->setRowStretch(7, 1);  // the bands shown stay at the top
    return baender_;
}

QGridLayout* TBrivelFinish_Form::helligkeitKontrastAufbauen() {
    auto* vertikal = new QGridLayout;
    // The two vertical sliders tick and page in steps of 10, where the bands use 5. Both sliders
    // report through MausSchieber like the bands do.
    Track_FinishBrightness = Schieber(this, "Track_FinishBrightness", Qt::Vertical, 10);
    Label_Brightness = Text(this, "Label_Brightness", "Brightness");
    Label_FinishBrightness = Text(this, "Label_FinishBrightness", "50");
    Track_FinishKontrast = Schieber(this, "Track_FinishKontrast", Qt::Vertical, 10);
    Label_Contrast = Text(this, "Label_Contrast", "Contrast");
    Label_FinishKontrast = Text(this, "Label_FinishKontrast", "50");
    // This uses the same eventFilter route as Label_Zoom, for the double-clicks on the captions.
    Label_Brightness->installEventFilter(this);
    Label_Contrast->installEventFilter(this);
    vertikal->addWidget(Label_Brightness, 0, 0);
    vertikal->addWidget(Track_FinishBrightness, 1, 0);
    vertikal->addWidget(Label_FinishBrightness, 2, 0);
    vertikal->addWidget(Label_Contrast, 0, 1);
    vertikal->addWidget(Track_FinishKontrast, 1, 1);
    vertikal->addWidget(Label_FinishKontrast, 2, 1);
    return vertikal;
}

// All-band steps, settings files, auto contrast and denoise.
QGridLayout* TBrivelFinish_Form::knoepfeAufbauen() {
    // The grid has four step buttons in row 0 and the two settings buttons in row 1, each spanning
    // two columns. Row 2 holds Contrast across two columns, then Denoise and the Gauss length.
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
    // Starting from 5, the arrows step through odd lengths: down to 3 and 1, up through 7, 9 and
    // so on to 17.
    Spin_gausskante->setRange(1, 17);
    Spin_gausskante->setSingleStep(2);
    Spin_gausskante->setValue(5);
    knoepfe->addWidget(Button_Contrast, 2, 0, 1, 2);
    knoepfe->addWidget(Button_Denoise, 2, 2);
    knoepfe->addWidget(Spin_gausskante, 2, 3);
    return knoepfe;
}

QVBoxLayout* TBrivelFinish_Form::spielwieseAufbauen() {
    auto* spiel = new QVBoxLayout;
    Label5 = Text(this, "Label5", "Playground");
    Button_ShowPainting1 = new QPushButton(this);
    Button_ShowPainting1->setObjectName("Button_ShowPainting1");
    Button_ShowPainting1->setMinimumHeight(60);
    Radio_PaintType = new QGroupBox("drawing type", this);
    Radio_PaintType->setObjectName("Radio_PaintType");
    // The nine drawing types have button ids 0..8 but captions 1..9. They are placed row-major in
    // a 3×3 grid: id 5, for example, lands in row 1, column 2 and reads "6". Type 0 is checked at
    // the start.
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
    // The three line densities are unlabelled radios with ids 0..2. Density 0 is checked at the
    // start.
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
    return spiel;
}

// The hint for S2, the view and the P1 timer.
void TBrivelFinish_Form::ansichtAufbauen(QVBoxLayout* haupt) {
    Label_S2 = Text(this, "Label_S2",
                    "Move the sliders to the right for maximum sharpness and detail.\n"
                    "If the stacked image is very noisy drag the sliders to the left (especially "
                    "the top slider). ");
    // Label_S2 holds the S2 hint and sits between the controls and the view.
    haupt->addWidget(Label_S2);

    // The view draws the image held in ReworkDaten.View, by address, which is the image Zeigen
    // hands back. With stretch 1 the view takes all the extra height of the window.
    View = new ImageView(&ReworkDaten.View, this);
    View->setObjectName("View");
    View->setMinimumSize(200, 150);
    haupt->addWidget(View, 1);

    // The timer repeats until it is stopped. No interval is set here.
    Timer_P1 = new QTimer(this);
    Timer_P1->setObjectName("Timer_P1");
    Timer_P1->setSingleShot(false);
}

void TBrivelFinish_Form::verbinden() {
    // The list holds nine sliders: the seven bands, then brightness, then contrast.
    std::vector<QSlider*> alle(Track_Finish, Track_Finish + 7);
    alle.push_back(Track_FinishBrightness);
    alle.push_back(Track_FinishKontrast);
    for (QSlider* s : alle) {
        // valueChanged fires for every change, including key presses and QSlider::setValue.
        // MausSchieber reports neither of those, so this connection is the only way such changes
        // reach the handler.
        connect(s, &QSlider::valueChanged, this, [this] { Track_FinishreglerChange(); });
        // This cast holds only because every slider in the list was made by Schieber.
        auto* m = static_cast<MausSchieber*>(s);
        m->gedrueckt = [this] { FinishMouseDown(); };
        // The slider is captured per lambda, so FinishMouseUp knows which of the nine was
        // released.
        m->losgelassen = [this, s] { FinishMouseUp(s); };
        // Changing events of the band and contrast sliders stop the pending P1 timer.
        if (s != Track_FinishBrightness)
            connect(s, &QSlider::sliderMoved, this, [this] { FinishMouseDown(); });
    }
    // Each connection names this as its context, so Qt drops it when the form is destroyed.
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
    // The save button in the header row leads to Button_SpeichernUnterClick.
    connect(Button_RechtsSpeichernUnter1, &QToolButton::clicked, this,
            [this] { Button_SpeichernUnterClick(); });
    connect(Button_Contrast, &QPushButton::clicked, this, [this] { Button_ContrastClick(); });
    connect(Button_Denoise, &QPushButton::clicked, this, [this] { Button_DenoiseClick(); });
    connect(Button_ShowPainting1, &QPushButton::clicked, this,
            [this] { Button_ShowPainting1Click(); });
    // The view reports its changes through viewChange, which is handled by ViewViewChange.
    connect(View, &ImageView::viewChange, this, [this] { ViewViewChange(); });
    // The window has no default button: Enter (say, in the Gauss length) presses nothing.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}
