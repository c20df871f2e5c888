#pragma once
// The rename window: the rule and its fields. Created hidden at start-up; lives for the whole
// run. Its fields are kept in the settings ("TALVO", "Ostrafeld", group "MRename"): read on
// every show, written on every close.
#include <QDialog>

#include "workbench/Umbenennen.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TMRename_Form : public QDialog {
    Q_OBJECT
public:
    explicit TMRename_Form(QWidget* parent = nullptr);

    // The rule as the fields give it.
    UmbenennenRegel Regel() const;

    QGroupBox* Aktionswahl;
    QButtonGroup* AktionswahlGruppe;
    QGroupBox* GroupBox0;
    QLineEdit* Edit_Alt;
    QLineEdit* Edit_Neu;
    QGroupBox* GroupBox1;
    QCheckBox* CheckBox_EinfuegenStelle;
    QSpinBox* SpinEd_EinfuegenStelle;
    QLineEdit* Edit_Einfuegen;
    QGroupBox* GroupBox2;
    QSpinBox* SpinEd_LoeschPos;
    QSpinBox* SpinEd_StellenZahl;
    QGroupBox* GroupBox3;
    QSpinBox* SpinEd_ZahlStellenAnfang;
    QCheckBox* CheckBox_Namekomplett;
    QLineEdit* Edit_AnfangErsetzen;
    QGroupBox* GroupBox4;
    QLineEdit* Edit_NummListenPrefix;
    QSpinBox* SpinEd_NummStellen;
    QSpinBox* SpinEd_NummStart;
    QSpinBox* SpinEd_NummSchrittweite;
    QCheckBox* CheckBox_Reverse;
    QLineEdit* Edit_NummListenSuffix;
    QLabel* Anzeige;
    QPushButton* SpeedButton_Ok;
    QPushButton* SpeedButton_Cancel;

    void FormShow();
    void FormCloseQuery();
    void AktionswahlClick();
    void CheckBox_EinfuegenStelleClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
};

extern TMRename_Form* MRename_Form;
