#include "stacking/ui/BrivelFinish_Form.h"

TBrivelFinish_Form* BrivelFinish_Form = nullptr;

TBrivelFinish_Form::TBrivelFinish_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("BrivelFinish_Form");
}
