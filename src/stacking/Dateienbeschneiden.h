#pragma once
// Crops every file of a list in place to one rectangle.
#include <string>
#include <vector>

// Rectangle x1 (left column), y1 (top row), x2 (right column), y2 (bottom row), all edges
// inclusive. Per file: x2 and y2 are clamped to the image; negative x1 or y1 count as 0; an
// image whose width <= x1 or height <= y1 is left alone; a rectangle that is empty after the
// clamping keeps all pixels (the file is still written back). The file is written under its
// own name in the format its extension names (TIFF with ZIP), keeping its metadata, through
// an atomic save. With gflag_AutomaticBackup each file is first copied into folder/backup
// unless a backup of that name exists (an existing backup is never replaced). Run log in
// folder/brivel. Cancel (flagb_abbruch) is tested after each load and each crop.
//
// Returns false when the run log could not be created or any file was not cropped as asked:
// it could not be loaded (path + ": Loading error"), backed up or saved (bold red line, file
// unchanged). An empty list does nothing and returns true.
bool Dateienbeschneiden(const std::vector<std::string>& files, const std::string& folder, int x1,
                        int y1, int x2, int y2);
