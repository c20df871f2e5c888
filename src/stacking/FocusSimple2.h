#pragma once
// The simple focus stack S2: the sharpness-weighted mean of S1 (5x5 weights, slope 1.0) with
// two detail bands of the series laid over it.
//
// Per image, two band tasks (level 0: weight 0.5, threshold 0.009; level 1: 0.5, 0.002) add
// the image's detail into two accumulators on the default task pool while the weights are
// added on the calling thread. The tasks read a copy of the image and its pre-blurs, made by
// the stack while the previous image's tasks run; they run on while the frame takes the next
// image, and are waited for before that image's tasks start and before the result. The
// preview (the weighted mean so far) is shown for list positions 0, 3, 6, ... At the end the
// mean is reduced in contrast (0.95, 0.03) and
//  - under the Commander the bands (band 1 first) are added with w = gb_StackSchaerfe x
//    freeMF / span0 / 20 + 0.0001 (S2Komposition.h; the numbers are logged on a "freeMF: "
//    line; a band sum without spread adds no detail, logged in red);
//  - from the workbench the reduced base (as ie48RGB) and both bands go to the host's Rework
//    hand-over, which leaves its result in the right view.
// Then five project files are written uncompressed into brivel/workingfiles, side by side and
// beside the result (under the Commander already beside the composition): Pyramid_MapMittel148S2
// (the unreduced mean, ie48RGB), PyramidSUDiffSS2 (band sum), Pyramid_nnXWS2 (weight sums,
// ie32f), PyramidSUDiff0S2 and PyramidSUDiff1S2 (the bands), and the right view is saved as
// "Simple2". Their lines follow in this order once all are written: a "Saved: " line per
// project file, or for one that cannot be written a bold red line (the result false), then
// the result's red line if it failed. Esc writes nothing.
#include <string>
#include <vector>

// method is not read.
bool FocusSimple2(const std::vector<std::string>& files, const std::string& folder,
                  const std::string& method);
