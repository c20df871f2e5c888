#pragma once
// Running stacks of a file list: every file is read from disk and stacked into one image,
// without alignment. A plain per-pixel mean (BSMitteln00, BSMitteln30) or a mean weighted by
// the 3x3 sharpness of every pixel (BSGewichten00, weights of BFGewichte33to32f).
//
// The output takes the first file's size and pixel format and starts black; channel =
// trunc(channel sum / weight) for ie48RGB and ie24RGB stacks. The first file is read again in
// the loop and counts like every other. Files of other formats are not accumulated.
//
// Forms with views rewrite the output view after every file (Update, repaint through the host,
// messages processed); viewIn shows each file as read. The bitmap forms write once at the end
// and process messages after every file. GUI thread.
//
// Returns 0; a list of fewer than 2 files returns 0 at once and touches nothing. A file that
// cannot be read or whose size or pixel format differs from the first file's is skipped (not
// shown, not counted) and the result is then ERR_DIMENSIONENDIFFERENT; when the first file
// cannot be read nothing is touched and the result is the same.
#include <string>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

class BildAnsicht;

int BSMitteln00(const std::vector<std::string>& files, TIEBitmap& out);
int BSMitteln00(const std::vector<std::string>& files, BildAnsicht& view);
int BSMitteln00(const std::vector<std::string>& files, BildAnsicht& viewIn, BildAnsicht& viewOut);

int BSGewichten00(const std::vector<std::string>& files, TIEBitmap& out);
int BSGewichten00(const std::vector<std::string>& files, BildAnsicht& view);
// viewOut starts with the first image instead of black.
int BSGewichten00(const std::vector<std::string>& files, BildAnsicht& viewIn, BildAnsicht& viewOut);

// Mean whose divisor is the number of files accumulated so far.
int BSMitteln30(const std::vector<std::string>& files, BildAnsicht& view);
