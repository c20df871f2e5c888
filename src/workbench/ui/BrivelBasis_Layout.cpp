// Building the main window's widgets. Object names are the control names other parts use.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/Farben.h"
#include "foundation/ui/RadNurMitFokus.h"
#include "imaging/ui/ImageView.h"
#include "workbench/ui/BrivelBasis_Dateiliste.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/BrivelBasis_LayoutFluss.h"
#include "workbench/ui/DateiIcons.h"

namespace {

const QColor kNavy(0, 0, 128);

// Renders a text symbol as a 20×20 icon, the same size that tool() sets for its icons. The text is
// bold, sized in pixels and centred; the default is dark blue at 14 px. The three-character "180"
// passes 9 px so that it fits inside the 20 px square.
QIcon glyph(const QString& text, const QColor& color = QColor(20, 40, 110), int px = 14) {
    QPixmap pm(20, 20);
    // Transparent fill comes first, because a new QPixmap's contents are undefined; only the drawn
    // glyph shows on the button.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    // If DejaVu Sans is not installed, Qt substitutes another family, so the glyph's exact shape
    // depends on the system's fonts.
    QFont f("DejaVu Sans");
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    // The text is centred in the whole 20×20 rectangle; anything larger than the pixmap is clipped
    // at its edges.
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return QIcon(pm);
}

// Two overlapping sheets (copy) or a sheet on a board (paste).
QIcon sheets(bool paste) {
    // Drawn on the same 20×20 transparent canvas as glyph(), so both kinds of icon line up in a
    // tool bar.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The rectangles use half-pixel coordinates, so the antialiased outline falls on pixel rows
    // instead of being smeared across two.
    p.setPen(QPen(QColor(20, 40, 110), 1.4));
    // Paste draws the tan board first, then a white sheet at (8.5, 7.5). The sheet is painted
    // later, so it covers the board's lower right and reaches x = 17.5, past the board's right
    // edge at 15.5.
    if (paste) {
        p.setBrush(QColor(205, 170, 110));
        p.drawRoundedRect(QRectF(3.5, 3.5, 12, 14), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8.5, 7.5, 9, 10));
    } else {
        // Copy draws two white sheets. The second is offset by (4, 3) and painted last, so it
        // hides the first sheet's lower-right corner.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3.5, 9, 11));
        p.drawRect(QRectF(7.5, 6.5, 9, 11));
    }
    return QIcon(pm);
}

