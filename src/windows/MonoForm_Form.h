#pragma once
// The single-image window. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TMonoForm_Form : public QWidget {
    Q_OBJECT
public:
    explicit TMonoForm_Form(QWidget* parent = nullptr);
};

extern TMonoForm_Form* MonoForm_Form;
