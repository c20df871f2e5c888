/*
 * Builds each pyramid level on demand. Stufe locks its level and returns the stored pointer if
 * there is one; otherwise it gets its source by recursing one level down and records the result in
 * fertig_.
 */
#include "focus/BandPyramide.h"

#include "focus/TparaBild.h"
#include "imaging/filter/FilterGauss.h"

void BandPyramide::Beginnen(const TIEBitmap& quelle, float breite) {
    quelle_ = &quelle;
    breite_ = breite;
    // Clearing the pointers is what forgets old levels; the bitmaps themselves stay allocated and
    // are overwritten by the next build.
    fertig_.fill(nullptr);
}

const TIEBitmap& BandPyramide::Stufe(int i, TparaBild& p) {
    // Locks are taken from the higher level down: no two requests wait for each other.
    const std::lock_guard<std::mutex> sperre(sperre_[static_cast<size_t>(i)]);
    const TIEBitmap*& fertig = fertig_[static_cast<size_t>(i)];
    if (fertig) return *fertig;
    const TIEBitmap& quelle = i == 0 ? *quelle_ : Stufe(i - 1, p);
    TIEBitmap& ziel = stufe_[static_cast<size_t>(i)];
    // An empty lower level is passed up by pointer, so every higher level of an empty source
    // resolves to that same empty bitmap.
    if (i > 0 && quelle.IsEmpty()) {
        fertig = &quelle;
    } else {
        if (i == 0 && breite_ > 0.0f)
            p.BitmapParFilterGaussFloEin04tel(quelle, ziel, 5, breite_);
        else if (i == 0)
            p.BitmapParEin04tel(quelle, ziel);
        else if (i == 1)
            p.BitmapParFilterGaussFloEin04tel(quelle, ziel, 5, 1.0f);
        else {
            TIEBitmap& glatt = glatt_[static_cast<size_t>(i)];
            BitmapFilterGaussFlo(quelle, glatt, 5, 1.0f);
            p.BitmapParEin04tel(glatt, ziel);
        }
        fertig = &ziel;
    }
    return *fertig;
}
