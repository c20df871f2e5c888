#include "workbench/ui/MRename_Form.h"

TMRename_Form* MRename_Form = nullptr;

TMRename_Form::TMRename_Form(QWidget* parent) : QWidget(parent) { setObjectName("MRename_Form"); }
