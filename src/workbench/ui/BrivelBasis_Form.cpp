#include "workbench/ui/BrivelBasis_Form.h"

TBrivelBasis_Form* BrivelBasis_Form = nullptr;

TBrivelBasis_Form::TBrivelBasis_Form(QWidget* parent) : QMainWindow(parent) {
    setObjectName("BrivelBasis_Form");
}
