/*
 * Steps through a list of image files, showing size, pixel format, statistics and a pixel readout,
 * and applies one-click tools with undo. BilderOeffnen fills BildListe and loads the first file,
 * and the caller then shows the window. From then on schritt, driven by the arrow buttons or by an
 * application-wide key filter, moves BildIndex and calls zeigeDatei. zeigeDatei takes the image
 * from vorrat_ when it holds it and hands the image it replaces back to vorrat_. Statistics are
 * kept with the view version they were computed for, so SetInfos recomputes them only after the
 * bitmap changed. Geometry is read on each program-initiated show and written when the dialog
 * ends.
 */
#include "windows/Bildbetrachter_Form.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/ui/UiConvert.h"
#include "imaging/bitmap/BildFehler.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/BildZwischenablage.h"
#include "imaging/ui/ImageView.h"
#include "imaging/ui/SpeichernUnter.h"
#include "windows/BetrachterTeile.h"

TBildbetrachter_Form* Bildbetrachter_Form = nullptr;

namespace {

// Opens the settings store and enters the viewer's group for the object's lifetime, so each read
// or write block needs only a local instance.
struct SettingsGruppe {
    QSettings s{"TALVO", "Ostrafeld"};
    SettingsGruppe() { s.beginGroup("Bildbetrachter"); }
};

}  // namespace

