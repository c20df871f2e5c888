/*
 * An image analyzer dialog that shows one image with its histogram, metadata tree, statistics and
 * pixel readout, and lets the user change the image with tools that can be undone. The widgets are
 * built in four steps (histogram strip, info rows, left tool column, then a splitter holding that
 * column, the view and the metadata tree), and verbinden wires them once everything exists. Images
 * arrive through BildLaden or BildSetzen, and both end in bildUebernommen. Histogram and
 * statistics are cached per view version in berechnen, so SetHisto and SetInfos can run on show,
 * activation, tools, paste and undo while computing only when the version changed. Geometry is
 * read on the first non-spontaneous show and written in FormClose, which done calls.
 */
#include "windows/BildbetrachterHisto_Form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/ui/RadNurMitFokus.h"
#include "foundation/ui/TextSetzen.h"
#include "foundation/ui/UiConvert.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/MetadatenListe.h"
#include "imaging/point/Histogramm.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/ui/BildZwischenablage.h"
#include "imaging/ui/ImageView.h"
#include "imaging/ui/SpeichernUnter.h"
#include "windows/BetrachterTeile.h"
#include "windows/HistogramBox.h"

// Starts as nullptr; nothing in this file assigns it.
TBildbetrachterHisto_Form* BildbetrachterHisto_Form = nullptr;

namespace {

// Index order must match gruppe[] in metadatenAnzeigen: 0 holds the general rows, 1 EXIF, 2 IPTC,
// and 3 every other group name.
const char* const kGruppen[] = {"GENERAL", "EXIF", "IPTC", "XMP"};
// Item-data role on column 0 that holds each metadata entry's key, so metaGeaendert can find the
// entry again after an edit.
constexpr int kSchluesselRolle = Qt::UserRole + 1;

// Creates a named check box with its start state and adds it to lay; parent owns it through Qt's
// object tree.
QCheckBox* check(QWidget* parent, QLayout* lay, const char* name, const QString& text, bool on) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    lay->addWidget(c);
    return c;
}

// Tool button variant of check, with a tooltip and no checked state.
QToolButton* kanalKnopf(QWidget* parent, QLayout* lay, const char* name, const QString& text,
                        const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    lay->addWidget(b);
    return b;
}

}  // namespace

// Widgets must exist before metadatenAnzeigen fills the tree and before verbinden connects their
// signals, so those two calls come last.
TBildbetrachterHisto_Form::TBildbetrachterHisto_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("BildbetrachterHisto_Form");
    setWindowTitle("Image analyzer");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1298, 793);
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetNoConstraint);  // the stored size wins over the contents
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(histogrammAufbauen());
    main->addWidget(infoAufbauen());
    // Left tools, view, metadata.
    auto* split = new QSplitter(Qt::Horizontal, this);
    // Holds the scroll area that wraps the tool column, not the column itself; that scroll area is
    // the splitter's first widget.
    QWidget* links = werkzeugeAufbauen(split);
    // The view draws ansicht_, a member that is already constructed when the constructor body
    // runs.
    View = new ImageView(&ansicht_, split);
    View->setObjectName("View");
    View->setCrossCursor(true);
    View->setRulers(true);
    MetaListView = new QTreeWidget(split);
    MetaListView->setObjectName("MetaListView");
    MetaListView->setHeaderLabels({"Tag", "Value"});
    MetaListView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    MetaListView->setEditTriggers(QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed);
    split->addWidget(links);
    split->addWidget(View);
    split->addWidget(MetaListView);
    // Only the view (index 1) takes extra width when the window grows; the other two keep the 200
    // and 320 of setSizes.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 760, 320});
    main->addWidget(split, 1);
    // Builds the four empty group rows (plus any general rows) so the tree is never blank before
    // the first image.
    metadatenAnzeigen();
    verbinden();
}

