#pragma once
// A camera-size P1 rework project for the benchmarks: a pcb frame as base and seven bands
// made from it, written as uncompressed TIFF into a temporary folder.
#include <unistd.h>
#include <filesystem>
#include <string>

#include "focus/Detailkarten.h"
#include "imaging/io/BildDatei.h"
#include "stacking/ReworkKern.h"

namespace reworkbench {

namespace fs = std::filesystem;

// The project, written once per program run.
struct Projekt {
    fs::path wf;
    bool ok = false;
    double bandMB = 0;
    Projekt() {
        wf = fs::temp_directory_path() / ("brivel_bench_rework_" + std::to_string(::getpid()));
        fs::create_directories(wf);
        TIEBitmap frame;
        std::string fehler;
        if (!LoadImageFile(fs::path(BRIVEL_DATA_DIR) / "pcb" / "pcb_004.jpg", frame, fehler))
            return;
        frame.SetPixelFormat(ie48RGB);
        SaveOptions roh;
        roh.tiffCompression = TiffCompression::None;
        ok = SaveImageFile(wf / "Pyramid_MapMittel148P1.tif", frame, fehler, roh);
        for (int i = 0; i < 7 && ok; ++i) {
            TIEBitmap band;
            BFgetLaplaceE(frame, band, i, 5);
            ok = SaveImageFile(wf / ("PyramidSUDiff" + std::to_string(i) + "P1.tif"), band, fehler,
                               roh);
        }
        bandMB = static_cast<double>(frame.ByteSize()) / (1024.0 * 1024.0);
    }
    ~Projekt() { fs::remove_all(wf); }
    void Einrichten(TReworkKern& k, bool p1) const {
        if (p1)
            k.VorbereitenP1();
        else
            k.VorbereitenS2(false);
        k.Projektordner = k.Arbeitsordner = wf.string() + "/";
        k.DateiBasis = (wf / "Pyramid_MapMittel148P1.tif").string();
        for (int i = 0; i < 7; ++i)
            k.DateiBand[i] = (wf / ("PyramidSUDiff" + std::to_string(i) + "P1.tif")).string();
    }
};

}  // namespace reworkbench
