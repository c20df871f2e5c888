#pragma once
// Aligning every file of a series by scale or by shift, in place.
//
// SE methods measure the difference between the first and the last image once and give each
// file a share in proportion to its position; SI methods compare each image with its aligned
// predecessor. From 30 files on the SE methods run their per-file work as tasks in batches.
//
// Every method returns false for an empty list (nothing logged) and when a file could not be
// loaded, backed up, carried whole or saved, or an estimate failed; such files keep their
// content and the run goes on. A failed SE total changes no file. A file that fails to load
// is never a reference. Esc (flagb_abbruch) ends a run at its next check; the files written
// until then stay written.
#include <string>
#include <vector>

#include "foundation/BrivelHost.h"

// Share of the file at weight k (the position, or n - position when reversed):
// (roundf(fx * k), roundf(k * fy)), single precision, halves away from zero.
struct SerienAnteil {
    int dx = 0, dy = 0;
};
SerienAnteil SerienAnteilBerechnen(float fx, float fy, int k);

bool AlleScaleSE(const std::vector<std::string>& files, const std::string& folder);
bool AlleScaleSETask(const std::vector<std::string>& files, const std::string& folder);
bool AlleScaleSI(const std::vector<std::string>& files, const std::string& folder);
bool AlleShiftSE(const std::vector<std::string>& files, const std::string& folder);
bool AlleShiftSETask(const std::vector<std::string>& files, const std::string& folder);
bool AlleShiftSI(const std::vector<std::string>& files, const std::string& folder);

// Magnification correction from regional shifts against the aligned predecessor; a
// correction is applied when its confidence is above 0.4 and both sides were determined.
// The backup folder follows `folder` (the left file list's folder).
bool AlleVergroessern(const std::vector<std::string>& files, const std::string& folder);

// Files from this count on run as tasks.
constexpr int kSerieTaskAb = 30;
