#pragma once
// The program's twelve windows: created once, hidden, in a fixed order; each lives in its
// global pointer for the whole run.
#include <vector>

class QWidget;

// Creates the windows in this order and sets their global pointers: main window, options,
// rename, log, viewer, small viewer, four-image view, histogram viewer, about, rework,
// metadata, single-image window. Only the main window ends the program when it closes.
// Returns them in creation order.
std::vector<QWidget*> CreateProgramWindows();

// Deletes the windows in reverse order and clears their global pointers.
void DestroyProgramWindows();
