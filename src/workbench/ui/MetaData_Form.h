#pragma once
// The metadata window. Created hidden at start-up; lives for the whole run.
#include <QWidget>

class TMetaData_Form : public QWidget {
    Q_OBJECT
public:
    explicit TMetaData_Form(QWidget* parent = nullptr);
};

extern TMetaData_Form* MetaData_Form;
