#include "windows/BrivelOptionen_Form.h"

TBrivelOptionen_Form* BrivelOptionen_Form = nullptr;

TBrivelOptionen_Form::TBrivelOptionen_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("BrivelOptionen_Form");
}