// The histogram with its display mode, channel choices and the values under the pointer.
QWidget* TBildbetrachterHisto_Form::histogrammAufbauen() {
    Panel_obenhisto = new QWidget(this);
    Panel_obenhisto->setObjectName("Panel_obenhisto");
    Panel_obenhisto->setMaximumHeight(150);
    auto* histLay = new QHBoxLayout(Panel_obenhisto);
    histLay->setContentsMargins(0, 0, 0, 0);
    RadioGroup_HistoDarstellung = new QGroupBox("Darstellung", Panel_obenhisto);
    RadioGroup_HistoDarstellung->setObjectName("RadioGroup_HistoDarstellung");
    auto* rl = new QVBoxLayout(RadioGroup_HistoDarstellung);
    // Button ids 0..2 are what SetHisto passes to HistogramBox::setStil. Id 2 ("filled") is
    // checked first, which matches HistoEinstellungen's default darstellung of 2.
    RadioGroup_HistoDarstellungGroup = new QButtonGroup(RadioGroup_HistoDarstellung);
    const char* const items[] = {"Bars", "Lines", "filled"};
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(items[i], RadioGroup_HistoDarstellung);
        RadioGroup_HistoDarstellungGroup->addButton(rb, i);
        rl->addWidget(rb);
    }
    RadioGroup_HistoDarstellungGroup->button(2)->setChecked(true);
    histLay->addWidget(RadioGroup_HistoDarstellung);
    auto* checks = new QVBoxLayout;
    Check_HistoRot = check(Panel_obenhisto, checks, "Check_HistoRot", "Red", true);
    Check_HistoGruen = check(Panel_obenhisto, checks, "Check_HistoGruen", "Green", true);
    Check_HistoBlau = check(Panel_obenhisto, checks, "Check_HistoBlau", "Blue", true);
    Check_HistoGrau = check(Panel_obenhisto, checks, "Check_HistoGrau", "Grey", false);
    // Despite its name, this box switches the histogram to a logarithmic scale through
    // setLogarithmisch, and Einstellungen does not store it.
    Check_Clipped = check(Panel_obenhisto, checks, "Check_Clipped", "Logarithmic", false);
    histLay->addLayout(checks);
    HistogramBox1 = new HistogramBox(Panel_obenhisto);
    HistogramBox1->setObjectName("HistogramBox1");
    histLay->addWidget(HistogramBox1, 1);
    auto* werte = new QVBoxLayout;
    // Each value label gets its own row so the five readouts stack vertically.
    auto wert = [&](const char* name, const QString& cap) {
        auto* row = new QHBoxLayout;
        QLabel* l = wertLabel(Panel_obenhisto, row, name, cap);
        werte->addLayout(row);
        return l;
    };
    Label_HistoChannel = wert("Label_HistoChannel", "channel:");
    Label_Histor = wert("Label_Histor", "r:");
    Label_Histog = wert("Label_Histog", "g:");
    Label_Histob = wert("Label_Histob", "b:");
    Label_Histograu = wert("Label_Histograu", "h:");
    histLay->addLayout(werte);
    return Panel_obenhisto;
}

// The image's name and message, its size, format and zoom, and the pixel under the pointer.
QWidget* TBildbetrachterHisto_Form::infoAufbauen() {
    auto* info = new QWidget(this);
    info->setObjectName("Panel_oben1");
    auto* infoLay = new QVBoxLayout(info);
    infoLay->setContentsMargins(0, 0, 0, 0);
    auto* z1 = new QHBoxLayout;
    Label_BildName = new QLabel(info);
    Label_BildName->setObjectName("Label_BildName");
    QFont bold = Label_BildName->font();
    bold.setBold(true);
    Label_BildName->setFont(bold);
    Label_Nachricht = new QLabel(info);
    Label_Nachricht->setObjectName("Label_Nachricht");
    z1->addWidget(Label_BildName, 1);
    z1->addWidget(Label_Nachricht, 1);
    infoLay->addLayout(z1);
    auto* z2 = new QHBoxLayout;
    Label_BreiteHoehe = wertLabel(info, z2, "Label_BreiteHoehe", "Width/Height: ");
    Label_PixelFormat = wertLabel(info, z2, "Label_PixelFormat", "Pixel format: ");
    Label_Zoom = wertLabel(info, z2, "Label_Zoom", "Zoom");
    // The filter routes double clicks on this label to Label_ZoomDblClick through eventFilter.
    Label_Zoom->installEventFilter(this);
    z2->addStretch(1);
    infoLay->addLayout(z2);
    z2 = new QHBoxLayout;
    Label_x = wertLabel(info, z2, "Label_x", "x:");
    Label_y = wertLabel(info, z2, "Label_y", "y:");
    Label_r = wertLabel(info, z2, "Label_r", "r:");
    Label_g = wertLabel(info, z2, "Label_g", "g:");
    Label_b = wertLabel(info, z2, "Label_b", "b:");
    Label_h = wertLabel(info, z2, "Label_h", "h:");
    Label_h1 = wertLabel(info, z2, "Label_h1", "h1:");
    z2->addStretch(1);
    infoLay->addLayout(z2);
    return info;
}

