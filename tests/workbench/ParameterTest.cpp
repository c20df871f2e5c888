/*
 * Checks that uebernehmeParameter copies a ParameterQuelle into the global settings variables,
 * that ordneDateiliste keeps or reverses a selection, and that getGrayHistoMedian picks the right
 * bin on small histograms.
 */
#include "workbench/Parameter.h"

#include <gtest/gtest.h>

#include "foundation/BrivelGlobals.h"

// The globals persist across tests, so every value set here differs from the default it replaces.
TEST(Parameter, CopiesEveryControlAndTakesSharpnessFromTheShownPage) {
    ParameterQuelle q;
    q.trackStackSchaerfe = 70;
    q.track0StackSchaerfe = 20;
    q.trackStackStruktur = 33;
    q.trackStackDenoise = 44;
    q.check16BitRGB = true;
    q.checkAutomaticBackup = false;
    q.checkDateTimeFiles = false;
    q.checkInitialEinpassen = false;
    q.checkFocusScaleSE = true;
    q.checkFocusScaleSI = false;
    q.checkFocusShift = true;
    q.spinFocusSubStackSize = 17;
    q.spinFocusSubStackOverlap = 3;
    q.editAutor = "A";
    q.editCopyright = "C";

    q.expertSeite = true;
    uebernehmeParameter(q);
    EXPECT_EQ(gb_StackSchaerfe, 70);
    EXPECT_EQ(gb_StackStruktur, 33);
    EXPECT_EQ(gb_StackRauschRed, 44);
    EXPECT_TRUE(gflag_16BitRGB);
    EXPECT_FALSE(gflag_AutomaticBackup);
    EXPECT_FALSE(gflag_DateTimeFiles);
    EXPECT_FALSE(gflag_InitialEinpassen);
    EXPECT_TRUE(gflag_StackScaleSE);
    EXPECT_FALSE(gflag_StackScaleSI);
    EXPECT_TRUE(gflag_StackShiftSI);
    EXPECT_EQ(gb_FocusSubStackSize, 17);
    EXPECT_EQ(gb_FocusSubStackOverlap, 3);
    EXPECT_EQ(gb_Autor, "A");
    EXPECT_EQ(gb_Copyright, "C");

    q.expertSeite = false;
    uebernehmeParameter(q);
    // With the expert page not shown, sharpness comes from the other track bar, 20 instead of 70.
    EXPECT_EQ(gb_StackSchaerfe, 20);
}

TEST(Parameter, FileListOrder) {
    const std::vector<std::string> sel{"/s/a.jpg", "/s/b.jpg", "/s/c.jpg"};
    // true keeps the selection order, false reverses it, and an empty list stays empty.
    EXPECT_EQ(ordneDateiliste(sel, true), sel);
    EXPECT_EQ(ordneDateiliste(sel, false),
              (std::vector<std::string>{"/s/c.jpg", "/s/b.jpg", "/s/a.jpg"}));
    EXPECT_TRUE(ordneDateiliste({}, false).empty());
}

TEST(Parameter, GrayHistogramMedian) {
    std::array<uint64_t, 256> h{};
    // An empty histogram gives bin 0.
    EXPECT_EQ(getGrayHistoMedian(h), 0);
    h[77] = 5;
    EXPECT_EQ(getGrayHistoMedian(h), 77);
    h = {};
    h[10] = 2;
    h[20] = 2;  // running sum 2 is not more than half of 4
    EXPECT_EQ(getGrayHistoMedian(h), 20);
    h[10] = 3;
    // Now the running sum at bin 10 is 3, more than half of 5, so bin 10 is the median.
    EXPECT_EQ(getGrayHistoMedian(h), 10);
}
