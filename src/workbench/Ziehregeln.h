#pragma once
// Which drags the main window's trees, lists and views accept, and whether the drag then shows
// the copy or the move cursor. Drags start only in the left file list (its selected files) and
// the left folder tree (its current folder).
enum class ZiehStelle {
    DateilisteLinks,
    OrdnerbaumLinks,
    DateilisteRechts,
    OrdnerbaumRechts,
    ViewLinks,
    ViewRechts,
    BildCommandSeiten,  // the page control of the images and the Commander
    Andere              // a drag from another window or program
};

struct ZiehAnnahme {
    bool annehmen = false;
    bool kopieren = false;  // copy cursor (else move)
};

// Files of the left list: on the left tree and the views copy with Ctrl, else move; on the
// right tree and list always copy. The left tree's folder: on the right tree and list, copy.
// Everything else is refused.
ZiehAnnahme ZiehenAnnehmen(ZiehStelle quelle, ZiehStelle ziel, bool ctrl);
