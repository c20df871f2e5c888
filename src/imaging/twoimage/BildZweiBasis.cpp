/*
 * Prepares the second, and optionally a third, bitmap of a two- or three-image operation to match
 * the first in size and format, and reports whether they now agree.
 */
#include "imaging/twoimage/BildZweiBasis.h"

bool BildZweiAngleichen(const TIEBitmap& source, TIEBitmap& destination) {
    // The same object needs no change, so only emptiness is checked.
    if (&source == &destination) return !source.IsEmpty();
    if (destination.IsEmpty()) {
        // Nothing to keep: a zero destination of the source's size and format.
        destination.Allocate(source.Width(), source.Height(), source.PixelFormat());
    } else {
        // Height, width and format are each set only where they differ, which avoids touching a
        // bitmap that already matches.
        if (destination.Height() != source.Height()) destination.SetHeight(source.Height());
        if (destination.Width() != source.Width()) destination.SetWidth(source.Width());
        if (destination.PixelFormat() != source.PixelFormat())
            destination.SetPixelFormat(source.PixelFormat());
    }
    return BildZweiGleich(source, destination);
}

bool BildDreiAngleichen(const TIEBitmap& first, TIEBitmap& second, TIEBitmap& result) {
    const bool ok = BildZweiAngleichen(first, second);
    // A result that is the first or second bitmap is not reallocated, so its pixels survive.
    // Otherwise it is allocated even when the coercion failed.
    if (&result != &first && &result != &second)
        result.Allocate(first.Width(), first.Height(), first.PixelFormat());
    return ok && BildZweiGleich(first, result);
}
