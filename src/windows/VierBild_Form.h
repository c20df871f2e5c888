#pragma once
// The four-image view: four image views in a two-by-two grid with a common zoom bar, a
// contrast button per view, a readout for the view under the mouse, and the zoom and scroll
// of one view given to the other three. Created hidden at start-up; nothing shows it.
#include <QDialog>

#include <array>
#include <string>

#include "imaging/view/BildAnsicht.h"

class ImageView;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;

class TVierBild_Form : public QDialog {
    Q_OBJECT
public:
    enum { ObenLinks, ObenRechts, UntenLinks, UntenRechts };

    explicit TVierBild_Form(QWidget* parent = nullptr);

    // Puts a copy of the image into view i (0 upper left, 1 upper right, 2 lower left, 3 lower
    // right) and names it.
    void BildSetzen(int i, const TIEBitmap& bild, const std::string& name = {});

    BildAnsicht& Ansicht(int i) { return ansicht_[i]; }
    ImageView *View_obenlinks, *View_obenrechts, *View_untenlinks, *View_untenrechts;
    std::array<ImageView*, 4> Views;
    std::array<QToolButton*, 4> Buttons_Kontrastieren;
    std::array<QLabel*, 4> Labels_Name, Labels_Pixf;
    QWidget *Panel_Topleiste, *Panel_oben, *Panel_unten;
    QSplitter *Splitter_Mitte, *Splitter_oben, *Splitter_unten;
    QPushButton *Button_Zoom100, *Button_Zoomfit;
    QLabel *Label_x, *Label_y, *Label_r, *Label_g, *Label_b, *Label_h;

    void RegLesen();
    void RegSchreiben();
    void Button_Zoom100Click();
    void Button_ZoomfitClick();
    // Gives the other three views the zoom and scroll position of view i.
    void Synchronisieren(int i);
    void KontrastierenClick(int i);
    void View_MouseMove(int i, int x, int y);
    // The grid halved: both rows and both columns equal.
    void RasterHalbieren();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::array<BildAnsicht, 4> ansicht_;
};

extern TVierBild_Form* VierBild_Form;