// The left column: conversions, the tool panel, channels, clipboard, save, undo, statistics,
// date and time.
QWidget* TBildbetrachterHisto_Form::werkzeugeAufbauen(QWidget* split) {
    auto* links = new QWidget(split);
    links->setObjectName("Panel_links");
    // The scroll area below takes this 220 as its own limit plus the scroll bar width.
    links->setMaximumWidth(220);
    auto* ll = new QVBoxLayout(links);
    ll->setContentsMargins(0, 0, 0, 0);
    auto* konv = new QHBoxLayout;
    Button_zu8g = new QPushButton("8b", links);
    Button_zu8g->setObjectName("Button_zu8g");
    Button_zu8g->setToolTip("convert to 8 bit gray");
    Button_zu24RGB = new QPushButton("24b", links);
    Button_zu24RGB->setObjectName("Button_zu24RGB");
    Button_zu24RGB->setToolTip("convert to 24 bit rgb");
    konv->addWidget(Button_zu8g);
    konv->addWidget(Button_zu24RGB);
    ll->addLayout(konv);
    WerkzeugTexte t;
    t.schaerfe = "Automatic sharpness";
    t.brillianz = "Automatic brilliance";
    t.farbe = "Color automatic";
    t.kontrast = "Enhance contrast";
    t.vollerKontrast = "Full Contrast";
    t.gauss = "Gauss Smoothing";
    t.hintGauss = "Window for Smoothing";
    Werkzeuge = new WerkzeugPanel(t, links);
    ll->addWidget(Werkzeuge);
    auto* kan = new QHBoxLayout;
    Button_RotKanal = kanalKnopf(links, kan, "Button_RotKanal", "R", "Show red channel");
    Button_GruenKanal = kanalKnopf(links, kan, "Button_GruenKanal", "G", "Show green channel");
    Button_BlauKanal = kanalKnopf(links, kan, "Button_BlauKanal", "B", "Show blue channel");
    ll->addLayout(kan);
    auto knopf = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, links);
        b->setObjectName(name);
        ll->addWidget(b);
        return b;
    };
    Button_InZW = knopf("Button_InZW", "Copy to clipboard");
    Button_AusZW = knopf("Button_AusZW", "Paste from clipboard");
    Button_SpeichernUnter1 = knopf("Button_SpeichernUnter1", "Save as ...");
    Button_Rueckgaengig = knopf("Button_Rueckgaengig", "Undo last operation");
    Statistik = new StatistikGrid("info and statistics", " min      max      med ", links);
    ll->addWidget(Statistik);
    auto* dt = new QGroupBox("date and time", links);
    auto* dtl = new QVBoxLayout(dt);
    Label_datetime = new QLabel(dt);
    Label_datetime->setObjectName("Label_datetime");
    dtl->addWidget(Label_datetime);
    ll->addWidget(dt);
    ll->addStretch(1);
    // On a low screen the column scrolls instead of squeezing its controls.
    auto* rolle = new QScrollArea(split);
    rolle->setObjectName("Scroll_links");
    rolle->setFrameShape(QFrame::NoFrame);
    rolle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolle->setWidgetResizable(true);
    rolle->setWidget(links);
    // Adds the vertical scroll bar's width so the bar does not cover the 220 pixels of controls
    // when it appears.
    rolle->setMaximumWidth(links->maximumWidth() + rolle->verticalScrollBar()->sizeHint().width());
    radNurMitFokus(rolle);
    return rolle;
}

