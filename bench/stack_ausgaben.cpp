// Not a benchmark: writes every output of S1, S2 and P1 on the pcb series (with and without
// alignment) into the folder given as the first argument, for a byte comparison of two builds.
// The results carry the time of writing in their EXIF fields: run both builds under one fixed
// wall clock (a preload that fixes CLOCK_REALTIME) so that equal pixels give equal bytes.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "support/HeadlessHost.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const fs::path out = argv[1];
    fs::create_directories(out);
    HeadlessHost host;
    setBrivelHost(&host);
    for (bool align : {false, true}) {
        for (const char* stack : {"S1", "S2", "P1"}) {
            const std::string name = std::string(stack) + (align ? "_align" : "_plain");
            stackbench::Series s(name);
            gflag_StackScaleSE = align;
            gflag_StackScaleSI = false;
            gflag_StackShiftSI = align;
            gflag_AutomaticBackup = gflag_DateTimeFiles = gflag_16BitRGB = false;
            gb_StackSchaerfe = 50;
            gb_StackStruktur = 50;
            gb_StackRauschRed = 40;
            flagb_abbruch = false;
            flagb_commander = true;
            const std::string st = stack;
            if (st == "S1") FocusSimple1(s.files, s.dir.string(), "S1-S55a");
            if (st == "S2") FocusSimple2(s.files, s.dir.string(), "S2-S55a");
            if (st == "P1") FocusP148(s.files, s.dir.string(), false);
            fs::remove_all(out / name);
            fs::copy(s.dir, out / name, fs::copy_options::recursive);
            std::cout << name << " done\n";
        }
    }
    setBrivelHost(nullptr);
    return 0;
}
