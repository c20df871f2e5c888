/*
 * Builds the single-image dialog: three button panels above an image view, a busy bar and a
 * file-name label, with every button wired to a handler. Before a modal show the caller sets the
 * mode with setAkt. Mode 1 only shows the image size and the copy button. Mode 2 loads DateiName,
 * fits it to the view and lets the user select a rectangle, starting with the whole image. Every
 * change of the selection, by mouse or by the step buttons, goes through ViewSelectionChanging
 * into the Sel fields, which the caller reads after the dialog ends with 1 for accept or 2 for
 * cancel.
 */
#include "windows/MonoForm_Form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/ui/Bildschirm.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/BildZwischenablage.h"
#include "imaging/ui/ImageView.h"
#include "imaging/ui/SpeichernUnter.h"

TMonoForm_Form* MonoForm_Form = nullptr;

namespace {

// Adds a tool button to the layout and returns it; the constructor connects it afterwards.
QToolButton* knopf(QWidget* parent, QLayout* lay, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    lay->addWidget(b);
    return b;
}

// Adds a caption label followed by an empty value label and returns only the value label, which
// later receives numbers.
QLabel* label(QWidget* parent, QLayout* lay, const char* name, const QString& caption) {
    lay->addWidget(new QLabel(caption, parent));
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setMinimumWidth(48);
    lay->addWidget(l);
    return l;
}

}  // namespace

TMonoForm_Form::TMonoForm_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("MonoForm_Form");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(700, 350);
    resize(1000, 700);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    Panel_Top = new QWidget(this);
    Panel_Top->setObjectName("Panel_Top");
    auto* tl = new QHBoxLayout(Panel_Top);
    tl->setContentsMargins(2, 0, 2, 0);
    SpeedButton_uebernehmen = knopf(Panel_Top, tl, "SpeedButton_uebernehmen", "accept");
    tl->addStretch(1);
    SpeedButton_abbrechen = knopf(Panel_Top, tl, "SpeedButton_abbrechen", "cancel");
    main->addWidget(Panel_Top);

    Panel_BasisSelektion = new QWidget(this);
    Panel_BasisSelektion->setObjectName("Panel_BasisSelektion");
    auto* sl = new QHBoxLayout(Panel_BasisSelektion);
    sl->setContentsMargins(2, 0, 2, 0);
    Label_Breite = label(Panel_BasisSelektion, sl, "Label_Breite", "Selection Width:");
    Spin_SelBreiteDown = knopf(Panel_BasisSelektion, sl, "Spin_SelBreiteDown", "-");
    Spin_SelBreiteUp = knopf(Panel_BasisSelektion, sl, "Spin_SelBreiteUp", "+");
    Label_Hoehe = label(Panel_BasisSelektion, sl, "Label_Hoehe", "Height:");
    Spin_SelHoeheDown = knopf(Panel_BasisSelektion, sl, "Spin_SelHoeheDown", "-");
    Spin_SelHoeheUp = knopf(Panel_BasisSelektion, sl, "Spin_SelHoeheUp", "+");
    SpeedButton_Hoeheauf16_9 =
        knopf(Panel_BasisSelektion, sl, "SpeedButton_Hoeheauf16_9", "Height to 16:9");
    SpeedButton_Breiteauf16_9 =
        knopf(Panel_BasisSelektion, sl, "SpeedButton_Breiteauf16_9", "Width to 16:9");
    sl->addStretch(1);
    main->addWidget(Panel_BasisSelektion);

    Panel_BasisShow = new QWidget(this);
    Panel_BasisShow->setObjectName("Panel_BasisShow");
    auto* bl = new QHBoxLayout(Panel_BasisShow);
    bl->setContentsMargins(2, 0, 2, 0);
    Label_X = label(Panel_BasisShow, bl, "Label_X", "X:");
    Label_Y = label(Panel_BasisShow, bl, "Label_Y", "Y:");
    SpeedButton_InZW = knopf(Panel_BasisShow, bl, "SpeedButton_InZW", "Copy to clipboard");
    bl->addStretch(1);
    main->addWidget(Panel_BasisShow);

    View = new ImageView(&ansicht_, this);
    View->setObjectName("View");
    main->addWidget(View, 1);
    ActivityIndicator1 = new QProgressBar(this);
    ActivityIndicator1->setObjectName("ActivityIndicator1");
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator.
    ActivityIndicator1->setRange(0, 0);
    ActivityIndicator1->hide();
    main->addWidget(ActivityIndicator1);
    Label_Dateiname = new QLabel(this);
    Label_Dateiname->setObjectName("Label_Dateiname");
    QFont bold = Label_Dateiname->font();
    bold.setBold(true);
    Label_Dateiname->setFont(bold);
    main->addWidget(Label_Dateiname);
    View->setFocus();

    connect(SpeedButton_uebernehmen, &QToolButton::clicked, this,
            &TMonoForm_Form::SpeedButton_uebernehmenClick);
    connect(SpeedButton_abbrechen, &QToolButton::clicked, this,
            &TMonoForm_Form::SpeedButton_abbrechenClick);
    connect(Spin_SelBreiteDown, &QToolButton::clicked, this,
            &TMonoForm_Form::Spin_SelBreiteDownClick);
    connect(Spin_SelBreiteUp, &QToolButton::clicked, this, &TMonoForm_Form::Spin_SelBreiteUpClick);
    connect(Spin_SelHoeheDown, &QToolButton::clicked, this,
            &TMonoForm_Form::Spin_SelHoeheDownClick);
    connect(Spin_SelHoeheUp, &QToolButton::clicked, this, &TMonoForm_Form::Spin_SelHoeheUpClick);
    connect(SpeedButton_Hoeheauf16_9, &QToolButton::clicked, this,
            &TMonoForm_Form::SpeedButton_Hoeheauf16_9Click);
    connect(SpeedButton_Breiteauf16_9, &QToolButton::clicked, this,
            &TMonoForm_Form::SpeedButton_Breiteauf16_9Click);
    connect(SpeedButton_InZW, &QToolButton::clicked, this, &TMonoForm_Form::SpeedButton_InZWClick);
    connect(View, &ImageView::selectionChanging, this, &TMonoForm_Form::ViewSelectionChanging);
}