// Sets the object name and hands back the same pointer with its own type. Creating, naming and
// assigning a widget can then be one expression, for any QObject subclass.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// Plain push button: the tooltip is set only for a non-empty hint. NoFocus means a click does not
// pull keyboard focus away from the views or spinners.
QPushButton* button(QWidget* parent, const char* name, const QString& caption,
                    const QString& hint = {}) {
    auto* b = named(new QPushButton(caption, parent), name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A push button whose caption wraps onto two lines.
QPushButton* wrapButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint = {}) {
    // The button itself gets an empty caption, because QPushButton text never wraps. The caption
    // goes into a word-wrapping label laid out inside the button.
    auto* b = button(parent, name, QString(), hint);
    auto* lay = new QHBoxLayout(b);
    lay->setContentsMargins(4, 2, 4, 2);
    auto* l = new QLabel(caption, b);
    // The caption label gets the button's name plus "_Caption", so it can be found by name apart
    // from its button.
    l->setObjectName(QString(name) + "_Caption");
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the label to the button underneath, so a click anywhere on the
    // caption still presses the button.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    lay->addWidget(l);
    // The minimum height is the label's preferred height plus 14 px, leaving room for the 2+2 px
    // layout margins and the button frame. The wrapped lines therefore are not cut off.
    b->setMinimumHeight(l->sizeHint().height() + 14);
    // The button's own text is empty, so the caption is given as its accessible name instead.
    b->setAccessibleName(caption);
    return b;
}

// Icon tool button: auto-raise keeps it flat until the pointer hovers. The 20×20 icon size matches
// the pixmaps from glyph() and sheets(), so they are not scaled.
QToolButton* tool(QWidget* parent, const char* name, const QIcon& icon, const QString& hint) {
    auto* b = named(new QToolButton(parent), name);
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Text tool button with an expanding width and fixed height. Several of them in one grid row share
// the row's width evenly.
QToolButton* textTool(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* b = named(new QToolButton(parent), name);
    b->setText(text);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

QSlider* slider(QWidget* parent, const char* name, int min, int max, int value) {
    auto* s = named(new QSlider(Qt::Horizontal, parent), name);
    s->setRange(min, max);
    // The range is set first, so the start value is checked against the real range; a value
    // outside it would be clamped.
    s->setValue(value);
    // Out of the Tab chain; a click gives it the keys and the wheel.
    s->setFocusPolicy(Qt::ClickFocus);
    return s;
}

// Unlike slider(), the spinner keeps Qt's default focus policy, so it stays in the Tab chain and
// takes typed values.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max, int value,
               const QString& hint = {}) {
    auto* s = named(new QSpinBox(parent), name);
    s->setRange(min, max);
    s->setValue(value);
    if (!hint.isEmpty()) s->setToolTip(hint);
    return s;
}

// Named label with its text; the caller places it in a layout.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

// A caption, the slider and its value in one row block.
QWidget* sliderRow(QWidget* parent, const QString& caption, QSlider* s) {
    auto* w = new QWidget(parent);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(0);
    auto* cap = new QLabel(caption, w);
    auto* val = new QLabel(QString::number(s->value()), w);
    // The value label is named after the slider plus "_Wert", so each slider's readout can be
    // found by name.
    val->setObjectName(s->objectName() + "_Wert");
    val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value label is the context object, so the connection ends with the label. Each change
    // rewrites the number, e.g. dragging opacity to 73 shows "73".
    QObject::connect(s, &QSlider::valueChanged, val, [val](int v) { val->setNum(v); });
    g->addWidget(cap, 0, 0);
    g->addWidget(val, 0, 1);
    g->addWidget(s, 1, 0, 1, 2);
    return w;
}

// Named group box; the title may be empty, as for the basic-functions box.
QGroupBox* group(QWidget* parent, const char* name, const QString& title) {
    auto* g = named(new QGroupBox(title, parent), name);
    return g;
}

}  // namespace

// Builds the whole window in a fixed order: menu, top bar, then a horizontal splitter holding the
// two file panes and the working area with the control column and the page tabs. Every pointer
// that later code uses is assigned here, including the left and right image panes that LaufStarten
// reads. Any run therefore needs this to have finished first.
void TBrivelBasis_Form::buildUi() {
    setWindowTitle("Brivel");
    QFont f("Tahoma");
    f.setPointSize(8);
    setFont(f);
    // Initial window size; the splitter sizes set below are spread within it.
    resize(1497, 936);

    // The menu is built on the window's own menu bar before the central widget exists.
    buildMenue();

    auto* central = new QWidget(this);
    central->setObjectName("Basis_Client");
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The top bar sits above the splitter at a fixed 23 px height and takes no stretch.
    v->addWidget(buildObenLeiste(central));

    // Below: file panes, control column, main pages.
    Splitter_Haupt = named(new QSplitter(Qt::Horizontal, central), "Splitter_Haupt");
    // Children cannot collapse, so dragging a handle never shrinks a file pane or the working area
    // to zero width.
    Splitter_Haupt->setChildrenCollapsible(false);
    Splitter_Haupt->setHandleWidth(5);
    // Both panes are created with the form as parent; addWidget below moves them into the
    // splitter.
    dateienLinks.panel = buildDateiPane(true);
    dateienRechts.panel = buildDateiPane(false);
    auto* rest = new QWidget(Splitter_Haupt);
    rest->setObjectName("Panel_Arbeit");
    auto* rl = new QHBoxLayout(rest);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(2);
    steuerung.scroll = named(new QScrollArea(rest), "ScrollBox_Steuerung");
    // The column has a fixed width and its horizontal bar is always off. The control panel's
    // content must fit that width and only scrolls vertically.
    steuerung.scroll->setFixedWidth(174 + 8);
    steuerung.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    steuerung.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership of the parentless control panel. Being resizable, it
    // stretches the panel to the area's width.
    steuerung.scroll->setWidget(buildSteuerung());
    steuerung.scroll->setWidgetResizable(true);
    radNurMitFokus(steuerung.scroll);
    rl->addWidget(steuerung.scroll);

    // The page tabs get stretch 1 in the working row, so they take all width the fixed control
    // column leaves.
    PageControl_BildCommand = named(new QTabWidget(rest), "PageControl_BildCommand");
    // Building the image page creates both view panes, including the right one that the run frame
    // labels and converts.
    seiteBilder.seite = buildBildSeite();
    seiteCommander.seite = buildCommanderSeite();
    PageControl_BildCommand->addTab(seiteBilder.seite, "Images");
    PageControl_BildCommand->addTab(seiteCommander.seite, "Commander");
    // The selected tab is shown bold on a light blue ground, so the active page is easy to see.
    PageControl_BildCommand->tabBar()->setStyleSheet(
        "QTabBar::tab:selected{background:#d8e4ff;font-weight:bold;}"
        "QTabBar::tab{padding:3px 14px;}");
    rl->addWidget(PageControl_BildCommand, 1);

    // The explicit adds fix the splitter's indices: 0 left pane, 1 right pane, 2 working area. The
    // handle names and stretch factors below rely on that order.
    Splitter_Haupt->addWidget(dateienLinks.panel);
    Splitter_Haupt->addWidget(dateienRechts.panel);
    Splitter_Haupt->addWidget(rest);
    // Only index 2, the working area, takes extra width when the window grows; the file panes keep
    // their sizes.
    Splitter_Haupt->setStretchFactor(0, 0);
    Splitter_Haupt->setStretchFactor(1, 0);
    Splitter_Haupt->setStretchFactor(2, 1);
    // The handle before the right pane hides with it; the one before the working area stays.
    Splitter_Haupt->handle(1)->setObjectName("Splitter_DateienRechts");
    Splitter_Haupt->handle(2)->setObjectName("Splitter_DateienLinks");
    // Both handles are painted navy, so they stand out from the panes' grey.
    for (int i = 1; i <= 2; ++i) Splitter_Haupt->handle(i)->setStyleSheet("background:#000080;");
    // The right file pane starts hidden; QSplitter hides the handle before a hidden widget along
    // with it.
    dateienRechts.panel->hide();
    // One size per index, including the hidden right pane; the splitter fits the list to the real
    // width.
    Splitter_Haupt->setSizes({196, 211, 1000});
    v->addWidget(Splitter_Haupt, 1);

    // Invisible run-log mirror.
    RichEd0 = named(new QTextEdit(central), "RichEd0");
    RichEd0->hide();

    // The window takes ownership of the central widget and everything built under it.
    setCentralWidget(central);
}

// Main menu: three entries that act directly.
void TBrivelBasis_Form::buildMenue() {
    // menuBar() creates the window's bar on first use; each action sits on the bar itself, with no
    // drop-down.
    auto* menu = named(menuBar(), "MainMenu_Basis");
    menue.optionen = menu->addAction("Options");
    menue.optionen->setObjectName("MainMenuBasis_Optionen");
    menue.protokoll = menu->addAction("Show log");
    menue.protokoll->setObjectName("MainMenu_ProtokollFenster");
    menue.info = menu->addAction("Info");
    menue.info->setObjectName("MainMenuBasis_Info");
    // The form is the context object of each connection, so the lambdas cannot run after the form
    // is gone.
    connect(menue.optionen, &QAction::triggered, this, [this] { MainMenuBasis_OptionenClick(); });
    connect(menue.protokoll, &QAction::triggered, this,
            [this] { MainMenu_ProtokollFensterClick(); });
    connect(menue.info, &QAction::triggered, this, [this] { MainMenuBasis_InfoClick(); });
}

// Top bar: progress meter, separator, hidden test bar, status label.
QWidget* TBrivelBasis_Form::buildObenLeiste(QWidget* central) {
    // A plain QWidget paints no background, so auto-fill plus a white palette window colour is
    // needed for the white bar.
    oben.panel = named(new QWidget(central), "Panel_Oben");
    oben.panel->setFixedHeight(23);
    oben.panel->setAutoFillBackground(true);
    {
        QPalette p = oben.panel->palette();
        p.setColor(QPalette::Window, Qt::white);
        oben.panel->setPalette(p);
    }
    auto* ob = new QHBoxLayout(oben.panel);
    ob->setContentsMargins(0, 0, 0, 0);
    ob->setSpacing(0);
    // The meter runs 0 to 100 with its percentage text shown centred, starts empty and keeps a
    // fixed 273 px width.
    oben.meter = named(new QProgressBar(oben.panel), "RzMeter");
    oben.meter->setFixedWidth(273);
    oben.meter->setRange(0, 100);
    oben.meter->setValue(0);
    oben.meter->setTextVisible(true);
    // A grey trough with a bright green chunk, set by style sheet so it looks the same on every
    // platform style.
    oben.meter->setStyleSheet(
        "QProgressBar{background:#c0c0c0;border:1px solid #808080;text-align:center;}"
        "QProgressBar::chunk{background:#00ff00;}");
    auto* sep = new QWidget(oben.panel);
    sep->setFixedWidth(3);
    sep->setStyleSheet("background:#808080;");
    // The hidden test panel keeps the pyramid-pause check box in existence but out of sight. The
    // box has no layout of its own and sits at the panel's origin.
    oben.testPanel = named(new QWidget(oben.panel), "Panel_Testoben");
    oben.testPanel->setFixedWidth(186);
    oben.pyraPause = named(new QCheckBox("Pyramid pause", oben.testPanel), "Check_TestPyraPause");
    oben.testPanel->hide();
    // The status label must exist before setInfoLinksColor runs below, which colours this label.
    oben.info = named(new KurzLabel(oben.panel), "Label_infoLinks");
    {
        QFont lf("Tahoma");
        lf.setPixelSize(13);
        lf.setBold(true);
        oben.info->setFont(lf);
    }
    oben.info->setAutoFillBackground(true);
    // Auto-fill is switched on just above, so the colour set here actually paints the label's
    // background.
    setInfoLinksColor(RGBFarbe(234, 235, 255));
    ob->addWidget(oben.meter);
    ob->addWidget(sep);
    ob->addWidget(oben.testPanel);
    // Stretch 1 lets the status label take all width left after the meter, separator and test
    // panel.
    ob->addWidget(oben.info, 1);
    return oben.panel;
}

// Builds one file pane; the flag picks the object names and which DateiPane member receives the
// pointers. A path label sits above a vertical splitter of folder tree and file list, each backed
// by its own file-system model.
QWidget* TBrivelBasis_Form::buildDateiPane(bool links) {
    auto* pane = new QWidget(this);
    pane->setObjectName(links ? "Panel_DateienLinks" : "Panel_DateienRechts");
    auto* v = new QVBoxLayout(pane);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    QLabel* pfad = label(pane, links ? "Label_PfadLinks" : "Label_PfadRechts", QString());
    pfad->setFixedHeight(16);
    pfad->setStyleSheet("QLabel{background:#f4f4f4;border:1px solid #c8c8c8;padding-left:2px;}");
    pfad->setTextInteractionFlags(Qt::NoTextInteraction);
    pfad->setMinimumWidth(40);
    // Ignored horizontal policy keeps a long path from widening the pane; the label is simply cut
    // at the pane's width.
    pfad->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The form's event filter receives the path label's events.
    pfad->installEventFilter(this);
    v->addWidget(pfad);

    auto* split = new QSplitter(Qt::Vertical, pane);
    split->setObjectName(links ? "Splitter_DateiLinks" : "Splitter_DateiRechts");
    split->setChildrenCollapsible(false);

    auto* dirs = new QFileSystemModel(this);
    dirs->setObjectName(links ? "FolderModel_Links" : "FolderModel_Rechts");
    dirs->setIconProvider(namenIconAnbieter());
    // The folder model lists directories and drives only, without "." and "..". Rooting it at the
    // system root lets the tree reach every drive or top folder.
    dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirs->setRootPath(QDir::rootPath());
    auto* tree = named(new QTreeView(split), links ? "FolderTree_Links" : "FolderTree_Rechts");
    tree->setModel(dirs);
    // Every column except the name (size, type, date) is hidden, so the tree shows a single name
    // column.
    for (int c = 1; c < dirs->columnCount(); ++c) tree->hideColumn(c);
    tree->setHeaderHidden(true);
    baumScrollFolgen(tree, dirs);
    tree->setAnimated(false);
    tree->setIndentation(10);
    tree->setMinimumHeight(60);
    // A right click emits customContextMenuRequested instead of showing Qt's default menu; the
    // list below does the same.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* files = new QFileSystemModel(this);
    files->setObjectName(links ? "FileModel_Links" : "FileModel_Rechts");
    files->setIconProvider(namenIconAnbieter());
    // The file model lists files only, limited to the image extensions below.
    files->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    files->setNameFilters({"*.jpg", "*.jpeg", "*.jpe", "*.tif", "*.tiff", "*.png", "*.bmp",
                           "*.gif", "*.webp", "*.dng", "*.pcx", "*.tga",  "*.ppm", "*.pgm",
                           "*.pbm", "*.psd",  "*.jp2", "*.ico", "*.wmf",  "*.emf", "*.wbmp",
                           "*.hdp", "*.jxr",  "*.dcx", "*.j2k"});
    // With disabling off, files that match no filter are hidden, not shown greyed out.
    files->setNameFilterDisables(false);
    auto* look = new BrivelDateilisteModell(this);
    // The list shows the proxy, not the file model. Indices taken from the list's selection belong
    // to the proxy and must be mapped to reach the file model.
    look->setSourceModel(files);
    auto* list = named(new QListView(split), links ? "FileList_Links" : "FileList_Rechts");
    list->setModel(look);
    // Extended selection allows Shift and Ctrl multi-selection, which runs need for their file
    // lists of two or more images.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setMinimumHeight(60);

    split->addWidget(tree);
    split->addWidget(list);
    // Initial heights give the tree and the list roughly half the pane each.
    split->setSizes({390, 400});
    v->addWidget(split, 1);

    // The pointers go into the side's DateiPane, so other code can reach this pane's widgets and
    // models without searching by name.
    DateiPane& d = links ? dateienLinks : dateienRechts;
    d.pfad = pfad;
    d.baum = tree;
    d.liste = list;
    d.ordnerModell = dirs;
    d.dateiModell = files;
    pane->setMinimumWidth(120);
    // The tree has no selection model until setModel has run, so this connection must come after
    // it. The captured flag sends the change to the matching side's handler.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, links] {
        if (links)
            FolderTree_LinksFolderChange();
        else
            FolderTree_RechtsFolderChange();
    });
    return pane;
}