void TBildbetrachterHisto_Form::verbinden() {
    // Every display or channel change reruns SetHisto. That is cheap because berechnen skips work
    // while the image version is unchanged.
    connect(RadioGroup_HistoDarstellungGroup, &QButtonGroup::idClicked, this,
            [this](int) { RadioGroup_HistoModusClick(); });
    for (QCheckBox* c :
         {Check_HistoRot, Check_HistoGruen, Check_HistoBlau, Check_HistoGrau, Check_Clipped})
        connect(c, &QCheckBox::clicked, this, [this] { RadioGroup_HistoModusClick(); });
    connect(HistogramBox1, &HistogramBox::selectionChanged, this,
            &TBildbetrachterHisto_Form::HistogramBox1SelectionChanged);
    connect(View, &ImageView::mouseMoved, this, &TBildbetrachterHisto_Form::ViewMouseMove);
    // Refreshes the format label when the pointer enters, so it reflects tool conversions made
    // since the last SetInfos.
    connect(View, &ImageView::mouseEntered, this, [this] {
        Label_PixelFormat->setText(ToQString(getPixelFormatString(ansicht_.IEBitmap())));
    });
    connect(View, &ImageView::viewChange, this,
            [this] { Label_Zoom->setText(zoomText(ansicht_.Zoom())); });
    connect(Werkzeuge, &WerkzeugPanel::werkzeug, this, &TBildbetrachterHisto_Form::WerkzeugClick);
    // Maps the fixed buttons to the ids 10..14 of the header's enum. Panel tools reach
    // WerkzeugClick with their own ids through the werkzeug signal.
    const std::pair<QAbstractButton*, int> tools[] = {{Button_zu8g, Zu8g},
                                                      {Button_zu24RGB, Zu24RGB},
                                                      {Button_RotKanal, RotKanal},
                                                      {Button_GruenKanal, GruenKanal},
                                                      {Button_BlauKanal, BlauKanal}};
    for (const auto& [b, w] : tools)
        connect(b, &QAbstractButton::clicked, this, [this, w = w] { WerkzeugClick(w); });
    connect(Button_InZW, &QPushButton::clicked, this, &TBildbetrachterHisto_Form::Button_InZWClick);
    connect(Button_AusZW, &QPushButton::clicked, this,
            &TBildbetrachterHisto_Form::Button_AusZWClick);
    connect(Button_SpeichernUnter1, &QPushButton::clicked, this,
            &TBildbetrachterHisto_Form::Button_SpeichernUnter1Click);
    connect(Button_Rueckgaengig, &QPushButton::clicked, this,
            &TBildbetrachterHisto_Form::Button_RueckgaengigClick);
    // itemChanged also fires while metadatenAnzeigen builds items, so metaGeaendert checks
    // metaFuellen_.
    connect(MetaListView, &QTreeWidget::itemChanged, this,
            &TBildbetrachterHisto_Form::metaGeaendert);
}

// The image is read into a local bitmap first, so a failed load returns false with fehler and
// leaves the shown image, metadata and undo untouched.
bool TBildbetrachterHisto_Form::BildLaden(const std::string& datei, std::string& fehler) {
    TIEBitmap b;
    if (!LoadImageFile(datei, b, fehler)) return false;
    MetadatenListe md;
    std::string mdFehler;
    ReadAllMetadata(datei, md, mdFehler);  // an image without readable metadata still shows
    // The bitmap and metadata are moved in only after both reads, then bildUebernommen resets undo
    // and redraws.
    ansicht_.IEBitmap() = std::move(b);
    ansicht_.IOParams().FileName = datei;
    ansicht_.IOParams().Metadaten = std::move(md);
    bildUebernommen(datei);
    return true;
}

