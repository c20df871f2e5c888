#pragma once
// Writes formatted runs as a rich-text (RTF) document that word processors open with fonts,
// colours, bold and line breaks intact.
#include <string>
#include <vector>

#include "foundation/LogRun.h"

std::string RunsToRtf(const std::vector<LogRun>& runs);

// RTF font size in half points for a run height (negative: pixels at 96 dpi; positive: points).
int RtfHalfPoints(int height);
