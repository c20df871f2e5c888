#pragma once
// The image viewer: steps through a list of image files (buttons, Left and Right keys), shows
// size, pixel format, statistics and a pixel readout, offers one-click tools with undo, copy
// and "Save as ...". Created hidden at start-up; lives for the whole run.
#include <QDialog>

#include <string>
#include <vector>

#include "imaging/point/BildStatistik.h"
#include "imaging/view/BildAnsicht.h"
#include "windows/BetrachterVorrat.h"

class ImageView;
class QLabel;
class QPushButton;
class QToolButton;
class StatistikGrid;
class WerkzeugPanel;

class TBildbetrachter_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBildbetrachter_Form(QWidget* parent = nullptr);
    ~TBildbetrachter_Form() override;

    // The caller's steps before the modal show: the list is filled with the files, the first
    // is loaded and fitted into the view and named. Show the window afterwards.
    void BilderOeffnen(const std::vector<std::string>& dateien);

    BildAnsicht& Ansicht() { return ansicht_; }
    ImageView* View;
    std::vector<std::string> BildListe;
    int BildIndex = 0;

    QToolButton* SpeedButton_PrevDatei;
    QToolButton* SpeedButton_NextDatei;
    QLabel* Label_Nachricht;
    QLabel* Label_BildName;
    QLabel* Label_BreiteHoehe;
    QLabel* Label_PixelFormat;
    QLabel *Label_x, *Label_y, *Label_r, *Label_g, *Label_b, *Label_h, *Label_h1;
    WerkzeugPanel* Werkzeuge;
    QPushButton* Button_Rueckgaengig;
    QPushButton* Button_RechtsInZW;
    QPushButton* Button_RechtsSpeichernUnter1;
    StatistikGrid* Statistik;
    QString SaveDialog_InitialDir;

    void SetInfos();
    void SpeedButton_PrevDateiClick();
    void SpeedButton_NextDateiClick();
    void Button_RueckgaengigClick();
    void Button_RechtsInZWClick();
    void Button_RechtsSpeichernUnter1Click();
    void WerkzeugClick(int werkzeug);
    bool CheckUndoStatus();
    // Readout for the view's screen position (x, y).
    void ViewMouseMove(int x, int y);

    // For tests and the benchmark.
    const BetrachterVorrat& Vorrat() const { return vorrat_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One step by button or key: undo discarded, the file shown, infos refreshed.
    void schritt(int richtung);
    // Shows the file at BildIndex (from the read-ahead when it has it).
    void zeigeDatei();
    void FormClose();

    BildAnsicht ansicht_;
    BetrachterVorrat vorrat_;
    TStat12 stat_{};
    uint64_t statVersion_ = 0;
    bool ladeFehler_ = false;
    bool fitBeimZeigen_ = false;
    // The shown file as it was read (for keeping the image after a step).
    uintmax_t dateiGroesse_ = 0;
    std::filesystem::file_time_type dateiZeit_{};
};

extern TBildbetrachter_Form* Bildbetrachter_Form;
