#pragma once
// The rework window ("Brivel Rework"): sliders that re-weight the detail bands of an S2 or P1
// result, the composed image in a view, tools and renderings on it, and its stored settings.
// Created hidden at start-up; lives for the whole run. Its state without widgets is the core's
// ReworkDaten; loads, compositions and renderings run as one background job at a time and
// their results reach the view on the GUI thread.
#include <QDialog>

#include <functional>
#include <string>
#include <thread>

#include "stacking/ReworkEinstellungen.h"
#include "stacking/ReworkRechnen.h"

class ImageView;
class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QImage;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QVBoxLayout;
class QToolButton;

class TBrivelFinish_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBrivelFinish_Form(QWidget* parent = nullptr);
    ~TBrivelFinish_Form() override;

    // --- Entries for the main window (its BrivelHost forwards to these) ---
    // Shows the controls of the mode: P1 all seven bands and contrast; S2 two bands and
    // Label_S2.
    void Vorbereiten(bool p1);
    // Shows the window modally (brought to the front); true when a composition of this showing
    // completed, so that ReworkDaten.View holds the image to hand back.
    bool Zeigen();

    // --- Handlers (named as the controls' events) ---
    void FormShow();
    void FormActivate();
    void FormClose();
    void Track_FinishreglerChange();
    void FinishMouseDown();
    void FinishMouseUp(QSlider* slider);
    void Timer_P1Timer();
    void Button_AllewenigerClick();
    void Button_AllemehrClick();
    void Button_AlleanAnfangClick();
    void Button_AlleanEndeClick();
    void Label_BrightnessDblClick();
    void Label_ContrastDblClick();
    void Label_ZoomDblClick();
    void ViewViewChange();
    void Button_InZWClick();
    void Button_ContrastClick();
    void Button_DenoiseClick();
    void Button_SpeichernUnterClick();
    void Button_SaveSettingsClick();
    void Button_LoadSettingsClick();
    void Button_ShowPainting1Click();
    // Shows the image in the histogram viewer (modal); a blank image is not shown.
    void PopupMenuView_AnalyzeClick();
    void deactivateSliders();
    void activateSliders();

    // Slider positions as one value, and setting them (the value labels follow).
    ReworkRegler Regler() const;
    void setRegler(const ReworkRegler& r);
    // The window's rectangle, drawing type, sliders and Gauss length as stored in the settings.
    ReworkFensterWerte fensterWerte() const;

    // Waits until the running job (and a composition it deferred) has ended.
    void warteAufJob();
    bool jobLaeuft() const { return job_.joinable(); }
    // Compositions started since the window was created (for tests and the log).
    int kompositionen() const { return kompositionen_; }
    // A composition of this showing completed.
    bool komponiert() const { return komponiert_; }

    // File dialogs: (kind, initial folder, proposed name) -> chosen path, "" for cancel. Tests
    // replace it; the default runs QFileDialog without its own overwrite question.
    enum class Dialog { BildSpeichern, EinstellungenSpeichern, EinstellungenLaden };
    static std::function<std::string(Dialog, const std::string&, const std::string&)> s_dialog;
    // Test hook: runs on the worker at the start of every job.
    static std::function<void()> s_jobBeginn;
    // Test hook: runs on the worker right before every composition.
    static std::function<void()> s_vorKomposition;

    // Controls (object names as the member names).
    QLabel* Label_Info = nullptr;
    QLabel* Label_Ordner = nullptr;
    QToolButton* Button_InZW = nullptr;
    QToolButton* Button_RechtsSpeichernUnter1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label_Zoom = nullptr;
    QSlider* Track_Finish[7] = {};
    QLabel* Label_Finish[7] = {};
    QSlider* Track_FinishBrightness = nullptr;
    QLabel* Label_Brightness = nullptr;
    QLabel* Label_FinishBrightness = nullptr;
    QSlider* Track_FinishKontrast = nullptr;
    QLabel* Label_Contrast = nullptr;
    QLabel* Label_FinishKontrast = nullptr;
    QToolButton* Button_Alleweniger = nullptr;
    QToolButton* Button_Allemehr = nullptr;
    QToolButton* Button_AlleanAnfang = nullptr;
    QToolButton* Button_AlleanEnde = nullptr;
    QToolButton* Button_SaveSettings = nullptr;
    QToolButton* Button_LoadSettings = nullptr;
    QLabel* Label_S2 = nullptr;
    QPushButton* Button_Contrast = nullptr;
    QPushButton* Button_Denoise = nullptr;
    QSpinBox* Spin_gausskante = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Button_ShowPainting1 = nullptr;
    QGroupBox* Radio_PaintType = nullptr;
    QButtonGroup* PaintTypeGruppe = nullptr;
    QGroupBox* Radio_Strichdichte = nullptr;
    QButtonGroup* StrichdichteGruppe = nullptr;
    ImageView* View = nullptr;
    QTimer* Timer_P1 = nullptr;

    bool flag_neuGezeigt = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Every way of closing goes through closeEvent (settings, the running job).
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The layout in named steps (BrivelFinish_Layout.cpp).
    void aufbauen();
    void kopfAufbauen(QVBoxLayout* haupt);
    QGridLayout* baenderAufbauen();
    QGridLayout* helligkeitKontrastAufbauen();
    QGridLayout* knoepfeAufbauen();
    QVBoxLayout* spielwieseAufbauen();
    void ansichtAufbauen(QVBoxLayout* haupt);
    void verbinden();
    void timerNeu(int ms);
    // P1: restarts Timer_P1 with this delay; S2: composes at once.
    void spaeterKomponieren(int msP1);
    // Applies an all-bands step to the slider positions, then composes as above.
    void alleBaender(const std::function<void(ReworkRegler&)>& schritt, int msP1);
    void komponierenAnfordern();
    // Runs arbeit on a worker thread, then danach on the GUI thread.
    void starteJob(std::function<void()> arbeit, std::function<void()> danach);
    void jobAbschliessen();
    void ansichtAktualisieren();
    // Opening: the base as loaded in the view, fitted, before the first composition.
    void BasisZeigen(TIEBitmap&& basis, const QImage& anzeige);
    void fehler(const std::string& text);
    bool frage(const std::string& text);
    bool p1() const;

    QGridLayout* baender_ = nullptr;
    QLabel* Label_Tief_ = nullptr;  // "low frequencies", beside the lowest band shown
    std::thread job_;
    std::function<void()> danach_;
    int oeffnungNr_ = 0;
    bool oeffnungLaeuft_ = false;
    bool basisGezeigt_ = false;
    std::string bildName_;  // the last name chosen in Save as, without its folder
    bool nachholen_ = false;
    int kompositionen_ = 0;
    bool komponiert_ = false;
};

extern TBrivelFinish_Form* BrivelFinish_Form;
