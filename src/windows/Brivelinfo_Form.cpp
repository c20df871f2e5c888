#include "windows/Brivelinfo_Form.h"

TBrivelinfo_Form* Brivelinfo_Form = nullptr;

TBrivelinfo_Form::TBrivelinfo_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("Brivelinfo_Form");
}