QWidget* TBrivelBasis_Form::buildSteuerung() {
    // Created without a parent; buildUi hands it to the control column's scroll area.
    steuerung.panel = named(new QWidget, "Panel_Steuerung");
    steuerung.panel->setMinimumWidth(161);
    auto* v = new QVBoxLayout(steuerung.panel);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(4);

    // Retouch controls.
    pinselFeld.panel = group(steuerung.panel, "Panel_Brush", "Retouch");
    {
        auto* g = new QGridLayout(pinselFeld.panel);
        g->setContentsMargins(4, 4, 4, 4);
        g->setVerticalSpacing(2);
        auto* ret = button(pinselFeld.panel, "Button_RetuscheS", "Retouch with brush");
        g->addWidget(ret, 0, 0, 1, 3);
        g->addWidget(new QLabel("brush radius:", pinselFeld.panel), 1, 0, 1, 2);
        // Brush radius 3–700, default 50; opacity 1–100, default 100; hardness 0–100, default 49.
        pinselFeld.radius = spin(pinselFeld.panel, "Spin_PinselradiusS", 3, 700, 50);
        g->addWidget(pinselFeld.radius, 1, 2);
        pinselFeld.opazitaet = slider(pinselFeld.panel, "Track_PinselopazitaetS", 1, 100, 100);
        g->addWidget(sliderRow(pinselFeld.panel, "Opacity", pinselFeld.opazitaet), 2, 0, 1, 3);
        pinselFeld.haerte = slider(pinselFeld.panel, "Track_PinselhaerteS", 0, 100, 49);
        g->addWidget(sliderRow(pinselFeld.panel, "Hardness", pinselFeld.haerte), 3, 0, 1, 3);
        pinselFeld.kopierpunkte =
            button(pinselFeld.panel, "Button_SelectShiftPoints", "Select copy points");
        g->addWidget(pinselFeld.kopierpunkte, 4, 0, 1, 3);
        // Copy-point shifts range from −3000 to 3000 in each axis and start at 0.
        pinselFeld.kopierX = spin(pinselFeld.panel, "Spin_Copyshiftx", -3000, 3000, 0);
        pinselFeld.kopierY = spin(pinselFeld.panel, "Spin_Copyshifty", -3000, 3000, 0);
        // A narrow label, so that both spinners show "-3000" in the narrow column.
        auto* xy = label(pinselFeld.panel, "Label_Copyshift", "x|y");
        xy->setAlignment(Qt::AlignCenter);
        g->addWidget(pinselFeld.kopierX, 5, 0);
        g->addWidget(xy, 5, 1);
        g->addWidget(pinselFeld.kopierY, 5, 2);
        // Only columns 0 and 2 stretch, so the "x|y" label in column 1 stays at its own narrow
        // width.
        g->setColumnStretch(0, 1);
        g->setColumnStretch(2, 1);
        pinselFeld.rueckgaengig =
            tool(pinselFeld.panel, "Button_rechtsRueckgaengig1",
                 style()->standardIcon(QStyle::SP_ArrowBack), "Undo last operation");
        // The undo button sits right-aligned in column 2, under the y spinner.
        g->addWidget(pinselFeld.rueckgaengig, 6, 2, Qt::AlignRight);
    }
    v->addWidget(pinselFeld.panel);

    // Basic functions on the left list.
    steuerung.grundfunktionen = group(steuerung.panel, "Panel_Grundfunktionen", QString());
    {
        auto* g = new QGridLayout(steuerung.grundfunktionen);
        g->setContentsMargins(4, 4, 4, 4);
        g->setSpacing(2);
        auto* sel =
            tool(steuerung.grundfunktionen, "Button_selektierenS", glyph("☑"), "Select all images");
        auto* desel = tool(steuerung.grundfunktionen, "Button_deselektierenS", glyph("☐"),
                           "deselect all images");
        auto* bb = tool(steuerung.grundfunktionen, "Button_BildbetrachterS", glyph("◫"),
                        "Open image(s) with image viewer");
        steuerung.obenUnten = tool(steuerung.grundfunktionen, "Button_ObenUnten", glyph("↓"),
                                   "Prcess from top to bottom");
        steuerung.untenOben = tool(steuerung.grundfunktionen, "Button_UntenOben", glyph("↑"),
                                   "Process from bottom to top");
        for (QToolButton* b : {steuerung.obenUnten, steuerung.untenOben}) b->setCheckable(true);
        orderGroup_ = new QButtonGroup(this);
        // In an exclusive group, clicking the checked button does not uncheck it. With
        // top-to-bottom checked at the start, exactly one order is always chosen.
        orderGroup_->setExclusive(true);
        orderGroup_->addButton(steuerung.obenUnten);
        orderGroup_->addButton(steuerung.untenOben);
        steuerung.obenUnten->setChecked(true);
        g->addWidget(sel, 0, 0);
        g->addWidget(desel, 0, 1);
        g->addWidget(bb, 0, 2);
        g->addWidget(steuerung.obenUnten, 0, 3);
        g->addWidget(steuerung.untenOben, 0, 4);
        auto* proj = button(
            steuerung.grundfunktionen, "Button_CreateProjectFolder", "Create project subfolder",
            "Brivel creates a new subfolder and copies the selected  images into it");
        // The project-folder button spans all five columns of row 1.
        g->addWidget(proj, 1, 0, 1, 5);
        connect(sel, &QToolButton::clicked, this, [this] {
            // Parameters are read before the list is selected, in the same order LaufStarten uses
            // before its checks.
            setBrivelParameters();
            alleAuswaehlen();
        });
        // Deselecting just clears the left list's selection, without reading the parameters.
        connect(desel, &QToolButton::clicked, this,
                [this] { dateienLinks.liste->clearSelection(); });
    }
    v->addWidget(steuerung.grundfunktionen);

    steuerung.seiten = named(new QTabWidget(steuerung.panel), "PageControl_Werkzeuge");
    steuerung.seiten->addTab(buildBeginnerSeite(), "beginner");
    steuerung.seiten->addTab(buildExpertSeite(), "expert");
    // The expert tab is made current before the change handler is connected, so this first switch
    // does not call PageControl_WerkzeugePageChange.
    steuerung.seiten->setCurrentIndex(1);
    steuerung.seiten->setDocumentMode(false);
    connect(steuerung.seiten, &QTabWidget::currentChanged, this,
            [this] { PageControl_WerkzeugePageChange(); });
    v->addWidget(steuerung.seiten);
    // The stretch pushes all groups to the top of the column.
    v->addStretch(1);
    return steuerung.panel;
}

