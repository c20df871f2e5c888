#pragma once
// The image analyzer: one image with its histogram, metadata, size, pixel format, statistics
// and pixel readout; tools with undo, copy and paste, "Save as ...". Created hidden at
// start-up; lives for the whole run.
#include <QDialog>

#include <string>

#include "imaging/point/BildStatistik.h"
#include "imaging/view/BildAnsicht.h"

class HistogramBox;
class ImageView;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class StatistikGrid;
class WerkzeugPanel;

// The window's settings that the main settings keep.
struct HistoEinstellungen {
    int x = 0, y = 0, breite = 0, hoehe = 0;
    int darstellung = 2;  // item of RadioGroup_HistoDarstellung
    bool rot = true, gruen = true, blau = true, grau = false;
};

class TBildbetrachterHisto_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBildbetrachterHisto_Form(QWidget* parent = nullptr);

    // The caller's steps before the modal show, one call each: a file (loaded with its
    // metadata and named), or an image of another view with its IO parameters. Both discard
    // the undo steps of the previous image. A file that cannot be loaded gives false and the
    // message; the window then keeps what it showed.
    bool BildLaden(const std::string& datei, std::string& fehler);
    void BildSetzen(const TIEBitmap& bild, const BildAnsichtIOParams& io,
                    const std::string& name = {});

    // The settings of the main settings' rows for this window: its rectangle, display style
    // and channels.
    HistoEinstellungen Einstellungen() const;
    void SetEinstellungen(const HistoEinstellungen& e);

    BildAnsicht& Ansicht() { return ansicht_; }
    ImageView* View;
    QWidget* Panel_obenhisto;
    QGroupBox* RadioGroup_HistoDarstellung;
    QButtonGroup* RadioGroup_HistoDarstellungGroup;
    QCheckBox *Check_HistoRot, *Check_HistoGruen, *Check_HistoBlau, *Check_HistoGrau,
        *Check_Clipped;
    HistogramBox* HistogramBox1;
    QLabel *Label_HistoChannel, *Label_Histor, *Label_Histog, *Label_Histob, *Label_Histograu;
    QLabel *Label_Nachricht, *Label_BildName, *Label_BreiteHoehe, *Label_PixelFormat, *Label_Zoom;
    QLabel *Label_x, *Label_y, *Label_r, *Label_g, *Label_b, *Label_h, *Label_h1;
    QPushButton *Button_zu8g, *Button_zu24RGB;
    WerkzeugPanel* Werkzeuge;
    QToolButton *Button_RotKanal, *Button_GruenKanal, *Button_BlauKanal;
    QPushButton *Button_InZW, *Button_AusZW, *Button_SpeichernUnter1, *Button_Rueckgaengig;
    StatistikGrid* Statistik;
    QLabel* Label_datetime;
    QTreeWidget* MetaListView;
    QString SaveDialog_InitialDir;

    void SetHisto();
    void SetInfos();
    void ClearHistoinfo();
    void HistogramBox1SelectionChanged();
    void RadioGroup_HistoModusClick() { SetHisto(); }
    void ViewMouseMove(int x, int y);
    void Label_ZoomDblClick();
    void Button_InZWClick();
    void Button_AusZWClick();
    void Button_SpeichernUnter1Click();
    void Button_RueckgaengigClick();
    bool CheckUndoStatus();
    // The tools: 0..5 the shared panel, then 8b, 24b, red, green, blue channel.
    enum { Zu8g = 10, Zu24RGB, RotKanal, GruenKanal, BlauKanal };
    void WerkzeugClick(int werkzeug);

    bool HistoGueltig() const { return histoGueltig_; }
    // Number of histogram and statistics computations so far (for tests).
    int Berechnungen() const { return berechnungen_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's parts in the order they are built.
    QWidget* histogrammAufbauen();
    QWidget* infoAufbauen();
    QWidget* werkzeugeAufbauen(QWidget* split);
    void verbinden();
    // After a new image: fresh undo, label and save folder from name (when given), metadata,
    // view and, when visible, fit, histogram and infos.
    void bildUebernommen(const std::string& name);
    void FormClose();
    void metadatenAnzeigen();
    void metaGeaendert(QTreeWidgetItem* item, int column);
    // Histogram and statistics of the current image version.
    void berechnen();

    BildAnsicht ansicht_;
    bool histoGueltig_ = false;
    bool metaFuellen_ = false;
    bool fitBeimZeigen_ = false;
    uint64_t version_ = 0;
    TStat12 stat_{};
    int berechnungen_ = 0;
};

extern TBildbetrachterHisto_Form* BildbetrachterHisto_Form;