TBildbetrachter_Form::TBildbetrachter_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("Bildbetrachter_Form");
    setWindowTitle("Viewer");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1045, 707);

    auto* main = new QVBoxLayout(this);
    // The window size is not tied to its contents, so geometry restored from the settings is kept
    // as stored.
    main->setSizeConstraint(QLayout::SetNoConstraint);  // the stored size wins over the contents
    main->setContentsMargins(4, 4, 4, 4);
    auto* oben = new QWidget(this);
    oben->setObjectName("Panel_oben");
    auto* obenLay = new QVBoxLayout(oben);
    obenLay->setContentsMargins(0, 0, 0, 0);
    auto* zeile1 = new QHBoxLayout;
    SpeedButton_PrevDatei = new QToolButton(oben);
    SpeedButton_PrevDatei->setObjectName("SpeedButton_PrevDatei");
    SpeedButton_PrevDatei->setArrowType(Qt::LeftArrow);
    SpeedButton_PrevDatei->setToolTip("Previous image");
    SpeedButton_NextDatei = new QToolButton(oben);
    SpeedButton_NextDatei->setObjectName("SpeedButton_NextDatei");
    SpeedButton_NextDatei->setArrowType(Qt::RightArrow);
    SpeedButton_NextDatei->setToolTip("Next image");
    zeile1->addWidget(SpeedButton_PrevDatei);
    zeile1->addWidget(SpeedButton_NextDatei);
    Label_BildName = new QLabel(oben);
    Label_BildName->setObjectName("Label_BildName");
    QFont bold = Label_BildName->font();
    bold.setBold(true);
    Label_BildName->setFont(bold);
    zeile1->addWidget(Label_BildName, 1);
    Label_Nachricht = new QLabel(oben);
    Label_Nachricht->setObjectName("Label_Nachricht");
    Label_Nachricht->setStyleSheet("color: #b00000");
    zeile1->addWidget(Label_Nachricht, 1);
    obenLay->addLayout(zeile1);
    auto* zeile2 = new QHBoxLayout;
    Label_BreiteHoehe = wertLabel(oben, zeile2, "Label_BreiteHoehe", "Width/Height: ");
    Label_PixelFormat = wertLabel(oben, zeile2, "Label_PixelFormat", "Pixel format: ");
    Label_x = wertLabel(oben, zeile2, "Label_x", "x:");
    Label_y = wertLabel(oben, zeile2, "Label_y", "y:");
    Label_r = wertLabel(oben, zeile2, "Label_r", "r:");
    Label_g = wertLabel(oben, zeile2, "Label_g", "g:");
    Label_b = wertLabel(oben, zeile2, "Label_b", "b:");
    Label_h = wertLabel(oben, zeile2, "Label_h", "h:");
    Label_h1 = wertLabel(oben, zeile2, "Label_h1", "h1:");
    zeile2->addStretch(1);
    obenLay->addLayout(zeile2);
    main->addWidget(oben);

    auto* mitte = new QHBoxLayout;
    auto* links = new QWidget(this);
    links->setObjectName("Panel_links");
    // The tool column keeps a constant width, so every horizontal resize goes to the view.
    links->setFixedWidth(215);
    auto* linksLay = new QVBoxLayout(links);
    linksLay->setContentsMargins(0, 0, 0, 0);
    WerkzeugTexte t;
    t.schaerfe = "Automatic Sharpness";
    t.brillianz = "Automatic brilliance";
    t.farbe = "Color auto";
    t.kontrast = "Contrast enhancement";
    t.vollerKontrast = "Maximum contrast";
    t.gauss = "Gauss Smoothing";
    t.hintGauss = "Degree of smoothing";
    t.hintKontrast = "Degree of contrast change";
    t.hintMitte = "Center of contrast (brightness)";
    Werkzeuge = new WerkzeugPanel(t, links);
    linksLay->addWidget(Werkzeuge);
    Button_Rueckgaengig = new QPushButton("Undo last operation", links);
    Button_Rueckgaengig->setObjectName("Button_Rueckgaengig");
    Button_RechtsInZW = new QPushButton("Copy to clipboard", links);
    Button_RechtsInZW->setObjectName("Button_RechtsInZW");
    Button_RechtsSpeichernUnter1 = new QPushButton("Save as ...", links);
    Button_RechtsSpeichernUnter1->setObjectName("Button_RechtsSpeichernUnter1");
    for (QPushButton* b : {Button_Rueckgaengig, Button_RechtsInZW, Button_RechtsSpeichernUnter1})
        linksLay->addWidget(b);
    Statistik = new StatistikGrid("statistics", " min           max            med", links);
    linksLay->addWidget(Statistik);
    linksLay->addStretch(1);
    mitte->addWidget(links);
    View = new ImageView(&ansicht_, this);
    View->setObjectName("View");
    mitte->addWidget(View, 1);
    main->addLayout(mitte, 1);

    connect(SpeedButton_PrevDatei, &QToolButton::clicked, this,
            &TBildbetrachter_Form::SpeedButton_PrevDateiClick);
    connect(SpeedButton_NextDatei, &QToolButton::clicked, this,
            &TBildbetrachter_Form::SpeedButton_NextDateiClick);
    connect(Button_Rueckgaengig, &QPushButton::clicked, this,
            &TBildbetrachter_Form::Button_RueckgaengigClick);
    connect(Button_RechtsInZW, &QPushButton::clicked, this,
            &TBildbetrachter_Form::Button_RechtsInZWClick);
    connect(Button_RechtsSpeichernUnter1, &QPushButton::clicked, this,
            &TBildbetrachter_Form::Button_RechtsSpeichernUnter1Click);
    connect(Werkzeuge, &WerkzeugPanel::werkzeug, this, &TBildbetrachter_Form::WerkzeugClick);
    connect(View, &ImageView::mouseMoved, this, &TBildbetrachter_Form::ViewMouseMove);
    // Entering the view refreshes the format label, which can differ from the shown image after a
    // step that did not call SetInfos.
    connect(View, &ImageView::mouseEntered, this, [this] {
        Label_PixelFormat->setText(ToQString(getPixelFormatString(ansicht_.IEBitmap())));
    });
    // The filter is installed on the application, so the Left and Right keys reach eventFilter
    // even when a child widget has the focus.
    qApp->installEventFilter(this);
}

TBildbetrachter_Form::~TBildbetrachter_Form() {
    // qApp can already be gone when the form is destroyed late in shutdown, so it is checked
    // first.
    if (qApp) qApp->removeEventFilter(this);
}

void TBildbetrachter_Form::BilderOeffnen(const std::vector<std::string>& dateien) {
    // Images kept for the previous list are dropped. An empty list returns before zeigeDatei, so
    // the previously shown image stays in the view.
    vorrat_.Verwerfen();
    BildListe = dateien;
    BildIndex = 0;
    if (BildListe.empty()) return;
    // View->fit() here runs before the window has its final size, so fitBeimZeigen_ makes
    // showEvent fit again after the layout is activated.
    zeigeDatei();
    View->fit();
    // Fitted again once the window has its size.
    fitBeimZeigen_ = true;
}