QWidget* TBrivelBasis_Form::buildBeginnerSeite() {
    // The object name is used as spelled.
    auto* page = named(new QWidget, "TabSheet_Werkeugesimple");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 6, 4, 4);
    v->setSpacing(5);
    auto* avg = button(page, "Button_Averagebeginner", "Shift and Average");
    avg->setMinimumHeight(28);
    v->addWidget(avg);
    auto* focus = label(page, "Label_Focusbeginner", "Focus");
    QFont bf = focus->font();
    bf.setBold(true);
    focus->setFont(bf);
    v->addWidget(focus);
    auto* row = new QHBoxLayout;
    // Three buttons in one row, built from (name, caption) pairs.
    for (auto [name, cap] :
         {std::pair{"Button_FocusS1beginner", "S1"}, std::pair{"Button_FocusS2beginner", "S2"},
          std::pair{"Button_FocusP1beginner", "P1"}}) {
        auto* b = button(page, name, cap);
        b->setMinimumHeight(28);
        row->addWidget(b);
    }
    v->addLayout(row);
    // The beginner page has its own sharpness slider, apart from the expert page's, both 0–100
    // starting at 50.
    seiteBeginner.schaerfe = slider(page, "Track_0StackSchaerfe", 0, 100, 50);
    v->addWidget(sliderRow(page, "Sharpness", seiteBeginner.schaerfe));
    auto* rw = new QHBoxLayout;
    rw->addWidget(button(page, "Button_FocusFinishS2beginner", "Rework S2"));
    rw->addWidget(button(page, "Button_FocusFinishP1beginner", "Rework P1"));
    v->addLayout(rw);
    auto* hdr = button(page, "Button_0HDRStack", "HDR Stack");
    hdr->setMinimumHeight(28);
    v->addWidget(hdr);

    // Three extra buttons sit in a hidden panel; they exist and are named but are not shown.
    auto* test = named(new QWidget(page), "Panel_Testlinks");
    auto* tl = new QVBoxLayout(test);
    tl->addWidget(
        button(test, "Button_ChangeMetadata", "Change metadata", "Change metadata of image stack"));
    tl->addWidget(button(test, "Button_Collage", "Collage"));
    tl->addWidget(button(test, "Button_FocusStack3", "P3"));
    test->hide();
    v->addWidget(test);
    v->addStretch(1);
    return page;
}

