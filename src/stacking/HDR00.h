#pragma once
// HDR stack: five HDR images from an exposure series of one scene.
#include <array>
#include <string>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// The rising brightness pair of every pixel over images sorted from dark to bright (all
// ie24RGB of one size): lower index j of the last neighbour pair (j, j + 1) whose luminance
// (11 R + 59 G + 30 B) / 100 does not fall; where no pair rises, the previous pixel's pair
// in scan order (rows top to bottom, carried across row ends), and (0, 1) before the first
// rising pair. Returns one lower index per pixel, row by row. Fewer than two images (or more
// than 255): all 0. Rows are scanned in parallel; the result equals the serial scan.
std::vector<uint8_t> HDRPaare(const std::vector<const TIEBitmap*>& bilder);

// Merges the files (at most 11) into "HDR_A1_", "HDR_A2_", "HDR_A3_", "HDR_A0_" and
// "HDR_Line_" + date + ".TIF" (24 bit) in folder/brivel; run log in folder/brivel/HDRproject.
// fak / fakMax and structure act on HDR_A0_ only. Twelve or more files, or fewer than two
// usable images, give a message box and write nothing. A later file that fails to load
// (path + ": Loading error") or has another size (path + ": Image sizes differs") is
// skipped; an unloadable first file stops the run. Esc (flagb_abbruch) writes nothing. A
// failed write is a bold red "Error writing image " + name + " to disk"; the others go on.
// Returns false when nothing was written or anything was skipped or failed.
bool HDR00(const std::vector<std::string>& files, const std::string& folder, int fak, int fakMax,
           float structure, bool flag);
