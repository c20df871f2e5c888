/*
 * Builds the program's windows through one template that stores each new window in its global
 * pointer and records it in a file-local list, then tears them down from that list. Creation order
 * decides which window is the main one (the first recorded) and also the deletion order, which
 * runs backwards. The global pointers are cleared only after every window is deleted, so until
 * then the list alone holds the windows.
 */
#include "app/ProgramWindows.h"

#include "foundation/ui/Protokoll_Form.h"
#include "stacking/ui/BrivelFinish_Form.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "windows/BildbetrachterS_Form.h"
#include "windows/Bildbetrachter_Form.h"
#include "windows/BrivelOptionen_Form.h"
#include "windows/Brivelinfo_Form.h"
#include "windows/MonoForm_Form.h"
#include "windows/VierBild_Form.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/MRename_Form.h"
#include "workbench/ui/MetaData_Form.h"

namespace {

// Holds every created window in creation order; empty before CreateProgramWindows and again after
// DestroyProgramWindows.
std::vector<QWidget*> g_windows;

template <class T>
void create(T*& global) {
    global = new T();
    QWidget* w = global;
    // The first window is the main window; closing it ends the message loop.
    if (!g_windows.empty()) w->setAttribute(Qt::WA_QuitOnClose, false);
    g_windows.push_back(w);
}

template <class T>
void clear(T*& global) {
    global = nullptr;
}

}  // namespace

std::vector<QWidget*> CreateProgramWindows() {
    create(BrivelBasis_Form);
    create(BrivelOptionen_Form);
    create(MRename_Form);
    create(Protokoll_Form);
    create(Bildbetrachter_Form);
    create(BildbetrachterS_Form);
    create(VierBild_Form);
    create(BildbetrachterHisto_Form);
    create(Brivelinfo_Form);
    create(BrivelFinish_Form);
    create(MetaData_Form);
    create(MonoForm_Form);
    return g_windows;
}

void DestroyProgramWindows() {
    while (!g_windows.empty()) {
        QWidget* w = g_windows.back();
        g_windows.pop_back();
        // The pointer leaves the list before its window is deleted, so the list never holds a
        // deleted window while a destructor runs.
        delete w;
    }
    clear(BrivelBasis_Form);
    clear(BrivelOptionen_Form);
    clear(MRename_Form);
    clear(Protokoll_Form);
    clear(Bildbetrachter_Form);
    clear(BildbetrachterS_Form);
    clear(VierBild_Form);
    clear(BildbetrachterHisto_Form);
    clear(Brivelinfo_Form);
    clear(BrivelFinish_Form);
    clear(MetaData_Form);
    clear(MonoForm_Form);
}