void TBildbetrachter_Form::zeigeDatei() {
    // BildIndex must lie in [0, BildListe.size()). schritt and BilderOeffnen check this before
    // they call.
    const std::string& datei = BildListe[BildIndex];
    Label_BildName->setText(ToQString(datei));
    std::optional<VorratBild> b = vorrat_.Nimm(datei);
    // Falls back to reading the file when vorrat_ has nothing for it. Either way b is filled, and
    // b->ok tells success.
    if (!b) b = VorratLaden(datei);
    // The image just left stays at hand for a step back, unless a tool changed it.
    if (!ladeFehler_ && ansicht_.HasImage() && !ansicht_.CanUndo() &&
        !ansicht_.IOParams().FileName.empty() && ansicht_.IOParams().FileName != datei) {
        VorratBild alt;
        alt.datei = ansicht_.IOParams().FileName;
        alt.ok = true;
        // The bitmap is moved out instead of copied, so the view holds a moved-from bitmap until
        // the assignment or the Clear below replaces it.
        alt.bild = std::move(ansicht_.IEBitmap());
        alt.stat = stat_;
        alt.anzeige = View->displayImage();
        alt.groesse = dateiGroesse_;
        alt.zeit = dateiZeit_;
        vorrat_.Behalten(std::move(alt));
    }
    ladeFehler_ = !b->ok;
    if (b->ok) {
        ansicht_.IEBitmap() = std::move(b->bild);
        ansicht_.IOParams().FileName = datei;
        dateiGroesse_ = b->groesse;
        dateiZeit_ = b->zeit;
        ansicht_.Update();
        View->setDisplayImage(b->anzeige);
        stat_ = b->stat;
        // The cached statistics count as current for this view version, so the following SetInfos
        // does not recompute them.
        statVersion_ = ansicht_.Version();
        Label_Nachricht->clear();
    } else {
        // The view is emptied and the message names the file and the reason.
        ansicht_.IEBitmap().Clear();
        ansicht_.IOParams().FileName.clear();
        ansicht_.Update();
        Label_Nachricht->setText(ToQString(b->fehler));
    }
    View->refresh();
}

void TBildbetrachter_Form::schritt(int richtung) {
    const int n = static_cast<int>(BildListe.size());
    const int ziel = BildIndex + richtung;
    // Example with 3 files: at index 2, a step of +1 gives target 3 and nothing happens. The undo
    // list is therefore only cleared when a step really takes place.
    if (BildIndex < 0 || ziel < 0 || ziel >= n) return;
    // The undo history belongs to the image being left, so it is cleared and the button state is
    // refreshed before the new file replaces the bitmap.
    ansicht_.ClearUndo();
    CheckUndoStatus();
    BildIndex = ziel;
    zeigeDatei();
    SetInfos();
    // The neighbour in the step's direction is read meanwhile.
    const int weiter = BildIndex + richtung;
    // The read-ahead follows the direction of travel. Stepping back from index 1 to 0 gives -1, so
    // nothing is read ahead.
    if (weiter >= 0 && weiter < n) vorrat_.Voraus(BildListe[weiter]);
}

void TBildbetrachter_Form::SpeedButton_PrevDateiClick() { schritt(-1); }
void TBildbetrachter_Form::SpeedButton_NextDateiClick() { schritt(+1); }

void TBildbetrachter_Form::SetInfos() {
    const TIEBitmap& b = ansicht_.IEBitmap();
    Label_PixelFormat->setText(ToQString(getPixelFormatString(b)));
    Label_BreiteHoehe->setText(QString("%1/%2").arg(b.Width()).arg(b.Height()));
    View->refresh();
    // raise() runs only while the window is visible, which keeps BilderOeffnen callers that have
    // not shown it yet from bringing it up.
    if (isVisible()) raise();
    // getStat12 runs only when the bitmap version moved on, for example after a tool, and not for
    // a freshly shown file whose cached statistics came with it.
    if (statVersion_ != ansicht_.Version()) {
        stat_ = getStat12(b);
        statVersion_ = ansicht_.Version();
    }
    Statistik->setzen(stat_);
}

bool TBildbetrachter_Form::CheckUndoStatus() {
    const bool can = ansicht_.CanUndo();
    Button_Rueckgaengig->setEnabled(can);
    return can;
}

