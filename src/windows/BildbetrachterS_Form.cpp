#include "windows/BildbetrachterS_Form.h"

TBildbetrachterS_Form* BildbetrachterS_Form = nullptr;

TBildbetrachterS_Form::TBildbetrachterS_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("BildbetrachterS_Form");
}
