#pragma once
// Highlights of the pyramid stack P1 that are blown in every frame.
//
// The P1 results are built from a contrast-reduced mean and the preview at 0.81 of the
// mean, so a region blown in every frame ends below white, while detail at its edge lifts the
// rim back to white: a grey hole with a white rim. Decoded camera frames leave a blown area
// at 250 .. 255 of 255 and alignment resamples it, so the test is a band, not full scale.
//
// The map (ie16g) holds per pixel M, the lowest value of the darkest channel over the stacked
// frames. Its weight is 0 up to kBandAnfang, rises smoothly (3t^2 - 2t^3 of the position t in
// the band) and is 1 from kBandEnde on; as an integer W = round(weight * 65536). A result
// sample v is lifted toward the pixel's own level in the map, never toward full scale: with m
// the map value at the result's depth (M for 16 bits, M >> 8, its high byte, for 8 bits),
// v becomes v + floor((max(0, m - v) W + 32768) / 65536). So a sample never gets darker, nor
// brighter than max(v, m): m at weight 1, v itself at weight 0; the result is non-decreasing
// in v and in the map, and pixels whose map stays at or below kBandAnfang keep every bit.
#include <cstdint>
#include <memory>

#include "imaging/bitmap/TIEBitmap.h"

class BrivelHost;

class P1Lichter {
public:
    // The band, in 16-bit levels: 235 and 247 of 255 (92.2 % and 96.9 % of full scale).
    static constexpr uint16_t kBandAnfang = 235 * 257;
    static constexpr uint16_t kBandEnde = 247 * 257;
    // The map's project file in the working folder; written only when some pixel is in the band.
    static constexpr const char* kDatei = "Pyramid_LichterP1.tif";

    // The integer weight of a map value, 0 .. 65536.
    static uint32_t Gewicht(uint16_t minimum);

    // Starts a series of frames of w x h: every pixel at full scale until a frame says less.
    void Beginnen(int w, int h);
    // One stacked frame (ie48RGB, the map's size) lowers the map to its darkest channel.
    // Other formats or sizes leave no highlight.
    void Aufnehmen(const TIEBitmap& bild);
    // A saved map (ie16g) in place of the frames; other formats leave no highlight.
    void Uebernehmen(std::shared_ptr<TIEBitmap> karte);
    // True when some pixel is above kBandAnfang in every frame taken in.
    bool Vorhanden() const { return vorhanden_; }
    // The map (ie16g); null before Beginnen or Uebernehmen.
    std::shared_ptr<const TIEBitmap> Karte() const { return karte_; }
    // Lifts bild (ie48RGB or ie24RGB of the map's size) toward the map as above; other
    // formats and sizes stay unchanged.
    void Anwenden(TIEBitmap& bild) const;

private:
    std::shared_ptr<TIEBitmap> karte_;
    bool vorhanden_ = false;
};

// Shows a copy of bild in host's right view, lifted by lichter (null: as it is), and repaints
// the view: the running preview and the final view alike.
void GehobenZeigen(BrivelHost& host, const TIEBitmap& bild, const P1Lichter* lichter);
