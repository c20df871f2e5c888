/*
 * Box mean filters of width n, built on integer correlation with n ones. The X and Y variants run
 * one pass. The combined filter runs X into a temporary, then Y into the destination. The S
 * variants filter in place. The overloads without a region pass 0, 0, 0, 0.
 */
#include "imaging/FilterBox.h"

#include <vector>

#include "imaging/FilterSeparabel.h"

// The box mean is the integer correlation with n ones: integer formats divide the 32-bit
// sum by n, ie32f divides the float sum (added in window order) by float(n).
void BitmapFilterMittelwertX(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                             int n) {
    // A negative n becomes an empty kernel.
    BitmapFilterXLinInt(source, destination, x0, y0, x1, y1, std::vector<int>(n > 0 ? n : 0, 1));
}

void BitmapFilterMittelwertX(const TIEBitmap& source, TIEBitmap& destination, int n) {
    BitmapFilterMittelwertX(source, destination, 0, 0, 0, 0, n);
}

void BitmapFilterMittelwertY(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                             int n) {
    BitmapFilterYLinInt(source, destination, x0, y0, x1, y1, std::vector<int>(n > 0 ? n : 0, 1));
}

void BitmapFilterMittelwertY(const TIEBitmap& source, TIEBitmap& destination, int n) {
    BitmapFilterMittelwertY(source, destination, 0, 0, 0, 0, n);
}

void BitmapFilterMittelwert(const TIEBitmap& source, TIEBitmap& destination, int x0, int y0, int x1, int y1,
                            int n) {
    // For n of 2 or less the source is copied unchanged, or nothing happens when source and
    // destination are one bitmap.
    if (n < 3) {
        if (&source != &destination) destination.Assign(source);
        return;
    }
    // The Y pass reads the X result from temp, so image-into-itself calls never read rows already
    // overwritten.
    TIEBitmap temp;
    BitmapFilterMittelwertX(source, temp, x0, y0, x1, y1, n);
    BitmapFilterMittelwertY(temp, destination, x0, y0, x1, y1, n);
}

void BitmapFilterMittelwert(const TIEBitmap& source, TIEBitmap& destination, int n) {
    BitmapFilterMittelwert(source, destination, 0, 0, 0, 0, n);
}

void BitmapFilterMittelwertS(TIEBitmap& image, int x0, int y0, int x1, int y1, int n) {
    if (n < 3) return;
    BitmapFilterMittelwert(image, image, x0, y0, x1, y1, n);
}

void BitmapFilterMittelwertS(TIEBitmap& image, int n) { BitmapFilterMittelwertS(image, 0, 0, 0, 0, n); }
