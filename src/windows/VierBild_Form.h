#pragma once
// The four-image view. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TVierBild_Form : public QWidget {
    Q_OBJECT
public:
    explicit TVierBild_Form(QWidget* parent = nullptr);
};

extern TVierBild_Form* VierBild_Form;
