/*
 * Shows four images in a two-by-two grid of nested splitters. Each cell has its own view, contrast
 * button, name label and pixel-format label, and a shared top bar holds the zoom buttons and the
 * pixel readouts. Slots 0 and 1 form the upper row and slots 2 and 3 the lower row, and callers
 * fill a slot with BildSetzen. Moving the mouse over any view shows that pixel in the top bar, and
 * a click or double-click copies one view's zoom and position to the other three. The window
 * geometry is restored from settings on show and written back on hide, close, mouse leave and
 * after each zoom button.
 */
#include "windows/VierBild_Form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "imaging/bitmap/BildFehler.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/ui/ImageView.h"
#include "windows/BetrachterTeile.h"

TVierBild_Form* VierBild_Form = nullptr;

namespace {

// Both arrays are indexed by slot: the long forms build the object names of panels, labels and
// views, and the short forms build the names of the contrast buttons.
const char* const kName[] = {"obenlinks", "obenrechts", "untenlinks", "untenrechts"};
const char* const kKurz[] = {"ol", "or", "ul", "ur"};

}  // namespace

TVierBild_Form::TVierBild_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("VierBild_Form");
    setWindowTitle("VierBild_Form");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 760);
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetNoConstraint);
    main->setContentsMargins(2, 2, 2, 2);
    Panel_Topleiste = new QWidget(this);
    Panel_Topleiste->setObjectName("Panel_Topleiste");
    Panel_Topleiste->setFixedHeight(30);
    auto* tl = new QHBoxLayout(Panel_Topleiste);
    tl->setContentsMargins(2, 0, 2, 0);
    Button_Zoom100 = new QPushButton("Zoom 100%", Panel_Topleiste);
    Button_Zoom100->setObjectName("Button_Zoom100");
    Button_Zoomfit = new QPushButton("Zoom fit", Panel_Topleiste);
    Button_Zoomfit->setObjectName("Button_Zoomfit");
    tl->addWidget(Button_Zoom100);
    tl->addWidget(Button_Zoomfit);
    Label_x = wertLabel(Panel_Topleiste, tl, "Label_x", "x:");
    Label_y = wertLabel(Panel_Topleiste, tl, "Label_y", "y:");
    Label_r = wertLabel(Panel_Topleiste, tl, "Label_r", "r:");
    Label_g = wertLabel(Panel_Topleiste, tl, "Label_g", "g:");
    Label_b = wertLabel(Panel_Topleiste, tl, "Label_b", "b:");
    Label_h = wertLabel(Panel_Topleiste, tl, "Label_h", "h:");
    tl->addStretch(1);
    main->addWidget(Panel_Topleiste);

    Splitter_Mitte = new QSplitter(Qt::Vertical, this);
    // The rows cannot be dragged shut, so every view keeps some height.
    Splitter_Mitte->setChildrenCollapsible(false);
    Splitter_oben = new QSplitter(Qt::Horizontal, Splitter_Mitte);
    Splitter_unten = new QSplitter(Qt::Horizontal, Splitter_Mitte);
    // Panel_oben and Panel_unten are the row splitters themselves, not separate widgets.
    Panel_oben = Splitter_oben;
    Panel_oben->setObjectName("Panel_oben");
    Panel_unten = Splitter_unten;
    Panel_unten->setObjectName("Panel_unten");
    for (int i = 0; i < 4; ++i) {
        QSplitter* zeile = i < 2 ? Splitter_oben : Splitter_unten;
        auto* panel = new QWidget(zeile);
        panel->setObjectName(QString("Panel_") + kName[i]);
        auto* pl = new QVBoxLayout(panel);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(0);
        auto* titel = new QHBoxLayout;
        auto* k = new QToolButton(panel);
        k->setObjectName(QString("Button_Kontrastieren") + kKurz[i]);
        k->setText("K");
        k->setToolTip("Bild Kontrastieren");
        auto* name = new QLabel(panel);
        name->setObjectName(QString("Label_") + kName[i]);
        auto* pixf = new QLabel(panel);
        pixf->setObjectName(QString("Label_") + kName[i] + "Pixf");
        titel->addWidget(k);
        titel->addWidget(name, 1);
        titel->addWidget(pixf);
        pl->addLayout(titel);
        auto* v = new ImageView(&ansicht_[i], panel);
        v->setObjectName(QString("View_") + kName[i]);
        v->setBackgroundRole(QPalette::Button);
        pl->addWidget(v, 1);
        zeile->addWidget(panel);
        Views[i] = v;
        Buttons_Kontrastieren[i] = k;
        Labels_Name[i] = name;
        Labels_Pixf[i] = pixf;
        // Each lambda captures its own slot index i, so one handler serves all four cells.
        connect(k, &QToolButton::clicked, this, [this, i] { KontrastierenClick(i); });
        connect(v, &ImageView::mouseMoved, this,
                [this, i](int x, int y) { View_MouseMove(i, x, y); });
        // The lower-left view synchronises on a single click, the others on a double click.
        if (i == UntenLinks)
            connect(v, &ImageView::viewClicked, this, [this, i] { Synchronisieren(i); });
        else
            connect(v, &ImageView::viewDoubleClicked, this, [this, i] { Synchronisieren(i); });
    }
    View_obenlinks = Views[0];
    View_obenrechts = Views[1];
    View_untenlinks = Views[2];
    View_untenrechts = Views[3];
    main->addWidget(Splitter_Mitte, 1);
    connect(Button_Zoom100, &QPushButton::clicked, this, &TVierBild_Form::Button_Zoom100Click);
    connect(Button_Zoomfit, &QPushButton::clicked, this, &TVierBild_Form::Button_ZoomfitClick);
}