QWidget* TBrivelBasis_Form::buildExpertSeite() {
    // The object name is used as spelled.
    auto* page = named(new QWidget, "TabSheet_Werkzezugekomplex");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 4, 2, 2);
    v->setSpacing(4);

    auto* stack = group(page, "Panel_Stack", "Stacking");
    {
        auto* g = new QGridLayout(stack);
        g->setContentsMargins(4, 4, 4, 4);
        g->setSpacing(3);
        auto* avg = tool(stack, "Button_Averageexpert", glyph("Ø"), "Shift and Average");
        // Auto-raise is switched off again, so the average tool keeps a button frame; it expands
        // like the text tools beside it.
        avg->setAutoRaise(false);
        avg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        g->addWidget(avg, 0, 0);
        // The three stack buttons go into columns 1 to 3 of row 0, after the average tool in
        // column 0.
        int col = 1;
        for (auto [name, cap] :
             {std::pair{"Button_FocusS1expert", "S1"}, std::pair{"Button_FocusS2expert", "S2"},
              std::pair{"Button_FocusP1expert", "P1"}}) {
            // The tooltip adds the caption to a shared prefix, e.g. "Focus stack S2".
            auto* b = textTool(stack, name, cap, QString("Focus stack ") + cap);
            g->addWidget(b, 0, col++);
        }
        auto* sub =
            textTool(stack, "Button_FocusSubStackexpert", "Sub", "Focus stack in sub-stacks (S2)");
        g->addWidget(sub, 1, 0);
        g->addWidget(new QLabel("Size:", stack), 1, 1, Qt::AlignRight);
        // Sub-stack size 4–50, default 10; overlap 0–20, default 2.
        seiteExpert.subStackGroesse = spin(stack, "Spin_FocusSubStackSize", 4, 50, 10);
        g->addWidget(seiteExpert.subStackGroesse, 1, 2, 1, 2);
        g->addWidget(new QLabel("Overlap:", stack), 2, 0, 1, 2, Qt::AlignRight);
        seiteExpert.subStackUeberlappung = spin(stack, "Spin_FocusSubStackOverlap", 0, 20, 2);
        g->addWidget(seiteExpert.subStackUeberlappung, 2, 2, 1, 2);
        seiteExpert.scaleSE = named(new QCheckBox("Scale SE", stack), "Check_FocusScaleSE");
        seiteExpert.scaleSI = named(new QCheckBox("Scale SI", stack), "Check_FocusScaleSI");
        seiteExpert.shift = named(new QCheckBox("Shift", stack), "Check_FocusShift");
        g->addWidget(seiteExpert.scaleSE, 3, 0, 1, 2);
        g->addWidget(seiteExpert.scaleSI, 3, 2, 1, 2);
        g->addWidget(seiteExpert.shift, 4, 0, 1, 2);
        seiteExpert.schaerfe = slider(stack, "Track_StackSchaerfe", 0, 100, 50);
        seiteExpert.struktur = slider(stack, "Track_StackStruktur", 0, 100, 50);
        // Denoise starts at 0, while sharpness and structure start at the middle value 50.
        seiteExpert.entrauschen = slider(stack, "Track_StackDenoise", 0, 100, 0);
        g->addWidget(sliderRow(stack, "Sharpness", seiteExpert.schaerfe), 5, 0, 1, 4);
        g->addWidget(sliderRow(stack, "Structure", seiteExpert.struktur), 6, 0, 1, 4);
        g->addWidget(sliderRow(stack, "Denoise", seiteExpert.entrauschen), 7, 0, 1, 4);
        g->addWidget(button(stack, "Button_FocusFinishS2expert", "Rework S2"), 8, 0, 1, 2);
        g->addWidget(button(stack, "Button_FocusFinishP1expert", "Rework P1"), 8, 2, 1, 2);
        // QCheckBox::clicked fires on user clicks and click(), not on setChecked, so setting these
        // boxes in code does not run the handlers.
        connect(seiteExpert.scaleSE, &QCheckBox::clicked, this,
                [this] { Check_FocusScaleSEClick(); });
        connect(seiteExpert.scaleSI, &QCheckBox::clicked, this,
                [this] { Check_FocusScaleSIClick(); });
    }
    v->addWidget(stack);

    auto* hdr = group(page, "Panel_HDR", "HDR");
    {
        auto* g = new QVBoxLayout(hdr);
        g->setContentsMargins(4, 4, 4, 4);
        g->setSpacing(2);
        g->addWidget(button(hdr, "Button_HDRStapelSimple", "HDR Stack"));
        // HDR brightness 1–100, default 49; structure 1–20, default 10.
        seiteExpert.hdrFaktor = slider(hdr, "Track_HDRfak", 1, 100, 49);
        seiteExpert.hdrStruktur = slider(hdr, "Track_HDRStructure", 1, 20, 10);
        g->addWidget(sliderRow(hdr, "Brightness", seiteExpert.hdrFaktor));
        g->addWidget(sliderRow(hdr, "Structure", seiteExpert.hdrStruktur));
    }
    v->addWidget(hdr);

    auto* serie = group(page, "Panel_Serie", "Various stack functions");
    {
        auto* g = new QGridLayout(serie);
        g->setContentsMargins(4, 4, 4, 4);
        g->setSpacing(2);
        // The grid has six columns: paired text tools take three each, the five flip and rotate
        // tools one each in row 2, and the wrapping buttons all six.
        g->addWidget(textTool(serie, "Button_SerieScaleSE", "Scale SE",
                              "Align all selected images so that they are congruent"),
                     0, 0, 1, 3);
        g->addWidget(textTool(serie, "Button_SerieScaleSI", "Scale SI",
                              "Align all selected images so that they are congruent"),
                     0, 3, 1, 3);
        g->addWidget(textTool(serie, "Button_SerieShiftSE", "Shift SE",
                              "Shift all selected images so that they are congruent"),
                     1, 0, 1, 3);
        g->addWidget(textTool(serie, "Button_SerieShiftSI", "Shift SI",
                              "Shift all selected images so that they are congruent"),
                     1, 3, 1, 3);
        seiteExpert.alleHKippen = tool(serie, "Button_AlleHKippen", glyph("⇆"), "Flip horizontal");
        seiteExpert.alleVKippen = tool(serie, "Button_AlleVKippen", glyph("⇅"), "Flip vertical");
        seiteExpert.alleRechtsDrehen =
            tool(serie, "Button_AlleRechtsDrehen", glyph("↻"), "Rotate right (90 degrees)");
        seiteExpert.alleLinksDrehen =
            tool(serie, "Button_AlleLinksDrehen", glyph("↺"), "Rotate left (90 degrees)");
        seiteExpert.alle180Drehen =
            tool(serie, "Button_Alle180Drehen", glyph("180", QColor(20, 40, 110), 9),
                 "Rotate 180 degrees");
        int c = 0;
        // The column counter places the five tools in columns 0 to 4 of row 2.
        for (QAbstractButton* b :
             {seiteExpert.alleHKippen, seiteExpert.alleVKippen, seiteExpert.alleRechtsDrehen,
              seiteExpert.alleLinksDrehen, seiteExpert.alle180Drehen})
            g->addWidget(b, 2, c++);
        auto* skal = textTool(serie, "Button_AlleSkalieren", "Scale", "Scale all selected images");
        g->addWidget(skal, 3, 0, 1, 3);
        // Scale target 10–10000, default 1998. The two radio buttons share the group box as
        // parent, so Qt's auto-exclusivity keeps exactly one checked, starting with width.
        seiteExpert.skalierung = spin(serie, "Spin_Scale", 10, 10000, 1998);
        g->addWidget(seiteExpert.skalierung, 3, 3, 1, 3);
        seiteExpert.skalierungBreite = named(new QRadioButton("Width", serie), "Radio_ScaleWidth");
        seiteExpert.skalierungHoehe = named(new QRadioButton("Height", serie), "Radio_ScaleHeight");
        seiteExpert.skalierungBreite->setChecked(true);
        g->addWidget(seiteExpert.skalierungBreite, 4, 0, 1, 3);
        g->addWidget(seiteExpert.skalierungHoehe, 4, 3, 1, 3);
        // The long captions need wrapButton, so they break onto a second line inside the
        // six-column width.
        g->addWidget(wrapButton(serie, "Button_Beschneiden", "Cropp selected images"), 5, 0, 1, 6);
        g->addWidget(wrapButton(serie, "Button_Umbenennen",
                                "Rename selected images ...  (open additional window)"),
                     6, 0, 1, 6);
    }
    v->addWidget(serie);
    v->addStretch(1);
    return page;
}

