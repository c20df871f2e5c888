#pragma once
// A whole S2 focus stack of one file list as one task, so that several stacks can run at
// once. A plain worker: no alignment, no backup, no files written, no log, no preview, no
// cancel test, no window.
//
// Invoke over the list (n files):
//  - the results and `stacked` are cleared first; with n < 2, or when the first file cannot be
//    read, they stay empty and stacked 0;
//  - the first file fixes the working depth (SetPixelFormat_24_48: ie48RGB for 16-bit sources,
//    else ie24RGB) and the size W x H; every file, the first included, is then stacked in list
//    order with the next one read ahead. An unreadable file is skipped silently; another
//    format is converted to the working depth; another size is cut or extended at the right
//    and bottom (extension zero);
//  - per image two band tasks (levels 0 and 1, weight 0.5, thresholds 0.009 and 0.002) run on
//    the default pool while the 5x5 sharpness weights (slope 1.0) are added on this thread;
//  - base = the weighted mean, weightPlane = the weight sums, band0 / band1 = the level sums,
//    detailSum = band0 + band1, result = base with band 1, then band 0 added with
//    w = sharpness x factor + 0.0001 (S2Komposition.h), in the working depth;
//  - when no image was stacked the results stay empty and stacked 0;
//  - ausfaelle lists, in list order, every file that was not stacked as read: unreadable
//    (skipped; the first file too) or of another size (cut or extended), for the caller to
//    report.
// The caller reads the members after the task has completed; the object may then be given new
// parameters and started again.
#include <string>
#include <vector>

#include "focus/TTask.h"
#include "imaging/bitmap/TIEBitmap.h"

class TTaskStackS2 : public TTaskProc {
public:
    int sharpness = 0;
    std::vector<std::string> files;
    TIEBitmap base;
    TIEBitmap result;
    TIEBitmap weightPlane;
    TIEBitmap detailSum;
    TIEBitmap band0;
    TIEBitmap band1;
    int stacked = 0;  // images stacked by the last run
    struct Ausfall {
        std::string datei;
        std::string grund;     // the loader's message of an unreadable file
        bool groesse = false;  // read, but of another size than the first file
    };
    std::vector<Ausfall> ausfaelle;  // of the last run

    void SetPars(const std::vector<std::string>& files, int sharpness);
    void Invoke() override;

private:
    void Leeren();
};
