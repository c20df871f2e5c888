/*
 * Checks ZiehenAnnehmen, which decides for a drag source and a drop target whether the drop is
 * accepted and whether it copies, with Ctrl up or down. A table lists drags from the left file
 * list and folder tree against each target. Every row is tried with both Ctrl states. Then every
 * drag from the right side, the left view or elsewhere must be refused at every target.
 */
#include "workbench/Ziehregeln.h"

#include <gtest/gtest.h>

namespace {

using S = ZiehStelle;

TEST(Ziehregeln, AcceptanceTable) {
    // Each row gives the expected acceptance, copy without Ctrl and copy with Ctrl; the two copy
    // flags matter only when annehmen is true.
    struct Fall {
        S quelle, ziel;
        bool annehmen, kopieren, kopierenMitCtrl;
    };
    const Fall faelle[] = {
        {S::DateilisteLinks, S::OrdnerbaumLinks, true, false, true},
        {S::DateilisteLinks, S::ViewLinks, true, false, true},
        {S::DateilisteLinks, S::ViewRechts, true, false, true},
        {S::DateilisteLinks, S::OrdnerbaumRechts, true, true, true},
        {S::DateilisteLinks, S::DateilisteRechts, true, true, true},
        {S::DateilisteLinks, S::DateilisteLinks, false, false, false},
        {S::DateilisteLinks, S::BildCommandSeiten, false, false, false},
        {S::OrdnerbaumLinks, S::OrdnerbaumRechts, true, true, true},
        {S::OrdnerbaumLinks, S::DateilisteRechts, true, true, true},
        {S::OrdnerbaumLinks, S::OrdnerbaumLinks, false, false, false},
        {S::OrdnerbaumLinks, S::ViewLinks, false, false, false},
        {S::OrdnerbaumLinks, S::DateilisteLinks, false, false, false},
        {S::OrdnerbaumLinks, S::BildCommandSeiten, false, false, false},
    };
    for (const Fall& f : faelle) {
        // Both Ctrl states for each row: for example, DateilisteLinks to ViewLinks moves without
        // Ctrl and copies with it.
        for (bool ctrl : {false, true}) {
            const ZiehAnnahme a = ZiehenAnnehmen(f.quelle, f.ziel, ctrl);
            EXPECT_EQ(a.annehmen, f.annehmen)
                << static_cast<int>(f.quelle) << " -> " << static_cast<int>(f.ziel);
            // A refused drop has no copy flag worth checking, so it is compared only when
            // accepted.
            if (a.annehmen) {
                EXPECT_EQ(a.kopieren, ctrl ? f.kopierenMitCtrl : f.kopieren)
                    << static_cast<int>(f.quelle) << " -> " << static_cast<int>(f.ziel);
            }
        }
    }
    // Drags from the right side, other windows or programs are refused everywhere.
    for (S quelle : {S::DateilisteRechts, S::OrdnerbaumRechts, S::ViewLinks, S::Andere})
        for (S ziel : {S::DateilisteLinks, S::OrdnerbaumLinks, S::DateilisteRechts,
                       S::OrdnerbaumRechts, S::ViewLinks, S::ViewRechts, S::BildCommandSeiten})
            for (bool ctrl : {false, true})
                EXPECT_FALSE(ZiehenAnnehmen(quelle, ziel, ctrl).annehmen);
}

}  // namespace
