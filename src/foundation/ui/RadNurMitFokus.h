#pragma once
// The mouse wheel over a scrolled panel of controls scrolls the panel.
class QScrollArea;

// Every slider, spin box and combo box inside the area's widget at the time of the call takes
// the wheel only while it has the keyboard focus (a click gives it); otherwise the wheel
// goes to the area, which scrolls. The wheel no longer gives such a control the focus
// (WheelFocus becomes StrongFocus).
void radNurMitFokus(QScrollArea* area);