// Copies the other view's bitmap with Assign and replaces the IO parameters wholesale, metadata
// and file name included.
void TBildbetrachterHisto_Form::BildSetzen(const TIEBitmap& bild, const BildAnsichtIOParams& io,
                                           const std::string& name) {
    ansicht_.IEBitmap().Assign(bild);
    ansicht_.IOParams() = io;
    bildUebernommen(name);
}

// Undo is cleared before Update so no step of the previous image survives. fitBeimZeigen_ stays
// true when the window is hidden, and showEvent fits then.
void TBildbetrachterHisto_Form::bildUebernommen(const std::string& name) {
    ansicht_.ClearUndo();
    ansicht_.Update();
    fitBeimZeigen_ = true;
    Label_BildName->setText(ToQString(name));
    // An empty name keeps the last save folder.
    if (!name.empty()) SaveDialog_InitialDir = QFileInfo(ToQString(name)).absolutePath();
    metadatenAnzeigen();
    View->refresh();
    CheckUndoStatus();
    // When hidden, histogram and infos wait for showEvent, which computes them anyway.
    if (isVisible()) {
        View->fit();
        fitBeimZeigen_ = false;
        SetHisto();
        SetInfos();
    }
}

// checkedId gives -1 when no style button is checked. The logarithmic box is not part of the
// returned settings.
HistoEinstellungen TBildbetrachterHisto_Form::Einstellungen() const {
    HistoEinstellungen e;
    e.x = x();
    e.y = y();
    e.breite = width();
    e.hoehe = height();
    e.darstellung = RadioGroup_HistoDarstellungGroup->checkedId();
    e.rot = Check_HistoRot->isChecked();
    e.gruen = Check_HistoGruen->isChecked();
    e.blau = Check_HistoBlau->isChecked();
    e.grau = Check_HistoGrau->isChecked();
    return e;
}

// Zero width or height, as in a default HistoEinstellungen, keeps the current size.
void TBildbetrachterHisto_Form::SetEinstellungen(const HistoEinstellungen& e) {
    move(e.x, e.y);
    // Brought onto the screen when it opens, with the frame the window system gives by then.
    if (e.breite > 0 && e.hoehe > 0) resize(e.breite, e.hoehe);
    // A darstellung outside 0..2 gets nullptr from button(), so the current style stays.
    if (QAbstractButton* b = RadioGroup_HistoDarstellungGroup->button(e.darstellung))
        b->setChecked(true);
    Check_HistoRot->setChecked(e.rot);
    Check_HistoGruen->setChecked(e.gruen);
    Check_HistoBlau->setChecked(e.blau);
    Check_HistoGrau->setChecked(e.grau);
}

// Computes histogram and statistics only when ansicht_'s version differs from the one last
// computed. Example: SetHisto then SetInfos after one tool click raise berechnungen_ by one, not
// two.
void TBildbetrachterHisto_Form::berechnen() {
    if (version_ == ansicht_.Version()) return;
    version_ = ansicht_.Version();
    ++berechnungen_;
    HistogramBox1->setHistogramm(getHistogramm256(ansicht_.IEBitmap()));
    stat_ = getStat12(ansicht_.IEBitmap());
}

// The view is refreshed first even when no histogram can be shown.
void TBildbetrachterHisto_Form::SetHisto() {
    View->refresh();
    // With no image or a null pixel format the strip is hidden and histoGueltig_ false, which
    // makes HistogramBox1SelectionChanged do nothing.
    if (ansicht_.IEBitmap().PixelFormat() == ienull || !ansicht_.HasImage()) {
        histoGueltig_ = false;
        Panel_obenhisto->hide();
        return;
    }
    histoGueltig_ = true;
    berechnen();
    // std::max maps the -1 of "nothing checked" to style 0.
    HistogramBox1->setStil(std::max(0, RadioGroup_HistoDarstellungGroup->checkedId()));
    HistogramBox1->setLogarithmisch(Check_Clipped->isChecked());
    // Builds the channel mask from the four boxes. Example: red and grey checked give Rot | Grau.
    int k = 0;
    if (Check_HistoRot->isChecked()) k |= HistogramBox::Rot;
    if (Check_HistoGruen->isChecked()) k |= HistogramBox::Gruen;
    if (Check_HistoBlau->isChecked()) k |= HistogramBox::Blau;
    if (Check_HistoGrau->isChecked()) k |= HistogramBox::Grau;
    HistogramBox1->setKanaele(k);
    Panel_obenhisto->show();
}

