#include "windows/VierBild_Form.h"

TVierBild_Form* VierBild_Form = nullptr;

TVierBild_Form::TVierBild_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("VierBild_Form");
}
