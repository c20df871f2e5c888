#pragma once
// The options window.
#include <QDialog>

class TBrivelOptionen_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBrivelOptionen_Form(QWidget* parent = nullptr);
};

extern TBrivelOptionen_Form* BrivelOptionen_Form;
