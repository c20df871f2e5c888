#pragma once
// The main window (the workbench).
#include <QMainWindow>

class TBrivelBasis_Form : public QMainWindow {
    Q_OBJECT
public:
    explicit TBrivelBasis_Form(QWidget* parent = nullptr);
};

extern TBrivelBasis_Form* BrivelBasis_Form;
