#include "windows/Bildbetrachter_Form.h"

TBildbetrachter_Form* Bildbetrachter_Form = nullptr;

TBildbetrachter_Form::TBildbetrachter_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("Bildbetrachter_Form");
}
