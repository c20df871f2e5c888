#pragma once
// Keeping windows on the screen.
class QWidget;

// Brings the window's rectangle onto the available area of the screen it is on (or the primary
// screen): shrunk to fit, then moved inside. A stored rectangle from a larger or absent screen
// would otherwise open a window nobody can reach.
void aufBildschirm(QWidget* w);
