#pragma once
// The options window. Its controls hold the options; other windows read and set them as one
// struct of values and hear of the two changes that concern them through signals.
#include <QDialog>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The values the options window holds (named as its controls).
struct OptionenWerte {
    int OptionenDateilisteIcons = 1;     // -1: no entry selected
    int OptionenDateilisteDblClick = 2;  // -1: no entry selected
    bool CheckBox_linkseinpassen = false;
    int Spin_WallisKontrastZiel = 60;
    int Spin_WallisMittelwertZiel = 110;
    int Spin_WallisFilterkante = 6;
    int Spin_WallisGrenze = 31;
    int Spin_WallisMittelwertEinfluss = 5;
    int Spin_WallisVerstaerkung = 8;
    bool Check_16BitRGB = false;
    bool Check_AutomaticBackup = true;
    bool Check_DateTimeFiles = true;
    bool Check_InitialEinpassen = true;
    std::string ComboBox_DefaultCommand = "S2";  // empty: no entry selected
    std::string Edit_Autor;
    std::string Edit_Copyright;
    std::string Edit_ExternalProgram;
};

class TBrivelOptionen_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBrivelOptionen_Form(QWidget* parent = nullptr);

    QGroupBox* Radio_OptionenDateilisteIcons;
    QButtonGroup* Radio_OptionenDateilisteIconsGroup;
    QGroupBox* Radio_OptionenDateilisteDblClick;
    QButtonGroup* Radio_OptionenDateilisteDblClickGroup;
    QCheckBox* CheckBox_linkseinpassen;
    QSpinBox* Spin_WallisKontrastZiel;
    QSpinBox* Spin_WallisMittelwertZiel;
    QSpinBox* Spin_WallisFilterkante;
    QSpinBox* Spin_WallisGrenze;
    QSpinBox* Spin_WallisMittelwertEinfluss;
    QSpinBox* Spin_WallisVerstaerkung;
    QCheckBox* Check_16BitRGB;
    QCheckBox* Check_AutomaticBackup;
    QCheckBox* Check_DateTimeFiles;
    QCheckBox* Check_InitialEinpassen;
    QComboBox* ComboBox_DefaultCommand;
    QCheckBox* CheckBox_RechtsOrdnerbaum;
    QLineEdit* Edit_Autor;
    QLineEdit* Edit_Copyright;
    QLineEdit* Edit_ExternalProgram;
    QPushButton* Button_Standardwerte;

    // Selected item of a radio group (-1 when none) and its setter.
    int dateilisteIconsIndex() const;
    void setDateilisteIconsIndex(int index);
    int dateilisteDblClickIndex() const;
    void setDateilisteDblClickIndex(int index);

    OptionenWerte werte() const;
    // A default command not in the list leaves the selection as it is.
    void setWerte(const OptionenWerte& w);

    void Button_StandardwerteClick();
    void CheckBox_RechtsOrdnerbaumClick();
    void Edit_ExternalProgramDblClick();

Q_SIGNALS:
    // "Show second folder tree" was clicked.
    void zweiterOrdnerbaum(bool show);
    // The window opens (true) or closes (false): the file controls are locked meanwhile.
    void geoeffnet(bool open);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormClose();
};

extern TBrivelOptionen_Form* BrivelOptionen_Form;
