#pragma once
// The pyramid focus stack P1: a sharpness-weighted mean of the series plus seven detail
// bands of decreasing scale from every image, turned into result variants, three final
// images and the project files of its rework.
#include <string>
#include <vector>

// Stacks files (full paths, processing order) of the series in folder. Results go to
// folder/brivel (PyramidEMA, EMB, EMC) and folder/brivel/workingfiles (the variants and the
// project files). Parameters come from the run globals (sharpness, structure, denoise, the
// alignment, backup, 16-bit and date options). The bool argument is not read. Returns false
// when the run log could not be created, an image had another size, a file could not be
// written or an exception ended the run.
bool FocusP148(const std::vector<std::string>& files, const std::string& folder, bool);
