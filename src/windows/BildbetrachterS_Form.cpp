/*
 * A plain viewer dialog: one row of value labels on top, a tool panel on the left, the image view,
 * and a bottom label that shows the name or a load error. DateiZeigen loads a file into the view,
 * and tools change the bitmap in place without undo. showEvent restores geometry, zoom and scroll
 * position from the BildbetrachterS settings group. FormClose, called from done, stores them and
 * clears the image, so each new show needs a fresh DateiZeigen.
 */
#include "windows/BildbetrachterS_Form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QShowEvent>
#include <QVBoxLayout>

#include "foundation/ui/UiConvert.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/ImageView.h"
#include "windows/BetrachterTeile.h"

TBildbetrachterS_Form* BildbetrachterS_Form = nullptr;

namespace {

// Each instance opens its own QSettings and enters the BildbetrachterS group for as long as it
// lives, so reads and writes share the same keys.
struct SettingsGruppe {
    QSettings s{"TALVO", "Ostrafeld"};
    SettingsGruppe() { s.beginGroup("BildbetrachterS"); }
};

}  // namespace

TBildbetrachterS_Form::TBildbetrachterS_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("BildbetrachterS_Form");
    setWindowTitle("Viewer");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1256, 699);
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetNoConstraint);  // the stored size wins over the contents
    main->setContentsMargins(4, 4, 4, 4);
    auto* oben = new QWidget(this);
    oben->setObjectName("Panel_oben");
    auto* ol = new QHBoxLayout(oben);
    ol->setContentsMargins(0, 0, 0, 0);
    Label_Pixelformat = wertLabel(oben, ol, "Label_Pixelformat", "Pixel format:");
    Label_Breite = wertLabel(oben, ol, "Label_Breite", "Width:");
    Label_Hoehe = wertLabel(oben, ol, "Label_Hoehe", "Height:");
    Label_Zoom = wertLabel(oben, ol, "Label_Zoom", "Zoom:");
    Label_x = wertLabel(oben, ol, "Label_x", "x:");
    Label_y = wertLabel(oben, ol, "Label_y", "y:");
    Label_r = wertLabel(oben, ol, "Label_r", "r:");
    Label_g = wertLabel(oben, ol, "Label_g", "g:");
    Label_b = wertLabel(oben, ol, "Label_b", "b:");
    Label_h = wertLabel(oben, ol, "Label_h", "h:");
    Label_h1 = wertLabel(oben, ol, "Label_h1", "h1:");
    Label_hf = wertLabel(oben, ol, "Label_hf", "hf:");
    ol->addStretch(1);
    main->addWidget(oben);
    auto* mitte = new QHBoxLayout;
    auto* links = new QWidget(this);
    links->setObjectName("Panel_links");
    links->setFixedWidth(180);
    auto* ll = new QVBoxLayout(links);
    ll->setContentsMargins(0, 0, 0, 0);
    WerkzeugTexte t;
    t.schaerfe = "Automatic Sharpness";
    t.brillianz = "Automatic brilliance";
    t.farbe = "Color auto";
    t.kontrast = "Contrast enhancement";
    t.vollerKontrast = "Maximum Contrast";
    t.gauss = "Gauss Smoothing";
    t.hintGauss = "Window for Smoothing";
    Werkzeuge = new WerkzeugPanel(t, links);
    ll->addWidget(Werkzeuge);
    ll->addStretch(1);
    mitte->addWidget(links);
    View = new ImageView(&ansicht_, this);
    View->setObjectName("View");
    View->setBackgroundRole(QPalette::Button);
    mitte->addWidget(View, 1);
    main->addLayout(mitte, 1);
    Label_BildName = new QLabel(this);
    Label_BildName->setObjectName("Label_BildName");
    main->addWidget(Label_BildName);

    connect(Werkzeuge, &WerkzeugPanel::werkzeug, this, &TBildbetrachterS_Form::WerkzeugClick);
    connect(View, &ImageView::mouseMoved, this, &TBildbetrachterS_Form::ViewMouseMove);
    connect(View, &ImageView::viewChange, this,
            [this] { Label_Zoom->setText(zoomText(ansicht_.Zoom())); });
}

