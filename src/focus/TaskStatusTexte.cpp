/*
 * Turns a task status into the name and colour a status list shows. Each function is a switch over
 * the seven TTaskStatus values that returns straight from its case, so only a value outside the
 * enumeration reaches the code after the switch.
 */
#include "focus/TaskStatusTexte.h"

#include "foundation/Farben.h"

std::string getTaskStatusString(TTaskStatus status) {
    switch (status) {
        case TTaskStatus::Created:
            return "Created";
        case TTaskStatus::WaitingToRun:
            return "WaitingToRun";
        case TTaskStatus::Running:
            return "Running";
        case TTaskStatus::Completed:
            return "Completed";
        case TTaskStatus::WaitingForChildren:
            return "WaitingForChildren";
        case TTaskStatus::Canceled:
            return "Canceled";
        case TTaskStatus::Exception:
            return "Exception";
    }
    return "";
}

int getTaskStatusColor(TTaskStatus status) {
    switch (status) {
        case TTaskStatus::Created:
            return static_cast<int>(clNavy);
        case TTaskStatus::WaitingToRun:
            return static_cast<int>(clYellow);
        case TTaskStatus::Running:
            return static_cast<int>(clLime);
        case TTaskStatus::Completed:
            return static_cast<int>(clSilver);
        case TTaskStatus::WaitingForChildren:
            return static_cast<int>(clOlive);
        case TTaskStatus::Canceled:
            return static_cast<int>(clMaroon);
        case TTaskStatus::Exception:
            return static_cast<int>(clRed);
    }
    // An out-of-range status gets the same colour as Created, so a list cannot tell it apart from
    // a task that has not started.
    return static_cast<int>(clNavy);
}
