#pragma once
// Runs one of the eight stacks by its name over files in folder, with the settings the
// memory tests and benchmarks use: "S1", "S2", "P1", "HDR", "average", "substack", "collage",
// "crop". False for an unknown name, else the stack's result.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "stacking/Collage00.h"
#include "stacking/Dateienbeschneiden.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "stacking/FocusSubStack.h"
#include "stacking/HDR00.h"
#include "stacking/Mitteln00.h"

namespace brivel_test {

// The series in ordner: its .jpg files (and .tif with mitTif), sorted by path.
inline std::vector<std::string> SerienDateien(const std::filesystem::path& ordner,
                                              bool mitTif = false) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(ordner))
        if (e.path().extension() == ".jpg" || (mitTif && e.path().extension() == ".tif"))
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

inline bool StackNachNameLaufen(const std::string& name, const std::vector<std::string>& files,
                                const std::string& ordner) {
    if (name == "S1") return FocusSimple1(files, ordner, "S1-S55a");
    if (name == "S2") return FocusSimple2(files, ordner, "S2-S55a");
    if (name == "P1") return FocusP148(files, ordner, false);
    if (name == "HDR") return HDR00(files, ordner, 49, 100, 1.0f, false);
    if (name == "average") return Mitteln00(files, ordner, false);
    if (name == "substack") return FocusSubStack(files, ordner);
    if (name == "collage") return Collage00(files, ordner, false);
    if (name == "crop") return Dateienbeschneiden(files, ordner, 100, 100, 1800, 1300);
    return false;
}

}  // namespace brivel_test
