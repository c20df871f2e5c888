#include "workbench/ui/MetaData_Form.h"

TMetaData_Form* MetaData_Form = nullptr;

TMetaData_Form::TMetaData_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("MetaData_Form");
}
