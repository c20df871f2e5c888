#pragma once
// Regional shift analysis: tells a plain shift between two images of the same size from a
// magnification by measuring the shift of ten regions (edge tiles, edge strips, centre, whole)
// with the grey pyramid shift search. GUI thread only (the searches process messages).
#include "imaging/align/AusrichtenDifferenzi.h"
#include "imaging/bitmap/TIEBitmap.h"

struct TShiftWErgebnis {
    bool failed = true;  // true until the input checks pass
    int code = 0;        // 0 or the error code
    TDifferenzi centre, whole;
    TDifferenzi leftTile;
    int leftTileEst = 0;
    TDifferenzi rightTile;
    int rightTileEst = 0;
    TDifferenzi topTile;
    int topTileEst = 0;
    TDifferenzi bottomTile;
    int bottomTileEst = 0;
    TDifferenzi leftStrip;
    int leftStripEst = 0;
    TDifferenzi rightStrip;
    int rightStripEst = 0;
    TDifferenzi topStrip;
    int topStripEst = 0;
    TDifferenzi bottomStrip;
    int bottomStripEst = 0;
    int scaleDx = 0, scaleDy = 0;  // scale test and its height equivalent
    int tileWidth = 0, tileHeight = 0;
    int stripWidth = 180, stripHeight = 180;
    float ratioTileX = 0, ratioTileY = 0, ratioStripX = 0, ratioStripY = 0;
    // Shift statistics over the regions that were measured.
    int meanDx = 0, meanDy = 0, medianDx = 0, medianDy = 0, modeDx = 0, modeDy = 0, modeCountDx = 0,
        modeCountDy = 0;
    // The same over the magnification lists X and Y.
    int magMeanX = 0, magMeanY = 0, magMedianX = 0, magMedianY = 0, magModeX = 0, magModeY = 0;
    int magModeCountX = 0, magModeCountY = 0;
    int shiftDx = 0, shiftDy = 0;    // shift estimate
    int magX = -9999, magY = -9999;  // edge-length corrections; -9999 when not computed
    int meanMagnitude = 0;
    double shiftConfidence = 0.0;  // 0..1
    double agreementV = 0.0;
    double magConfidence = 0.0;  // 0..1
    double zoomZ = 0.0;
};

// Errors: -200001 formats differ, -200002 sizes differ, -200000 a side under 120 pixels.
// Regions too small for the shift search (under 80 pixels) count as not measured and are
// left out of every statistic and score.
TShiftWErgebnis BitmapsGetShiftW(const TIEBitmap& a, const TIEBitmap& b, bool withMagnification);
TShiftWErgebnis BitmapsGetShiftW(const TIEBitmap& a, const TIEBitmap& b);
