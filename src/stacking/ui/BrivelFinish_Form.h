#pragma once
// The rework window. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TBrivelFinish_Form : public QWidget {
    Q_OBJECT
public:
    explicit TBrivelFinish_Form(QWidget* parent = nullptr);
};

extern TBrivelFinish_Form* BrivelFinish_Form;
