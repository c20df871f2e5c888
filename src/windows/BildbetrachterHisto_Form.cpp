#include "windows/BildbetrachterHisto_Form.h"

TBildbetrachterHisto_Form* BildbetrachterHisto_Form = nullptr;

TBildbetrachterHisto_Form::TBildbetrachterHisto_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("BildbetrachterHisto_Form");
}
