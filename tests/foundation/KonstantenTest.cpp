/*
 * Pins the values of shared constants and globals: control strings, error codes with their English
 * texts, a few application texts, and the start values of the globals. Every check compares
 * against a literal, so changing a constant's number or text means changing it here as well.
 */
#include <gtest/gtest.h>

#include "foundation/BrivelGlobals.h"
#include "foundation/Konstanten.h"

namespace {

TEST(Konstanten, ControlStrings) {
    // ASSERT comes first, so an empty ascii_NUL stops the test before the index below reads past
    // its end.
    ASSERT_EQ(ascii_NUL.size(), 1u);
    EXPECT_EQ(ascii_NUL[0], '\0');
    EXPECT_EQ(ascii_NL, "\r\n");
    EXPECT_EQ(ascii_Tab, "\t");
    EXPECT_EQ(ascii_TAB, "\t");
    EXPECT_EQ(ascii_ESC, "\x1b");
}

TEST(Konstanten, ErrorCodesAndTexts) {
    // Each entry pairs a code constant with its expected number and its text constant. The texte
    // array must keep the same order, because the loop matches the two by index.
    const std::pair<int, std::pair<int, std::string>> faelle[] = {
        {ERR_BILDZUKLEIN, {-200000, ERR_BILDZUKLEINS}},
        {ERR_PIXELFORMATDIFFERENT, {-200001, ERR_PIXELFORMATDIFFERENTS}},
        {ERR_DIMENSIONENDIFFERENT, {-200002, ERR_DIMENSIONENDIFFERENTS}},
        {ERR_PIXELFORMATFALSCH, {-200013, ERR_PIXELFORMATFALSCHS}},
        {ERR_QUELLPIXELFORMATFALSCH, {-200014, ERR_QUELLPIXELFORMATFALSCHS}},
        {ERR_ZIELPIXELFORMATFALSCH, {-200015, ERR_ZIELPIXELFORMATFALSCHS}},
        {ERR_HMAPPIXELFORMATFALSCH, {-200016, ERR_HMAPPIXELFORMATFALSCHS}},
        {ERR_ZUWENIGEBILDER, {-2000120, ERR_ZUWENIGEBILDERS}},
        {ERR_MASKEFEHLT, {-300000, ERR_MASKEFEHLTS}},
        {ERR_MASKEPIXELFORMATFALSCH, {-300001, ERR_MASKEPIXELFORMATFALSCHS}},
        {ERR_QUELLMASKEPIXELFORMATFALSCH, {-300002, ERR_QUELLMASKEPIXELFORMATFALSCHS}},
        {ERR_ZIELMASKEPIXELFORMATFALSCH, {-300003, ERR_ZIELMASKEPIXELFORMATFALSCHS}},
        {ERR_MASKEDIMENSIONENDIFFERENT, {-300004, ERR_MASKEDIMENSIONENDIFFERENTS}},
        {ERR_FILTERARRAYDIMENSIONFALSCH, {-300005, ERR_FILTERARRAYDIMENSIONFALSCHS}},
    };
    // The texts are pinned character for character exactly as they are written.
    const std::string texte[] = {"Image to small",
                                 "Pixel format differs",
                                 "Image sizes differs",
                                 "Cannot handle the pixel format.",
                                 "Cannot handle the source pixel format",
                                 "Cannot handle the target pixel format",
                                 "Wrong HMap pixel format",
                                 "Not enough images selected",
                                 "Mask error",
                                 "Wrong mask pixel format (not ie16g)",
                                 "Wrong source mask pixel format (not ie16g)",
                                 "_Wrong target mask pixel format (not ie16g)",
                                 "Mask sizes differs",
                                 "Wrong FilterArray format"};
    // The index streamed into each failure message shows which entry differs.
    for (size_t i = 0; i < std::size(faelle); ++i) {
        EXPECT_EQ(faelle[i].first, faelle[i].second.first) << i;
        EXPECT_EQ(faelle[i].second.second, texte[i]) << i;
    }
    EXPECT_EQ(ERR_SONSTIGERFEHLERS, "Other error");
}

TEST(Konstanten, ApplicationTexts) {
    EXPECT_EQ(FONT_PROTOKOLLS, "Courier New");
    const std::string& dll = ERR_DLLFEHLTS;
    // The phrase is 18 characters long, so this holds only when the text ends with that phrase.
    EXPECT_EQ(dll.rfind("Working folder is "), dll.size() - 18);
    size_t pairs = 0;
    // Searching again from p + 2 counts each CR LF pair once; the text must contain exactly two of
    // them.
    for (size_t p = dll.find("\r\n"); p != std::string::npos; p = dll.find("\r\n", p + 2)) ++pairs;
    EXPECT_EQ(pairs, 2u);
    // No line break may sit between the sentence before and the working-folder phrase.
    EXPECT_NE(dll.find("occur.Working folder is "), std::string::npos);
    EXPECT_EQ(TXT_DAUERPROBILDS, " - Duration per image in seconds: ");
    EXPECT_EQ(PYR_SUDIFF6P1S, "PyramidSUDiff6P1");
    EXPECT_EQ(ORDNER_WORKINGFILESS, "workingfiles");
}

TEST(BrivelGlobals, InitialValues) {
    // These are start values: a test that runs earlier in the same process and leaves any of them
    // changed makes this one fail.
    EXPECT_EQ(gb_defaultCommand, "pyramid ");
    EXPECT_EQ(gb_Einzugnum, 0);
    EXPECT_EQ(gb_Einzug, "");
    EXPECT_EQ(gb_LogDatei, nullptr);
    EXPECT_EQ(gb_CommandLogDatei, nullptr);
    EXPECT_FALSE(flagb_abbruch.load());
    EXPECT_FALSE(gflag_aktion);
}

}  // namespace
