#pragma once
// Highlights of the pyramid stack P1 that are white in every frame.
//
// The P1 results are built from a contrast-reduced mean and the preview at 0.81 of the
// mean, so a region that is white (every channel at full scale) in every frame ends below
// white, while detail at its edge lifts the rim back to white: a grey hole with a white rim.
// The mask remembers the pixels that were white in every stacked frame; the results take
// full white there and stay unchanged everywhere else.
#include <cstdint>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

class P1Lichter {
public:
    // Starts a series of frames of w x h: every pixel counts as white until a frame says not.
    void Beginnen(int w, int h);
    // One stacked frame (ie48RGB, the mask's size): pixels not at 65535 in all three
    // channels leave the mask. Other formats or sizes clear the mask.
    void Aufnehmen(const TIEBitmap& bild);
    // True when some pixel was white in every frame taken in.
    bool Vorhanden() const { return vorhanden_; }
    // Sets the mask's pixels of bild (ie48RGB: 65535, ie24RGB: 255 in every channel); other
    // formats and sizes stay unchanged.
    void Anwenden(TIEBitmap& bild) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> weiss_;  // 1: white in every frame so far
    bool vorhanden_ = false;
};
