/*
 * Builds and updates one side of the image area. The constructor creates a name label, an
 * ImageView that draws the pane's own model, and an info bar of labels inside the given panel.
 * laden fills the model from a file. setInfo and zeigeZoom write the size, format and zoom labels
 * from the model. setFarbLabel reads the pixel under a view position through the model's
 * screen-to-bitmap mapping, and folge copies another pane's zoom and scroll position while
 * gflag_NoViewChange is set. Most object names get the suffix "Links" or "Rechts", so that each
 * widget of either side can be found by name.
 */
#include "workbench/ui/BrivelBasis_Pane.h"

#include <QLabel>
#include <QWidget>

#include <filesystem>

#include "foundation/BrivelGlobals.h"
#include "foundation/ui/TextSetzen.h"
#include "foundation/ui/UiConvert.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/ImageView.h"
#include "workbench/ui/BrivelBasis_LayoutFluss.h"

BrivelBildPane::BrivelBildPane(bool isLinks, QWidget* panel, QObject* labelFilter)
    : links(isLinks) {
    const char* suffix = links ? "Links" : "Rechts";
    // For example, nameOf("Label_Breite") gives "Label_BreiteLinks" on the left side and
    // "Label_BreiteRechts" on the right.
    auto nameOf = [&](const char* stem) { return QString(stem) + suffix; };

    this->panel = panel;
    // A path too long for the view is shortened in the middle.
    name = new KurzLabel(panel, Qt::ElideMiddle);
    name->setObjectName(nameOf("Label_Name"));
    name->setFixedHeight(18);
    name->setStyleSheet("QLabel{background:#eef1f7;padding-left:3px;}");
    // Only the right side's name label is bold and centred; the left one keeps the default font
    // and alignment.
    if (!links) {
        QFont nf = name->font();
        nf.setBold(true);
        name->setFont(nf);
        name->setAlignment(Qt::AlignCenter);
    }
    name->installEventFilter(labelFilter);

    // The view gets the address of the member model, which is already constructed here because
    // every member is built before the constructor body runs.
    view = new ImageView(&model, panel);
    view->setObjectName(nameOf("View_"));
    view->setContextMenuPolicy(Qt::CustomContextMenu);

    info = new QWidget(panel);
    // The info panel and zoom label names are spelled out, because they do not follow the
    // stem-plus-suffix pattern of nameOf.
    info->setObjectName(links ? "Panel_Linksunten" : "Panel_Rechtsunten");
    info->setMinimumHeight(20);
    info->setAutoFillBackground(true);
    // A narrow view wraps the labels onto more rows.
    auto* ih = new FlussLayout(info, 5, 0);
    ih->setContentsMargins(3, 2, 3, 2);
    // Each label is appended to the flow layout as it is made, so the order of the mk calls below
    // is the order shown in the bar.
    auto mk = [&](const QString& objectName, int minW, bool filtered) {
        auto* l = new QLabel(info);
        l->setObjectName(objectName);
        l->setMinimumWidth(minW);
        if (filtered) l->installEventFilter(labelFilter);
        ih->addWidget(l);
        return l;
    };
    breite = mk(nameOf("Label_Breite"), 70, true);
    hoehe = mk(nameOf("Label_Hoehe"), 74, true);
    format = mk(nameOf("Label_Format"), 112, true);
    zoom = mk(links ? "Label_Zoomlinks" : "Label_Zoomrechts", 34, true);
    zoom->setToolTip("Zoom in percent (double click: 100 % or fit)");
    zoom->setStyleSheet("QLabel{color:#000080;font-weight:bold;}");
    x = mk(nameOf("Label_x"), 32, true);
    y = mk(nameOf("Label_y"), 32, true);
    r = mk(nameOf("Label_r"), 32, true);
    g = mk(nameOf("Label_g"), 32, true);
    b = mk(nameOf("Label_b"), 32, true);
    // h is the only info label without labelFilter, so a double click on the brightness value is
    // not passed on.
    h = mk(nameOf("Label_h"), 40, false);
    r->setStyleSheet("color:#b00000;");
    g->setStyleSheet("color:#007000;");
    b->setStyleSheet("color:#0000b0;");
    x->setToolTip("x");
    y->setToolTip("y");
    h->setToolTip("Brightness");
}

bool BrivelBildPane::laden(const std::string& file, std::string& error) {
    TIEBitmap bmp;
    if (!LoadImageFile(std::filesystem::path(file), bmp, error)) return false;
    model.IEBitmap() = std::move(bmp);
    model.Update();
    model.IOParams().FileName = file;
    return true;
}

void BrivelBildPane::setInfo() {
    const TIEBitmap& bmp = model.IEBitmap();
    if (bmp.IsEmpty()) {
        for (QLabel* l : {breite, hoehe, format, zoom, x, y, r, g, b, h}) textSetzen(l, {});
        return;
    }
    textSetzen(breite, "Width: " + QString::number(bmp.Width()));
    textSetzen(hoehe, "Height: " + QString::number(bmp.Height()));
    textSetzen(format, "Format: " + ToQString(getPixelFormatString(bmp)));
    zeigeZoom();
}

void BrivelBildPane::zeigeZoom() {
    textSetzen(zoom, QString::number(static_cast<int>(model.Zoom())));
}

void BrivelBildPane::setFarbLabel(int sx, int sy) {
    // The view coordinates are first mapped to bitmap coordinates, so the readout follows the
    // current zoom and scroll position.
    const PixelAnzeige a =
        getPixelAnzeige(model.IEBitmap(), model.XScr2Bmp(sx), model.YScr2Bmp(sy));
    if (!a.innen) {
        for (QLabel* l : {x, y, r, g, b, h}) textSetzen(l, {});
        return;
    }
    textSetzen(x, ToQString(a.x));
    textSetzen(y, ToQString(a.y));
    // When a pixel has no colour or brightness part, those labels are not cleared and keep their
    // previous text.
    if (a.farbe) {
        textSetzen(r, ToQString(a.r));
        textSetzen(g, ToQString(a.g));
        textSetzen(b, ToQString(a.b));
    }
    if (a.helligkeit) textSetzen(h, ToQString(a.h));
}

void BrivelBildPane::folge(const BrivelBildPane& other) {
    gflag_NoViewChange = true;
    view->setZoom(other.model.Zoom());
    view->setViewXY(other.model.ViewX(), other.model.ViewY());
    gflag_NoViewChange = false;
}
