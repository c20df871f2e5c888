#pragma once
// The metadata window: the action, the field and the two texts. Created hidden at start-up;
// keeps its contents from one show to the next; nothing is stored.
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

class TMetaData_Form : public QDialog {
    Q_OBJECT
public:
    explicit TMetaData_Form(QWidget* parent = nullptr);

    QGroupBox* Radio_Action;
    QButtonGroup* Radio_ActionGruppe;
    QGroupBox* Radio_MetaData;
    QButtonGroup* Radio_MetaDataGruppe;
    QPlainTextEdit* Memo_MetaNeu;
    QPlainTextEdit* Memo_MetaAlt;
    QPushButton* Button_Do;
    QPushButton* Button_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TMetaData_Form* MetaData_Form;
