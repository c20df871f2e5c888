#pragma once
// Copy of the main window's controls into the run parameters, and the ordered list of the
// selected files.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The control states the run parameters come from.
struct ParameterQuelle {
    bool expertSeite = true;       // the tool pages show "expert" (any page but the first)
    int trackStackSchaerfe = 50;   // expert sharpness
    int track0StackSchaerfe = 50;  // beginner sharpness
    int trackStackStruktur = 50;
    int trackStackDenoise = 0;
    bool check16BitRGB = false;
    bool checkAutomaticBackup = true;
    bool checkDateTimeFiles = true;
    bool checkInitialEinpassen = true;
    bool checkFocusScaleSE = false;
    bool checkFocusScaleSI = false;
    bool checkFocusShift = false;
    int spinFocusSubStackSize = 10;
    int spinFocusSubStackOverlap = 2;
    std::string editAutor;
    std::string editCopyright;
};

// Copies the sources into the run parameter globals, unchanged. gflag_StackShiftSE is not
// touched.
void uebernehmeParameter(const ParameterQuelle& quelle);

// The processing list from the selected files in list order (top to bottom): unchanged when
// obenUnten ("Process from top to bottom" is down), else reversed.
std::vector<std::string> ordneDateiliste(const std::vector<std::string>& selektiertVonOben,
                                         bool obenUnten);

// The lowest grey level at which the running sum of the counts exceeds half the total;
// 0 for a histogram without counts.
int getGrayHistoMedian(const std::array<uint64_t, 256>& grau);

// Brush settings of the retouch, from the main window's controls.
extern int gb_Pinselradius;
extern int gb_Pinselkante;
extern int gb_Pinselhaerte;
extern int gb_Pinselopazitaet;
