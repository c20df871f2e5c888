#pragma once
// The single-image window: a show mode (1) with the image size and a copy button, and a
// crop-selection mode (2) in which the user draws or adjusts a rectangle on the image of a
// file and accepts (result 1) or cancels (result 2). Created hidden at start-up.
#include <QDialog>

#include <string>

#include "imaging/view/BildAnsicht.h"

class ImageView;
class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

using MonAkt_t = int;

class TMonoForm_Form : public QDialog {
    Q_OBJECT
public:
    explicit TMonoForm_Form(QWidget* parent = nullptr);

    // The crop's steps before the modal show: the file to show and the selection mode.
    void AuswahlVorbereiten(const std::string& datei);

    void setAkt(MonAkt_t akt) { Akt = akt; }
    void setDateiName(const std::string& path) { DateiName = path; }
    int getSelOben() const { return SelOben; }
    int getSelLinks() const { return SelLinks; }
    int getSelUnten() const { return SelUnten; }
    int getSelRechts() const { return SelRechts; }
    int getSelBreite() const { return SelBreite; }
    int getSelHoehe() const { return SelHoehe; }
    void setSelOben(int v) { SelOben = v; }
    void setSelLinks(int v) { SelLinks = v; }
    void setSelBreite(int v) { SelBreite = v; }
    void setSelHoehe(int v) { SelHoehe = v; }
    void allePanelsAus();
    void IndicatorOn();
    void IndicatorOff();

    BildAnsicht& Ansicht() { return ansicht_; }
    ImageView* View;
    QWidget *Panel_Top, *Panel_BasisSelektion, *Panel_BasisShow;
    QToolButton *SpeedButton_uebernehmen, *SpeedButton_abbrechen;
    QLabel *Label_Breite, *Label_Hoehe, *Label_X, *Label_Y, *Label_Dateiname;
    QToolButton *Spin_SelBreiteDown, *Spin_SelBreiteUp, *Spin_SelHoeheDown, *Spin_SelHoeheUp;
    QToolButton *SpeedButton_Hoeheauf16_9, *SpeedButton_Breiteauf16_9, *SpeedButton_InZW;
    QProgressBar* ActivityIndicator1;

    void ViewSelectionChanging();
    void SpeedButton_uebernehmenClick();
    void SpeedButton_abbrechenClick() { done(2); }
    void Spin_SelBreiteDownClick();
    void Spin_SelBreiteUpClick();
    void Spin_SelHoeheDownClick();
    void Spin_SelHoeheUpClick();
    void SpeedButton_Hoeheauf16_9Click();
    void SpeedButton_Breiteauf16_9Click();
    void SpeedButton_InZWClick();

    // Closing in any other way than "accept" counts as cancel.
    void reject() override { done(2); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Select step with right and bottom exclusive, then the fields follow the view.
    void auswaehlen(int x1, int y1, int x2, int y2);

    BildAnsicht ansicht_;
    MonAkt_t Akt = 0;
    std::string DateiName;
    int SelLinks = 0, SelOben = 0, SelRechts = 0, SelUnten = 0, SelBreite = 0, SelHoehe = 0;
};

extern TMonoForm_Form* MonoForm_Form;