void TVierBild_Form::BildSetzen(int i, const TIEBitmap& bild, const std::string& name) {
    // Slots outside 0..3 are ignored.
    if (i < 0 || i > 3) return;
    ansicht_[i].IEBitmap().Assign(bild);
    ansicht_[i].Update();
    Labels_Name[i]->setText(QString::fromStdString(name));
    // The pixel-format text is read from the view's bitmap after Assign, not from the argument.
    Labels_Pixf[i]->setText(QString::fromStdString(getPixelFormatString(ansicht_[i].IEBitmap())));
    Views[i]->refresh();
}

void TVierBild_Form::RegLesen() {
    // Both settings functions use the same group and keys, so what RegSchreiben stores is what
    // RegLesen restores.
    QSettings s("TALVO", "Ostrafeld");
    s.beginGroup("VierBild");
    geometrieLesen(this, s, "FormX", "FormY", "FormBreite", "FormHoehe");
}

void TVierBild_Form::RegSchreiben() {
    QSettings s("TALVO", "Ostrafeld");
    s.beginGroup("VierBild");
    geometrieSchreiben(this, s, "FormX", "FormY", "FormBreite", "FormHoehe");
}

void TVierBild_Form::RasterHalbieren() {
    const QList<int> m = Splitter_Mitte->sizes();
    // Halves each total and gives the remainder to the second part, so nothing is lost: rows of
    // 300 and 401 become 350 and 351.
    const int hoehe = (m.value(0) + m.value(1)) / 2;
    Splitter_Mitte->setSizes({hoehe, m.value(0) + m.value(1) - hoehe});
    for (QSplitter* z : {Splitter_oben, Splitter_unten}) {
        const QList<int> s = z->sizes();
        const int w = (s.value(0) + s.value(1)) / 2;
        z->setSizes({w, s.value(0) + s.value(1) - w});
    }
}

void TVierBild_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // The geometry is restored and the layout activated before halving, so the splitters are
    // measured at the restored size.
    RegLesen();
    layout()->activate();
    RasterHalbieren();
    for (int i = 0; i < 4; ++i)
        Labels_Pixf[i]->setText(
            QString::fromStdString(getPixelFormatString(ansicht_[i].IEBitmap())));
    update();
}

void TVierBild_Form::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layout()->activate();
    // Every resize evens out the grid again, so splitter positions the user dragged do not survive
    // it.
    RasterHalbieren();
    update();
}

void TVierBild_Form::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    RegSchreiben();  // every hide, also one the window system starts (minimising)
}

void TVierBild_Form::closeEvent(QCloseEvent* event) {
    RegSchreiben();
    QDialog::closeEvent(event);
}

void TVierBild_Form::leaveEvent(QEvent* event) {
    QDialog::leaveEvent(event);
    // This stores the geometry each time the mouse leaves the window.
    RegSchreiben();
}

void TVierBild_Form::Button_Zoom100Click() {
    for (ImageView* v : Views) v->setZoom(100);
    RegSchreiben();
}

void TVierBild_Form::Button_ZoomfitClick() {
    for (ImageView* v : Views) v->fit();
    RegSchreiben();
}

void TVierBild_Form::Synchronisieren(int i) {
    // Slot i is the source; each of the other three views takes its zoom and then its scroll
    // origin.
    const double z = static_cast<float>(ansicht_[i].Zoom());
    const int sx = ansicht_[i].ViewX(), sy = ansicht_[i].ViewY();
    for (int k = 0; k < 4; ++k) {
        if (k == i) continue;
        Views[k]->setZoom(z);
        Views[k]->setViewXY(sx, sy);
    }
}

void TVierBild_Form::KontrastierenClick(int i) {
    // A blank slot is skipped; otherwise the contrast function is applied to the slot's own
    // bitmap, and Update plus refresh show the result.
    if (ansicht_[i].IsBlank()) return;
    BitmapContrastS(ansicht_[i].IEBitmap());
    ansicht_[i].Update();
    Views[i]->refresh();
}

void TVierBild_Form::View_MouseMove(int i, int x, int y) {
    const BildAnsicht& m = ansicht_[i];
    // Screen coordinates are converted with the hovered view's own zoom and offset, so the readout
    // shows the pixel of that view's image.
    const PixelAnzeige a =
        getPixelAnzeige(m.IEBitmap(), m.XScr2Bmp(x), m.YScr2Bmp(y), PixelAnzeigeArt::Betrachter);
    zeigePixelAnzeige(a, {Label_x, Label_y, Label_r, Label_g, Label_b, Label_h, nullptr, nullptr});
}
