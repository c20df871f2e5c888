#pragma once
// Two frames of the pcb sample series, loaded once per benchmark program.
#include <filesystem>
#include <string>

#include "imaging/io/BildDatei.h"

struct PcbPaar {
    TIEBitmap a, b;
    bool ok = false;
};

// The frames pcb_00<first>.jpg and pcb_00<second>.jpg; ok is false when they cannot be read.
inline PcbPaar LadePcbPaar(int first, int second) {
    PcbPaar q;
    const std::filesystem::path dir = std::filesystem::path(BRIVEL_DATA_DIR) / "pcb";
    std::string error;
    q.ok = LoadImageFile(dir / ("pcb_00" + std::to_string(first) + ".jpg"), q.a, error) &&
           LoadImageFile(dir / ("pcb_00" + std::to_string(second) + ".jpg"), q.b, error);
    return q;
}
