#pragma once
// The options window. Its controls are the option store: the main window's settings load and
// save them, and the operations read them.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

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

    void Button_StandardwerteClick();
    void CheckBox_RechtsOrdnerbaumClick();
    void Edit_ExternalProgramDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormClose();
};

extern TBrivelOptionen_Form* BrivelOptionen_Form;
