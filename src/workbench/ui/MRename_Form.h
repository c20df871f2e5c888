#pragma once
// The rename window. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TMRename_Form : public QWidget {
    Q_OBJECT
public:
    explicit TMRename_Form(QWidget* parent = nullptr);
};

extern TMRename_Form* MRename_Form;
