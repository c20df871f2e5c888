#pragma once
// Copies of a series' images in a subfolder, so that work on them leaves the sources alone.
#include <string>
#include <vector>

// Copies each file to folder/brivelproject/ under its own name, replacing a copy of an
// earlier run. Each copy is written to a temporary file that is then renamed over the
// target, so a failed copy leaves an earlier copy whole. A failed copy appends
// " !!!! Error. Copy failed" in red to its line and the others go on. The meter shows
// (100 x i) div n during the copies and 0 at the end. An empty list does nothing.
// Returns false when the folder could not be created or any copy failed.
bool CreateSubfolder(const std::vector<std::string>& files, const std::string& folder);
