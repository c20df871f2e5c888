#pragma once
// The run globals as a test starts them: what a fixture of a stack, a series operation or the
// main window calls first, so no test sees what another left behind.
#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"

namespace brivel_test {

// The values the program starts with: no alignment, no automatic backup, no dated files,
// 8-bit output, no initial fit; no cancel request, no long operation or Commander run in
// progress, Ctrl up; no log file name, and both log documents empty. Parameters a test
// depends on (sharpness, structure, ...) it sets itself.
inline void LaufzustandZuruecksetzen() {
    gflag_StackScaleSE = gflag_StackScaleSI = gflag_StackShiftSI = false;
    gflag_AutomaticBackup = gflag_DateTimeFiles = gflag_16BitRGB = false;
    gflag_InitialEinpassen = false;
    flagb_abbruch = false;
    gflag_aktion = false;
    flagb_commander = false;
    gb_ctrldown = false;
    gb_LogDateiNameRTF.clear();
    RichEd0Dokument().Clear();
    ProtokollRichEd().Clear();
}

}  // namespace brivel_test