// Builds one image view: a tool bar, then the side's BrivelBildPane (name label, view, info bar).
// The left bar has only file and undo tools; the right bar adds filters, contrast and rotation.
QWidget* TBrivelBasis_Form::buildViewPanel(bool links) {
    auto* panel = named(new QWidget, links ? "Panel_ViewLinks" : "Panel_ViewRechts");
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);

    // Tool bar.
    QWidget* bar = named(new QWidget(panel), links ? "Panel_ViewLoben" : "Panel_ViewRoben");
    // A narrow view wraps its tool bar onto a second row.
    auto* h = new FlussLayout(bar, 1, 1);
    h->setContentsMargins(2, 1, 2, 1);
    auto* st = style();
    // Adds each item in order to the flow layout.
    auto add = [&](QWidget* w) { h->addWidget(w); };
    if (links) {
        add(tool(bar, "Button_linksSpeichernUnter1", st->standardIcon(QStyle::SP_DialogSaveButton),
                 "Save as ..."));
        add(tool(bar, "Button_linksInZW", sheets(false), "Copy to clipboard"));
        add(tool(bar, "Button_linksAusZW", sheets(true), "Paste from clipboard"));
        // Each undo button is kept in seiteBilder, so code elsewhere can reach it directly.
        seiteBilder.linksRueckgaengig =
            tool(bar, "Button_linksRueckgaengig", st->standardIcon(QStyle::SP_ArrowBack),
                 "Undo last operation");
        add(seiteBilder.linksRueckgaengig);
        add(tool(bar, "Button_linksbearbeiten", glyph("✎"), "Modify image"));
    } else {
        add(tool(bar, "Button_rechtsSpeichernUnter1", st->standardIcon(QStyle::SP_DialogSaveButton),
                 "Save as ..."));
        add(tool(bar, "Button_rechtsInZW", sheets(false), "Copy to clipboard"));
        add(tool(bar, "Button_rechtsAusZW", sheets(true), "Paste from clipboard"));
        seiteBilder.rechtsRueckgaengig =
            tool(bar, "Button_rechtsRueckgaengig", st->standardIcon(QStyle::SP_ArrowBack),
                 "Undo last operation");
        add(seiteBilder.rechtsRueckgaengig);
        add(tool(bar, "Button_rechtsBearbeiten", glyph("✎"), "Modify image"));
        // A fixed 6×22 vertical line separates the tool groups; the same divider follows the
        // contrast tools.
        auto* s1 = new QFrame(bar);
        s1->setFrameShape(QFrame::VLine);
        s1->setFixedSize(6, 22);
        add(s1);
        add(tool(bar, "Button_rechtsGaussFilter", glyph("≈"),
                 "Gaussian filter (noise reduction, smoothing)"));
        // Smoothing 3–17 with step 2, so the arrows from 3 give 3, 5, … 17; typed values are not
        // limited to odd numbers.
        seiteBilder.kanteAnalyse = spin(bar, "Spin_KanteAnalyse2", 3, 17, 3, "Degree of Smoothing");
        seiteBilder.kanteAnalyse->setSingleStep(2);
        add(seiteBilder.kanteAnalyse);
        add(tool(bar, "Button_rechtsSchaerfen", glyph("◭"), "Sharpen image"));
        add(tool(bar, "Button_rechtsKontrastieren2F", glyph("◐"), "Full contrast"));
        add(tool(bar, "Button_rechtsKontrastieren", glyph("◑"), "Contrast image with settings"));
        // Contrast change −100 to 100 starting at 12; centre brightness −100 to 100 starting at
        // −1.
        seiteBilder.kontrast =
            spin(bar, "Spin_Kontrast2", -100, 100, 12, "Degree of contrast change");
        seiteBilder.kontrastHelligkeit =
            spin(bar, "Spin_KontrastHelligkeit2", -100, 100, -1, "Center of contrast (brightness)");
        add(seiteBilder.kontrast);
        add(seiteBilder.kontrastHelligkeit);
        add(tool(bar, "Button_rechtsWallisfilter", glyph("W"), "Wallis filter"));
        add(tool(bar, "Button_rechtsInvert", glyph("◧"), "Invert image"));
        auto* s2 = new QFrame(bar);
        s2->setFrameShape(QFrame::VLine);
        s2->setFixedSize(6, 22);
        add(s2);
        add(tool(bar, "Button_rechtsRechtsrotieren", glyph("↻"), "Rotate right (90 degrees)"));
        add(tool(bar, "Button_rechtsLinksrotieren", glyph("↺"), "Rotate left (90 degrees)"));
        add(tool(bar, "Button_rechts180rotieren", glyph("180", QColor(20, 40, 110), 9),
                 "Rotate 180 degrees"));
        add(tool(bar, "Button_rechtskippenhor", glyph("⇆"), "Flip horizontal"));
        add(tool(bar, "Button_rechtskippenvert", glyph("⇅"), "Flip vertical"));
    }
    // The form's event filter also receives the tool bar's events.
    bar->installEventFilter(this);
    v->addWidget(bar);

    // Name label, view and info bar: the side's pane.
    auto& pane = links ? links_ : rechts_;
    // This creates the side's pane and replaces any earlier one held by that member. Its name
    // label, view and info bar are then stacked with the view taking the stretch.
    pane = std::make_unique<BrivelBildPane>(links, panel, this);
    v->addWidget(pane->name);
    v->addWidget(pane->view, 1);
    v->addWidget(pane->info);

    // The pane also keeps a pointer to its own tool bar.
    pane->leiste = bar;
    return panel;
}

