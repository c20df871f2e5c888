#pragma once
// Display text and colour of a task's status, for lists that poll running tasks.
#include <string>

#include "focus/TTask.h"

// The status's name ("Created", "WaitingToRun", "Running", "Completed", "WaitingForChildren",
// "Canceled", "Exception"); an empty text for any other value.
std::string getTaskStatusString(TTaskStatus status);

// Colour 0x00BBGGRR: Created navy, WaitingToRun yellow, Running lime, Completed silver,
// WaitingForChildren olive, Canceled maroon, Exception red; navy for any other value.
int getTaskStatusColor(TTaskStatus status);
