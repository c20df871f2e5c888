#pragma once
// The image viewer. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TBildbetrachter_Form : public QWidget {
    Q_OBJECT
public:
    explicit TBildbetrachter_Form(QWidget* parent = nullptr);
};

extern TBildbetrachter_Form* Bildbetrachter_Form;
