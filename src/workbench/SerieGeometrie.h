#pragma once
// Turning, flipping and scaling every file of a series in place.
//
// Codes of AlleGeometrie: 1 flip horizontal, 2 flip vertical, 3 rotate right (a quarter turn
// clockwise), 4 rotate left, 5 rotate 180. JPEG files (recognised by content) are changed
// without re-encoding (edge blocks that cannot be moved losslessly are trimmed, and the log
// names the new size); other files are decoded, turned exactly and rewritten with what their
// load read. After a turn or flip an EXIF orientation other than 1 becomes 1. The lossless
// transforms of up to six files are computed ahead at once on the workers; each file is still
// backed up and written at its turn.
//
// Both return false for an empty list (nothing logged) and when any file raised a red line:
// it could not be loaded, backed up, transformed, carried whole or saved. Esc (flagb_abbruch)
// ends the run after the current file; a non-JPEG file abandoned by Esc is not written.
#include <string>
#include <vector>

#include "imaging/bitmap/Vierteldrehung.h"

// Log text and turn of a geometry code (codes outside 1..4 count as 5).
std::string GeometrieText(int code);
TVierteldrehung GeometrieDrehung(int code);

bool AlleGeometrie(const std::vector<std::string>& files, const std::string& folder, int code);

// Resamples every file to the given width (height 0) or height (width 0), keeping the aspect
// ratio: the other side is round(side * size / original side), at least 1. False at once
// without a log line when both or neither size is positive.
bool AlleSkalieren(const std::vector<std::string>& files, const std::string& folder, int width,
                   int height);
