#pragma once
// Collage: the images of a series laid onto one canvas at the shifts that align them with
// the first image.
#include <string>
#include <vector>

// Pass 1 measures each later image's shift against the first (BitmapsGetShiftPyr, range
// 90); the canvas (a copy of the first image) is grown by the extreme shifts with grey
// (128, 128, 128) borders; pass 2 pastes each later image at (dx - minX, dy - minY), covering
// what lies under it. The canvas ends in the right view; no image file is written. Run log
// in folder/brivel/averageproject; folder/backup is created with gflag_AutomaticBackup.
// Images are compared after the format check (grey and colour differ) and pasted as
// ie24RGB.
//
// Skipped with a bold red line (result false): a file that fails to load (path +
// ": Loading error"), another size or format. A failed shift search counts as no shift
// (" not shifted"). An unloadable first file ends the run with a message and an empty
// canvas. Cancel (flagb_abbruch) in pass 1 still grows and shows the canvas; pass 2 then logs
// and loads its first image and stops. A folder that cannot be made refuses the run
// (LaufOrdner). flag is not read.
bool Collage00(const std::vector<std::string>& files, const std::string& folder, bool flag);
