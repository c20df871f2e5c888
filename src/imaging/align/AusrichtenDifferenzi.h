#pragma once
// Result of the shift and scale searches.
//
// Shift searches: (dx, dy) applied to the FIRST image with the shift operations (positive dx
// moves the content right, positive dy down) makes it match the second image.
// Scale searches: positive values mean that the first image's content, enlarged by (dx, dy)
// pixels with BitmapStretchContent, matches the second; negative values that the second's
// content, enlarged by (-dx, -dy), matches the first. Apply the pair unchanged to the first
// image with BitmapStretchContentS.
// Failure: dx and dy both hold the same negative error code (below -99999); the score is then
// not meaningful. A search with nothing to search returns {0.0, 0, 0}.

struct TDifferenzi {
    double score = 0.0;  // difference at the chosen candidate; lower is better
    int dx = 0;
    int dy = 0;
};

// True when the record carries an error code.
inline bool IstFehler(const TDifferenzi& d) { return d.dx < -99999 || d.dy < -99999; }
