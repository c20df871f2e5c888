#pragma once
// The about window. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TBrivelinfo_Form : public QWidget {
    Q_OBJECT
public:
    explicit TBrivelinfo_Form(QWidget* parent = nullptr);
};

extern TBrivelinfo_Form* Brivelinfo_Form;