// Sets both the file and the mode that the next show uses to load the image.
void TMonoForm_Form::AuswahlVorbereiten(const std::string& datei) {
    setDateiName(datei);
    setAkt(2);
}

void TMonoForm_Form::allePanelsAus() {
    Panel_Top->hide();
    Panel_BasisSelektion->hide();
    Panel_BasisShow->hide();
}

void TMonoForm_Form::IndicatorOn() {
    ActivityIndicator1->show();
    // Processes pending events so that the bar is painted before the caller continues with its
    // work.
    QApplication::processEvents();
}

void TMonoForm_Form::IndicatorOff() { ActivityIndicator1->hide(); }

void TMonoForm_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows the program starts reset the panels and load the image; a show from the window
    // system leaves the current state as it is.
    if (event->spontaneous()) return;
    aufBildschirm(this);
    allePanelsAus();
    ActivityIndicator1->hide();
    // These labels show the size of whatever image the view holds at this point, which in mode 2
    // is before the file is loaded.
    Label_X->setText(QString::number(ansicht_.IEBitmap().Width()));
    Label_Y->setText(QString::number(ansicht_.IEBitmap().Height()));
    View->setSelectionMode(false);
    if (Akt == 1) {
        Panel_BasisShow->show();
    } else if (Akt == 2) {
        Panel_Top->show();
        Panel_BasisSelektion->show();
        Label_Dateiname->setText(QString::fromStdString(DateiName));
        TIEBitmap b;
        std::string fehler;
        // If the load fails, the view is emptied and ViewSelectionChanging sets width and height
        // to 0, so the caller sees no usable selection.
        if (!LoadImageFile(DateiName, b, fehler)) {
            // Nothing to select on: the crop gets a cancel.
            ansicht_.IEBitmap().Clear();
            ansicht_.Deselect();
            ansicht_.Update();
            ViewSelectionChanging();
            bildDialoge().fehler(this, QString::fromStdString(fehler));
            // The cancel is posted to the event loop, so the dialog closes after this show event
            // has finished rather than from inside it.
            QTimer::singleShot(0, this, [this] { done(2); });
            return;
        }
        ansicht_.IEBitmap() = std::move(b);
        ansicht_.Update();
        // Activating the layout first gives the view its final size, which fit needs in order to
        // choose the zoom.
        layout()->activate();
        View->fit();
        View->setSelectionMode(true);
        // The whole image starts out selected, with right and bottom exclusive, so width and
        // height equal the image size.
        auswaehlen(0, 0, ansicht_.IEBitmap().Width(), ansicht_.IEBitmap().Height());
        View->setFocus();
    }
}