// Also runs berechnen, so statistics are current even when SetHisto returned early or was not
// called first.
void TBildbetrachterHisto_Form::SetInfos() {
    const TIEBitmap& b = ansicht_.IEBitmap();
    Label_BreiteHoehe->setText(QString("%1/%2").arg(b.Width()).arg(b.Height()));
    Label_PixelFormat->setText(ToQString(getPixelFormatString(b)));
    berechnen();
    Statistik->setzen(stat_);
    // The date comes only from the Exif.Image.DateTime entry. Without it the label is emptied, so
    // an earlier image's date does not stay.
    const MetadatenEintrag* dt = ansicht_.IOParams().Metadaten.finde("Exif.Image.DateTime");
    Label_datetime->setText(dt ? ToQString(dt->wert) : QString());
}

// The channel label keeps its value; only the four count labels are blanked.
void TBildbetrachterHisto_Form::ClearHistoinfo() {
    for (QLabel* l : {Label_Histor, Label_Histog, Label_Histob, Label_Histograu}) textSetzen(l, {});
}

// Shows the counts of the bin selected in the histogram box. A 24-bit image fills all four labels;
// 8-bit grey blanks r, g and b; any other format leaves the labels as they were.
void TBildbetrachterHisto_Form::HistogramBox1SelectionChanged() {
    if (!histoGueltig_) return;
    const int v = HistogramBox1->auswahl();
    const HistogrammEintrag& e = HistogramBox1->histogramm()[v];
    textSetzen(Label_HistoChannel, QString::number(v));
    switch (ansicht_.IEBitmap().PixelFormat()) {
        case ie24RGB:
            textSetzen(Label_Histor, QString::number(e.rot));
            textSetzen(Label_Histog, QString::number(e.gruen));
            textSetzen(Label_Histob, QString::number(e.blau));
            textSetzen(Label_Histograu, QString::number(e.grau));
            break;
        case ie8g:
            for (QLabel* l : {Label_Histor, Label_Histog, Label_Histob}) textSetzen(l, {});
            textSetzen(Label_Histograu, QString::number(e.grau));
            break;
        default:
            break;
    }
}

// Screen coordinates become bitmap coordinates before the lookup. The nullptr takes the eighth
// slot, which this window has no label for.
void TBildbetrachterHisto_Form::ViewMouseMove(int x, int y) {
    const PixelAnzeige a = getPixelAnzeige(ansicht_.IEBitmap(), ansicht_.XScr2Bmp(x),
                                           ansicht_.YScr2Bmp(y), PixelAnzeigeArt::Analyse);
    zeigePixelAnzeige(a, {Label_x, Label_y, Label_r, Label_g, Label_b, Label_h, Label_h1, nullptr});
}

// Toggles between fit and 100 %. Example: at 37.5 % it goes to 100; at exactly 100 it fits. The
// label is set here, not only through viewChange.
void TBildbetrachterHisto_Form::Label_ZoomDblClick() {
    if (ansicht_.Zoom() == 100.0)
        View->fit();
    else
        View->setZoom(100);
    Label_Zoom->setText(zoomText(ansicht_.Zoom()));
}

// The undo button's state follows ansicht_.CanUndo; the result lets callers test it too.
bool TBildbetrachterHisto_Form::CheckUndoStatus() {
    const bool can = ansicht_.CanUndo();
    Button_Rueckgaengig->setEnabled(can);
    return can;
}