QWidget* TBrivelBasis_Form::buildMitte() {
    // The middle strip between the two views has a fixed 40 px width; its 22 px top margin puts
    // the controls below the tool bars' height.
    seiteBilder.mitte = named(new QWidget, "Panel_ViewMitte");
    seiteBilder.mitte->setFixedWidth(40);
    auto* v = new QVBoxLayout(seiteBilder.mitte);
    v->setContentsMargins(1, 22, 1, 1);
    v->setSpacing(2);
    seiteBilder.gewichtLinks = spin(seiteBilder.mitte, "Spin_mitteMittelnLinksgewicht", 1, 100, 48,
                                    "Weight of left image");
    seiteBilder.gewichtRechts = spin(seiteBilder.mitte, "Spin_mitteMittelnRechtsgewicht", 1, 100,
                                     50, "Weight of right image");
    for (QSpinBox* s : {seiteBilder.gewichtLinks, seiteBilder.gewichtRechts}) {
        // Without arrows the two weight spinners fit the narrow strip. Weights run 1–100; the left
        // starts at 48, the right at 50.
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
        s->setAlignment(Qt::AlignCenter);
        v->addWidget(s);
    }
    struct B {
        const char* name;
        const char* glyph;
        const char* hint;
    };
    // Thirteen operations, each a name, a UTF-8 symbol and a tooltip; the strip shows them in this
    // order.
    const B buttons[] = {
        {"Button_mitteMitteln", "Ø", "weighted average"},
        {"Button_mitteMulti", "×", "multiply"},
        {"Button_mitteSubtrahieren", "−", "subtract"},
        {"Button_mitteAddieren", "+", "add"},
        {"Button_mitteLogischUnd", "∧", "bitwise AND"},
        {"Button_mitteLogischOr", "∨", "bitwise OR"},
        {"Button_mitteLogischXOr", "⊕", "bitwise XOR"},
        {"Button_mitteDimensionenanpassenRechts", "⇥", "right image to the left image's size"},
        {"Button_mitteDimensionenanpassenLinks", "⇤", "left image to the right image's size"},
        {"Button_mitteVerschieben", "✥",
         "Shifts the left image so that it is congruent with the right one"},
        {"Button_mitteVergroessern", "⤢",
         "Enlarges or shrinks left file so that it is congruent with right file"},
        {"Button_mitteVerschiebenTest", "✥?", "Tests whether the left image needs to be shifted"},
        {"Button_mitteVergroessernTest", "⤢?",
         "Tests whether the left image needs to be enlarged/shrinked"},
    };
    int i = 0;
    for (const B& b : buttons) {
        auto* t = tool(seiteBilder.mitte, b.name,
                       glyph(QString::fromUtf8(b.glyph), QColor(20, 40, 110), 13), b.hint);
        t->setAutoRaise(false);
        // Fixed 36×28 size with auto-raise off gives equal framed buttons, centred in the 40 px
        // strip.
        t->setFixedSize(36, 28);
        v->addWidget(t, 0, Qt::AlignHCenter);
        // An 8 px gap after indices 3, 6 and 8 splits the list into four groups. Arithmetic (0–3)
        // is followed by bitwise (4–6), then size matching (7–8), then alignment and tests (9–12).
        if (i == 3 || i == 6 || i == 8) v->addSpacing(8);
        ++i;
    }
    v->addStretch(1);
    // The form's event filter also receives the strip's events.
    seiteBilder.mitte->installEventFilter(this);
    return seiteBilder.mitte;
}