void TMonoForm_Form::done(int result) {
    // Every close releases the image.
    ansicht_.IEBitmap().Clear();
    ansicht_.Deselect();
    ansicht_.Update();
    View->refresh();
    // The Sel fields are not reset here, so after the dialog returns the getters still give the
    // last selection.
    QDialog::done(result);
}

void TMonoForm_Form::auswaehlen(int x1, int y1, int x2, int y2) {
    ansicht_.Select(x1, y1, x2, y2);
    View->refresh();
    ViewSelectionChanging();
}

void TMonoForm_Form::ViewSelectionChanging() {
    const BildAnsichtAuswahl& s = ansicht_.Auswahl();
    // The view's right and bottom edges are exclusive, so X2 and Y2 are the last selected column
    // and row: x1 = 10 and x2 = 110 give SelRechts 109 and SelBreite 100.
    const int X1 = s.x1, Y1 = s.y1, X2 = s.x2 - 1, Y2 = s.y2 - 1;
    // An empty selection reports a width and height of 0, while the edge fields still copy the
    // view's coordinates.
    SelBreite = s.IsEmpty() ? 0 : X2 - X1 + 1;
    SelHoehe = s.IsEmpty() ? 0 : Y2 - Y1 + 1;
    SelLinks = X1;
    SelOben = Y1;
    SelRechts = X2;
    SelUnten = Y2;
    Label_Breite->setText(QString::number(SelBreite));
    Label_Hoehe->setText(QString::number(SelHoehe));
    // repaint draws the new numbers at once instead of waiting for the next paint cycle.
    Label_Breite->repaint();
    Label_Hoehe->repaint();
}

void TMonoForm_Form::SpeedButton_uebernehmenClick() {
    // An empty selection would crop every file to nothing.
    if (SelBreite < 1 || SelHoehe < 1) return;
    done(1);
}

void TMonoForm_Form::Spin_SelBreiteDownClick() {
    const auto& s = ansicht_.Auswahl();
    // Moves the exclusive right edge one pixel to the left; auswaehlen then recomputes all six
    // fields from the view.
    auswaehlen(s.x1, s.y1, s.x2 - 1, s.y2);
}

void TMonoForm_Form::Spin_SelBreiteUpClick() {
    const auto& s = ansicht_.Auswahl();
    auswaehlen(s.x1, s.y1, s.x2 + 1, s.y2);
}

void TMonoForm_Form::Spin_SelHoeheDownClick() {
    const auto& s = ansicht_.Auswahl();
    auswaehlen(s.x1, s.y1, s.x2, s.y2 - 1);
}

void TMonoForm_Form::Spin_SelHoeheUpClick() {
    const auto& s = ansicht_.Auswahl();
    // Of the four step buttons, only this one checks the image size before growing the selection.
    if (s.y2 - 1 < ansicht_.IEBitmap().Height()) auswaehlen(s.x1, s.y1, s.x2, s.y2 + 1);
}

void TMonoForm_Form::SpeedButton_Hoeheauf16_9Click() {
    const auto& s = ansicht_.Auswahl();
    // Integer division rounds down: a width of 1000 gives a height of 9000 / 16 = 562.
    SelHoehe = SelBreite * 9 / 16;
    SelUnten = s.y1 + SelHoehe;
    // The bottom is exclusive, so y1 + SelHoehe spans exactly SelHoehe rows; auswaehlen then
    // overwrites the Sel fields from the view.
    auswaehlen(s.x1, s.y1, s.x2, s.y1 + SelHoehe);
}

void TMonoForm_Form::SpeedButton_Breiteauf16_9Click() {
    const auto& s = ansicht_.Auswahl();
    // A height of 562 gives 8992 / 9 = 999, so switching back and forth between the two 16:9
    // buttons can lose a pixel.
    SelBreite = SelHoehe * 16 / 9;
    SelRechts = s.x1 + SelBreite;
    auswaehlen(s.x1, s.y1, s.x1 + SelBreite, s.y2);
}

// Copies the whole image in the view, not just the selection.
void TMonoForm_Form::SpeedButton_InZWClick() { BildInZwischenablage(ansicht_.IEBitmap()); }
