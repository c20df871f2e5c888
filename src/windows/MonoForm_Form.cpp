#include "windows/MonoForm_Form.h"

TMonoForm_Form* MonoForm_Form = nullptr;

TMonoForm_Form::TMonoForm_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("MonoForm_Form");
}