QWidget* TBrivelBasis_Form::buildBildSeite() {
    auto* page = named(new QWidget, "Tab_Images");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    seiteBilder.panel = named(new QWidget(page), "Panel_Views");
    auto* h = new QHBoxLayout(seiteBilder.panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // The views splitter holds two widgets: the left view, and the middle strip together with the
    // right view.
    seiteBilder.splitter =
        named(new QSplitter(Qt::Horizontal, seiteBilder.panel), "Splitter_ViewsHost");
    seiteBilder.splitter->setChildrenCollapsible(false);
    seiteBilder.splitter->setHandleWidth(4);
    // The left view is built first, then the middle strip, then the right view; links_ and rechts_
    // are set during these calls.
    seiteBilder.splitter->addWidget(buildViewPanel(true));
    auto* rest = new QWidget(seiteBilder.splitter);
    rest->setObjectName("Panel_ViewMitteRechts");
    auto* rh = new QHBoxLayout(rest);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(0);
    rh->addWidget(buildMitte());
    // The right view takes the stretch beside the fixed-width middle strip.
    rh->addWidget(buildViewPanel(false), 1);
    seiteBilder.splitter->addWidget(rest);
    // With two widgets, handle 1 is the only handle, between the left view and the middle strip.
    seiteBilder.splitter->handle(1)->setObjectName("Splitter_Views");
    seiteBilder.splitter->handle(1)->setStyleSheet("background:#000080;");
    h->addWidget(seiteBilder.splitter);
    v->addWidget(seiteBilder.panel);
    return page;
}

QWidget* TBrivelBasis_Form::buildCommanderSeite() {
    auto* page = named(new QWidget, "Tab_Commander");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The commander status label gets the same light blue ground that buildObenLeiste gives the
    // main status label.
    seiteCommander.info = named(new KurzLabel(page), "Label_Commanderinfo");
    {
        QFont f("Tahoma");
        f.setPixelSize(13);
        seiteCommander.info->setFont(f);
        seiteCommander.info->setMinimumHeight(22);
        seiteCommander.info->setAutoFillBackground(true);
        QPalette p = seiteCommander.info->palette();
        p.setColor(QPalette::Window, QColor(234, 235, 255));
        seiteCommander.info->setPalette(p);
    }
    v->addWidget(seiteCommander.info);
    auto* h = new QHBoxLayout;
    h->setSpacing(0);
    v->addLayout(h, 1);

    seiteCommander.links = named(new QWidget(page), "Panel_CommanderLinks");
    // The fixed 201 px width is read back below to size the scroll area.
    seiteCommander.links->setFixedWidth(201);
    auto* cl = new QVBoxLayout(seiteCommander.links);
    cl->setContentsMargins(4, 4, 4, 4);
    cl->setSpacing(3);
    auto* bh = new QHBoxLayout;
    bh->setSpacing(1);
    auto* st = style();
    // Five tool buttons in one row, followed by a stretch so they stay packed at the left.
    bh->addWidget(
        tool(seiteCommander.links, "Button_CheckAllCommands", glyph("✓"), "Debug command lines"));
    bh->addWidget(tool(seiteCommander.links, "Button_ProcessAllCommands",
                       glyph("▶", QColor(0, 120, 0)), "Process command lines"));
    bh->addWidget(tool(seiteCommander.links, "Button_LoadCommand",
                       st->standardIcon(QStyle::SP_DialogOpenButton), "Load command file"));
    bh->addWidget(tool(seiteCommander.links, "Button_LoadCommandplus", glyph("+"),
                       "Append command file to existing comand lines"));
    bh->addWidget(tool(seiteCommander.links, "Button_SaveCommand",
                       st->standardIcon(QStyle::SP_DialogSaveButton), "Save command file"));
    bh->addStretch(1);
    cl->addLayout(bh);
    auto* memo1 = label(seiteCommander.links, "Memo1", "Available commands:");
    {
        QFont f("Tahoma");
        f.setPixelSize(15);
        f.setBold(true);
        memo1->setFont(f);
    }
    cl->addWidget(memo1);
    // Thirteen command labels, each an object name with the command text it shows.
    const std::pair<const char*, const char*> labels[] = {
        {"CLabel_flipH", "flipH"},
        {"CLabel_flipV", "flipV"},
        {"CLabel_rotateL", "rotateL"},
        {"CLabel_rotateR", "rotateR"},
        {"CLabel_scaleSE", "scaleSE"},
        {"CLabel_scaleSI", "scaleSI"},
        {"CLabel_shift", "shift"},
        {"CLabel_average", "average"},
        {"CLabel_S1", "S1"},
        {"CLabel_S2", "S2"},
        {"CLabel_P1", "P1"},
        {"CLabel_substack", "Make substacks"},
        {"CLabel_createprojectfolder", "create_project_subfolder"},
    };
    // Each command label is bold, 12 px, centred and framed, and at least 20 px high.
    for (auto [name, cap] : labels) {
        QLabel* l = label(seiteCommander.links, name, cap);
        QFont f("Tahoma");
        f.setPixelSize(12);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(20);
        l->setStyleSheet("QLabel{background:#fbfbfb;border:1px solid #d0d0d0;}");
        cl->addWidget(l);
    }
    // The help text's lines joined into paragraphs (the example keeps a line of its own), so
    // that they wrap evenly at the panel's width whatever the font.
    auto* memo2 = label(
        seiteCommander.links, "Memo2",
        "The folder name follows the command and must be enclosed in sharp brackets. For "
        "example, \n"
        "\"p1 <C:\\images>\" \n"
        "processes all JPG and TIF files of the folder using the algorithms of pyramid focus "
        "stacking method. \n\n"
        "You also can drag a folder to the command above and brivel writes the corresponding "
        "line into the commander.\n \n"
        "All commander actions will be documented in the log file.\n");
    {
        QFont f("Tahoma");
        f.setPixelSize(13);
        memo2->setFont(f);
        memo2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        memo2->setWordWrap(true);
    }
    // The help text wraps at the panel's width and sits top-left.
    cl->addWidget(memo2);
    cl->addStretch(1);
    // On a low screen the list of commands scrolls.
    auto* cscroll = named(new QScrollArea(page), "ScrollBox_CommanderLinks");
    cscroll->setFrameShape(QFrame::NoFrame);
    cscroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cscroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cscroll->setWidget(seiteCommander.links);
    cscroll->setWidgetResizable(true);
    radNurMitFokus(cscroll);
    // The area is the panel's fixed 201 px plus one scroll bar's width (e.g. 201 + 16 = 217), so a
    // vertical bar appears without covering the content.
    cscroll->setFixedWidth(seiteCommander.links->width() +
                           cscroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    h->addWidget(cscroll);

    // The command editor is named "Commander". Rich text is accepted; lines never wrap, so each
    // command line stays on one visual line. The monospace hint picks a fixed-width font when
    // Consolas is missing.
    seiteCommander.editor = named(new QTextEdit(page), "Commander");
    {
        QFont f("Consolas");
        f.setStyleHint(QFont::Monospace);
        f.setPixelSize(13);
        seiteCommander.editor->setFont(f);
        seiteCommander.editor->setAcceptRichText(true);
        seiteCommander.editor->setLineWrapMode(QTextEdit::NoWrap);
    }
    // The editor takes all width left beside the fixed command column.
    h->addWidget(seiteCommander.editor, 1);
    return page;
}
