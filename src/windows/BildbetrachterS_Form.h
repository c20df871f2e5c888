#pragma once
// The small image viewer. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TBildbetrachterS_Form : public QWidget {
    Q_OBJECT
public:
    explicit TBildbetrachterS_Form(QWidget* parent = nullptr);
};

extern TBildbetrachterS_Form* BildbetrachterS_Form;
