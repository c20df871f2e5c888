/*
 * Decides a drop from where it starts and where it lands: only files of the left list and the left
 * tree's folder are accepted, and every other pair of places gets the default refusal.
 */
#include "workbench/Ziehregeln.h"

ZiehAnnahme ZiehenAnnehmen(ZiehStelle quelle, ZiehStelle ziel, bool ctrl) {
    if (quelle == ZiehStelle::DateilisteLinks) {
        switch (ziel) {
            case ZiehStelle::OrdnerbaumLinks:
            case ZiehStelle::ViewLinks:
            case ZiehStelle::ViewRechts:
                // Only here does Ctrl choose between the copy and the move cursor.
                return {true, ctrl};
            case ZiehStelle::OrdnerbaumRechts:
            case ZiehStelle::DateilisteRechts:
                return {true, true};
            default:
                return {};
        }
    }
    if (quelle == ZiehStelle::OrdnerbaumLinks &&
        (ziel == ZiehStelle::OrdnerbaumRechts || ziel == ZiehStelle::DateilisteRechts))
        return {true, true};
    return {};
}
