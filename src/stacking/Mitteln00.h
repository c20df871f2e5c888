#pragma once
// Shift and Average: one averaged image of a series.
#include <string>
#include <vector>

// The first file is the reference and first preview only; files 2..n are (with
// gflag_StackShiftSI) shifted onto the running result and added into three float sums. The
// result is the normalised sum (brightest channel sum = 65535) written as folder/brivel/
// "average24.tif" (24 bit, ZIP) and "average48.tif" (48 bit). Run log in
// folder/brivel/averageproject. Every image is taken to ie8g/ie24RGB by the format check and
// grey becomes ie24RGB, so 16-bit sources are averaged in 8 bits and grey series average.
//
// Skipped with a bold red line (result false): a file that fails to load (path +
// ": Loading error"), another size ("Image sizes differs"), another format ("Pixel format
// differs"). A failed shift search (images under 80 px) adds the image unshifted and logs
// " not shifted". Nothing added, a cancel (flagb_abbruch) or an unloadable first file: no
// result file is written (earlier ones are kept). The input files are never changed.
// flag is not read.
bool Mitteln00(const std::vector<std::string>& files, const std::string& folder, bool flag);
