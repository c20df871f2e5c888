/*
 * Copies the settings controls' values into the program's globals. Also holds small helpers for
 * the order of a file list and for the median of a gray histogram.
 */
#include "workbench/Parameter.h"

#include "foundation/BrivelGlobals.h"

int gb_Pinselradius = 0;
int gb_Pinselkante = 0;
int gb_Pinselhaerte = 0;
int gb_Pinselopazitaet = 0;

void uebernehmeParameter(const ParameterQuelle& q) {
    gb_StackStruktur = q.trackStackStruktur;
    gb_StackRauschRed = q.trackStackDenoise;
    gflag_16BitRGB = q.check16BitRGB;
    gflag_AutomaticBackup = q.checkAutomaticBackup;
    gflag_DateTimeFiles = q.checkDateTimeFiles;
    gflag_InitialEinpassen = q.checkInitialEinpassen;
    gflag_StackScaleSE = q.checkFocusScaleSE;
    gflag_StackScaleSI = q.checkFocusScaleSI;
    gflag_StackShiftSI = q.checkFocusShift;
    gb_FocusSubStackSize = q.spinFocusSubStackSize;
    gb_FocusSubStackOverlap = q.spinFocusSubStackOverlap;
    gb_Autor = q.editAutor;
    gb_Copyright = q.editCopyright;
    // The expert page decides which of the two sharpness sliders is used.
    gb_StackSchaerfe = q.expertSeite ? q.trackStackSchaerfe : q.track0StackSchaerfe;
}

std::vector<std::string> ordneDateiliste(const std::vector<std::string>& selektiertVonOben,
                                         bool obenUnten) {
    if (obenUnten) return selektiertVonOben;
    // Reversed through reverse iterators: {a,b,c} becomes {c,b,a}.
    return {selektiertVonOben.rbegin(), selektiertVonOben.rend()};
}

int getGrayHistoMedian(const std::array<uint64_t, 256>& grau) {
    double total = 0.0;
    for (uint64_t c : grau) total += static_cast<double>(c);
    double running = 0.0;
    for (int level = 0; level < 256; ++level) {
        running += static_cast<double>(grau[level]);
        // The count must be strictly more than half: counts 1 and 1 at levels 0 and 1 give 1, not
        // 0. An all-zero histogram returns 0.
        if (running > total * 0.5) return level;
    }
    return 0;
}