// An undo step is saved before any change, so Undo restores the image as it was before the click.
// Ids 10..14 are handled here; every other id goes to the shared panel as its tool.
void TBildbetrachterHisto_Form::WerkzeugClick(int werkzeug) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ansicht_.SaveUndo();
    TIEBitmap& b = ansicht_.IEBitmap();
    switch (werkzeug) {
        case Zu8g:
            b.SetPixelFormat(ie8g);
            break;
        case Zu24RGB:
            b.SetPixelFormat(ie24RGB);
            break;
        case RotKanal:
            BitmapKanalrS(b);
            break;
        case GruenKanal:
            BitmapKanalgS(b);
            break;
        case BlauKanal:
            BitmapKanalbS(b);
            break;
        default:
            Werkzeuge->anwenden(static_cast<WerkzeugPanel::Werkzeug>(werkzeug), b);
            break;
    }
    // The order matters: the view is updated before the histogram and infos are recomputed, and
    // the readout is cleared before it is refilled for the current selection.
    ansicht_.Update();
    SetHisto();
    SetInfos();
    CheckUndoStatus();
    ClearHistoinfo();
    HistogramBox1SelectionChanged();
    QApplication::restoreOverrideCursor();
}

// A blank view copies nothing.
void TBildbetrachterHisto_Form::Button_InZWClick() {
    if (ansicht_.IsBlank()) return;
    BildInZwischenablage(ansicht_.IEBitmap());
}

// A failed paste shows a message and saves no undo step, so the undo history stays as it was.
void TBildbetrachterHisto_Form::Button_AusZWClick() {
    TIEBitmap neu;
    if (!BildAusZwischenablage(neu)) {
        bildDialoge().info(this, "No image to paste");
        return;
    }
    ansicht_.SaveUndo();
    // The old file's IO info is reset and the name label cleared, so Save as offers no file name
    // for pasted content.
    ansicht_.IOParams().ResetInfo();
    ansicht_.IEBitmap() = std::move(neu);
    ansicht_.Update();
    metadatenAnzeigen();
    View->refresh();
    SetHisto();
    SetInfos();
    CheckUndoStatus();
    Label_BildName->clear();
    HistogramBox1SelectionChanged();
}

// The dialog opens in the folder of the current name (or the last folder) and suggests its file
// name. The callback writes the bitmap together with the possibly edited metadata.
void TBildbetrachterHisto_Form::Button_SpeichernUnter1Click() {
    if (ansicht_.IsBlank()) return;
    const QFileInfo fi(Label_BildName->text());
    if (!Label_BildName->text().isEmpty()) SaveDialog_InitialDir = fi.absolutePath();
    const TIEBitmap& b = ansicht_.IEBitmap();
    const MetadatenListe& md = ansicht_.IOParams().Metadaten;
    const QString name = SpeichernUnter(this, SaveDialog_InitialDir, fi.fileName(),
                                        [&](const std::filesystem::path& f, std::string& e) {
                                            return SaveImageFileWithMetadataList(f, b, md, e);
                                        });
    // An empty result ends here and keeps the name as it was.
    if (name.isEmpty()) return;
    Label_BildName->setText(name);
    ansicht_.IOParams().FileName = name.toStdString();
}

// processEvents lets pending events, such as the view's repaint after undo, run before histogram
// and statistics are recomputed.
void TBildbetrachterHisto_Form::Button_RueckgaengigClick() {
    ansicht_.Undo();
    View->refresh();
    QApplication::processEvents();
    CheckUndoStatus();
    SetHisto();
    SetInfos();
}

