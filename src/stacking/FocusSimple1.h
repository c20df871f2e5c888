#pragma once
// The simple focus stack S1: every pixel of the result is the mean over the series, each image
// weighted per pixel by its local sharpness there.
#include <string>
#include <vector>

// Stacks files (full paths, processing order) of the series in folder into
// folder/brivel/Simple1[_date].TIF. method selects the weighting: "S1-S55a" (5x5), "S1-S33"
// (3x3), "S1-Q55" (5x5 squared); anything else the 3x3 weighting.
bool FocusSimple1(const std::vector<std::string>& files, const std::string& folder,
                  const std::string& method);