// On failure the message goes into the bottom label and the view keeps its previous image; success
// clears the label.
bool TBildbetrachterS_Form::DateiZeigen(const std::string& datei, std::string& fehler) {
    TIEBitmap b;
    if (!LoadImageFile(datei, b, fehler)) {
        Label_BildName->setText(ToQString(fehler));
        return false;
    }
    ansicht_.IEBitmap() = std::move(b);
    ansicht_.IOParams().FileName = datei;
    ansicht_.Update();
    Label_BildName->clear();
    View->refresh();
    infosSetzen();
    return true;
}

void TBildbetrachterS_Form::infosSetzen() {
    const TIEBitmap& b = ansicht_.IEBitmap();
    Label_Pixelformat->setText(ToQString(getPixelFormatString(b)));
    Label_Breite->setText(QString::number(b.Width()));
    Label_Hoehe->setText(QString::number(b.Height()));
}

// No undo step is saved here, so a tool's change cannot be taken back in this window.
void TBildbetrachterS_Form::WerkzeugClick(int werkzeug) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Werkzeuge->anwenden(static_cast<WerkzeugPanel::Werkzeug>(werkzeug), ansicht_.IEBitmap());
    ansicht_.Update();
    View->refresh();
    QApplication::restoreOverrideCursor();
}

// Unlike the analyzer, this window fills all eight readout slots, including hf.
void TBildbetrachterS_Form::ViewMouseMove(int x, int y) {
    const PixelAnzeige a = getPixelAnzeige(ansicht_.IEBitmap(), ansicht_.XScr2Bmp(x),
                                           ansicht_.YScr2Bmp(y), PixelAnzeigeArt::BetrachterS);
    zeigePixelAnzeige(a,
                      {Label_x, Label_y, Label_r, Label_g, Label_b, Label_h, Label_h1, Label_hf});
}

// A spontaneous show, such as restoring from minimized, keeps the current zoom and position.
void TBildbetrachterS_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    SettingsGruppe g;
    geometrieLesen(this, g.s, "BetrachterSFormX", "BetrachterSFormY", "BetrachterSFormBreite",
                   "BetrachterSFormHoehe");
    // The view needs its final size before the scroll position is clamped to it.
    layout()->activate();
    View->refresh();
    bool ok = false;
    const double zoom = g.s.value("BetrachterSViewZoom").toDouble(&ok);
    // A stored zoom is used only when it parses and is positive; otherwise the current zoom stays.
    if (ok && zoom > 0) View->setZoom(zoom);
    View->refresh();
    // Each axis falls back on its own to the current position when its stored value is missing.
    // Refreshing after the zoom lets setViewXY clamp against the new zoom.
    int vx = ansicht_.ViewX(), vy = ansicht_.ViewY();
    bool okx = false, oky = false;
    const int sx = g.s.value("BetrachterSViewX").toInt(&okx);
    const int sy = g.s.value("BetrachterSViewY").toInt(&oky);
    if (okx) vx = sx;
    if (oky) vy = sy;
    View->setViewXY(vx, vy);
    View->refresh();
    Label_Zoom->setText(zoomText(ansicht_.Zoom()));
    infosSetzen();
}

// Zoom and scroll are saved before the image is cleared, because clearing the image changes what
// they report.
void TBildbetrachterS_Form::FormClose() {
    SettingsGruppe g;
    geometrieSchreiben(this, g.s, "BetrachterSFormX", "BetrachterSFormY", "BetrachterSFormBreite",
                       "BetrachterSFormHoehe");
    g.s.setValue("BetrachterSViewZoom", ansicht_.Zoom());
    g.s.setValue("BetrachterSViewX", ansicht_.ViewX());
    g.s.setValue("BetrachterSViewY", ansicht_.ViewY());
    // The image is released on every close.
    ansicht_.IEBitmap().Clear();
    ansicht_.IOParams().ResetInfo();
    ansicht_.Update();
    View->refresh();
}

void TBildbetrachterS_Form::done(int result) {
    if (isVisible()) FormClose();
    QDialog::done(result);
}