void TBildbetrachter_Form::WerkzeugClick(int werkzeug) {
    // A failed load or a blank view leaves nothing to process. The same guard protects copy and
    // "Save as ...".
    if (ladeFehler_ || ansicht_.IsBlank()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The snapshot is taken before the tool runs, so Undo restores the image as it was before this
    // click.
    ansicht_.SaveUndo();
    Werkzeuge->anwenden(static_cast<WerkzeugPanel::Werkzeug>(werkzeug), ansicht_.IEBitmap());
    ansicht_.Update();
    View->refresh();
    CheckUndoStatus();
    QApplication::restoreOverrideCursor();
}

void TBildbetrachter_Form::Button_RueckgaengigClick() {
    ansicht_.Undo();
    View->refresh();
    CheckUndoStatus();
}

void TBildbetrachter_Form::Button_RechtsInZWClick() {
    if (ladeFehler_ || ansicht_.IsBlank()) return;
    BildInZwischenablage(ansicht_.IEBitmap());
}

void TBildbetrachter_Form::Button_RechtsSpeichernUnter1Click() {
    if (ladeFehler_ || ansicht_.IsBlank()) return;
    // The name bar supplies both the starting folder and the proposed file name. When it is empty,
    // the last folder used is kept.
    const QFileInfo fi(Label_BildName->text());
    if (!Label_BildName->text().isEmpty()) SaveDialog_InitialDir = fi.absolutePath();
    const QString name = SpeichernUnter(this, SaveDialog_InitialDir, fi.fileName(),
                                        bildSpeichern(ansicht_.IEBitmap()));
    // An empty name means the dialog was cancelled, and nothing changes.
    if (name.isEmpty()) return;
    // The kept images may show a file that was just replaced.
    vorrat_.Verwerfen();
    Label_BildName->setText(name);
    // The saved name becomes the shown file's name, so the next "Save as ..." starts there and a
    // later step can keep this image under its new name.
    ansicht_.IOParams().FileName = name.toStdString();
}

void TBildbetrachter_Form::ViewMouseMove(int x, int y) {
    // Screen coordinates are converted to bitmap coordinates through the view's zoom and scroll,
    // then read out in the viewer's style.
    const PixelAnzeige a = getPixelAnzeige(ansicht_.IEBitmap(), ansicht_.XScr2Bmp(x),
                                           ansicht_.YScr2Bmp(y), PixelAnzeigeArt::Betrachter);
    // The last slot is nullptr because this window has no label for it.
    zeigePixelAnzeige(a, {Label_x, Label_y, Label_r, Label_g, Label_b, Label_h, Label_h1, nullptr});
}

void TBildbetrachter_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, skip the setup, so geometry, fit
    // and undo reset happen only when the program shows the window.
    if (event->spontaneous()) return;
    {
        SettingsGruppe g;
        geometrieLesen(this, g.s, "BetrachterFormX", "BetrachterFormY", "BetrachterFormBreite",
                       "BetrachterFormHoehe");
    }
    if (fitBeimZeigen_) {
        // The layout is activated first so that the view has its final size when it fits the
        // image.
        layout()->activate();
        View->fit();
        fitBeimZeigen_ = false;
    }
    SetInfos();
    // Each program-initiated show starts with an empty undo list holding at most 20 steps.
    ansicht_.SetUndoLimit(20);
    ansicht_.ClearUndo();
    CheckUndoStatus();
    // The neighbour of the first image is read while the user looks at it.
    if (BildIndex + 1 < static_cast<int>(BildListe.size()) && BildIndex >= 0)
        vorrat_.Voraus(BildListe[BildIndex + 1]);
}

void TBildbetrachter_Form::FormClose() {
    SettingsGruppe g;
    geometrieSchreiben(this, g.s, "BetrachterFormX", "BetrachterFormY", "BetrachterFormBreite",
                       "BetrachterFormHoehe");
    Label_Nachricht->clear();
    vorrat_.Verwerfen();
}

void TBildbetrachter_Form::done(int result) {
    // Both accept and reject end here. The visibility check ensures geometry is written only from
    // a window that was actually on screen.
    if (isVisible()) FormClose();
    QDialog::done(result);
}

void TBildbetrachter_Form::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }

void TBildbetrachter_Form::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // When the window becomes active again, the undo button state is refreshed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) CheckUndoStatus();
}

bool TBildbetrachter_Form::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses while this dialog is the active window are handled, and not during
    // application shutdown. Everything else goes to the default handling.
    if (event->type() != QEvent::KeyPress || QApplication::activeWindow() != this ||
        QCoreApplication::closingDown())
        return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Up and Down are consumed, so they neither scroll nor move the focus.
            return true;
        case Qt::Key_Left:
            schritt(-1);
            return true;
        case Qt::Key_Right:
            schritt(+1);
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}