// metaFuellen_ is true while the tree is rebuilt, so itemChanged signals from new items are
// ignored. Four bold group rows span both columns; general rows give file, size and format.
void TBildbetrachterHisto_Form::metadatenAnzeigen() {
    metaFuellen_ = true;
    MetaListView->clear();
    QTreeWidgetItem* gruppe[4];
    for (int i = 0; i < 4; ++i) {
        gruppe[i] = new QTreeWidgetItem(MetaListView, {kGruppen[i]});
        QFont f = gruppe[i]->font(0);
        f.setBold(true);
        gruppe[i]->setFont(0, f);
        gruppe[i]->setFirstColumnSpanned(true);
    }
    const TIEBitmap& b = ansicht_.IEBitmap();
    const std::string& datei = ansicht_.IOParams().FileName;
    auto allgemein = [&](const QString& k, const QString& v) {
        new QTreeWidgetItem(gruppe[0], {k, v});
    };
    if (!datei.empty()) allgemein("File", ToQString(datei));
    if (ansicht_.HasImage()) {
        allgemein("Width", QString::number(b.Width()));
        allgemein("Height", QString::number(b.Height()));
        allgemein("Pixel format", ToQString(getPixelFormatString(b)));
    }
    for (const MetadatenEintrag& e : ansicht_.IOParams().Metadaten.eintraege) {
        // EXIF goes to row 1 and IPTC to row 2; any other group name lands under XMP.
        const int g = e.gruppe == "EXIF" ? 1 : e.gruppe == "IPTC" ? 2 : 3;
        auto* it = new QTreeWidgetItem(gruppe[g], {ToQString(e.name), ToQString(e.wert)});
        it->setData(0, kSchluesselRolle, ToQString(e.schluessel));
        it->setToolTip(0, ToQString(e.schluessel));
        // Only entries marked editable can be changed in place; the key in kSchluesselRolle links
        // the row back to its entry.
        if (e.editierbar) it->setFlags(it->flags() | Qt::ItemIsEditable);
    }
    MetaListView->expandAll();
    metaFuellen_ = false;
}

// Only edits in the value column count. The entry is found again by key and changed only while it
// is still editable, so saving writes the new value.
void TBildbetrachterHisto_Form::metaGeaendert(QTreeWidgetItem* item, int column) {
    if (metaFuellen_ || column != 1) return;
    const std::string key = item->data(0, kSchluesselRolle).toString().toStdString();
    if (MetadatenEintrag* e = ansicht_.IOParams().Metadaten.finde(key); e && e->editierbar)
        e->wert = item->text(1).toStdString();
}

// Spontaneous shows, such as restoring a minimized window, skip the setup so geometry and zoom are
// not reset.
void TBildbetrachterHisto_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    {
        // The settings object lives only in this block, so it is destroyed before the rest of the
        // show work.
        QSettings s("TALVO", "BildbetrachterHisto");
        geometrieLesen(this, s, "FormLeft", "FormTop", "FormWidth", "FormHeight");
    }
    // At most 20 undo steps are kept.
    ansicht_.SetUndoLimit(20);
    if (fitBeimZeigen_) {
        // A new image is shown whole.
        layout()->activate();
        View->fit();
        fitBeimZeigen_ = false;
    }
    // Selects the middle bin, so the readout shows a value right away.
    HistogramBox1->setAuswahl(128);
    SetHisto();
    SetInfos();
    ClearHistoinfo();
    HistogramBox1SelectionChanged();
    Label_Zoom->setText(zoomText(ansicht_.Zoom()));
}

// Runs on every activation; berechnen returns early while the image version is unchanged.
void TBildbetrachterHisto_Form::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Histogram and statistics are computed once per image version, not per activation.
        SetHisto();
        SetInfos();
    }
}

// Geometry goes to the same keys that showEvent reads. The name and message are cleared so they do
// not show with the next image.
void TBildbetrachterHisto_Form::FormClose() {
    QSettings s("TALVO", "BildbetrachterHisto");
    geometrieSchreiben(this, s, "FormLeft", "FormTop", "FormWidth", "FormHeight");
    Label_Nachricht->clear();
    Label_BildName->clear();
}

// done runs for accept, reject and close. The isVisible check writes geometry only for a window
// that was shown.
void TBildbetrachterHisto_Form::done(int result) {
    if (isVisible()) FormClose();
    QDialog::done(result);
}

// Consumes double clicks on the zoom label; every other event goes to QDialog's handling.
bool TBildbetrachterHisto_Form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label_Zoom && event->type() == QEvent::MouseButtonDblClick) {
        Label_ZoomDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
