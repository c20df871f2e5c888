#pragma once
// Task procedure of the HDR stack: the detail map of one image, computed on a worker.
#include "focus/TTask.h"
#include "imaging/bitmap/TIEBitmap.h"

class TTaskHDRUDiffMaske : public TTaskProc {
public:
    // Copies image; size is the blur size of the detail map.
    TTaskHDRUDiffMaske(const TIEBitmap* image, int size);
    // Takes the copy to ie24RGB and makes detail = BFgetUDiff48U(copy, 0.006, size): ie48RGB,
    // 0x7FFF plus the image's difference from its blur (8-bit units).
    void Invoke() override;

    int size;
    TIEBitmap image;
    int width = 0, height = 0;
    TIEBitmap detail;  // read after the task has completed
};
