#pragma once
// The histogram viewer. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TBildbetrachterHisto_Form : public QWidget {
    Q_OBJECT
public:
    explicit TBildbetrachterHisto_Form(QWidget* parent = nullptr);
};

extern TBildbetrachterHisto_Form* BildbetrachterHisto_Form;
