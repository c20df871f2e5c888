/*
 * Pins the results of the string helpers in StringUtils, edge cases included, through tables of
 * Fall rows. Each row holds a name, a lambda that makes the call and the expected text, and one
 * loop compares them all and tags a failure with the row's name. The number-text table runs twice,
 * before and after a DeutschesZahlformat object is created, so each formatter must give the same
 * text under a German number format as under the C locale. The last two tests check ZahlTextLokal,
 * which is expected to follow the user's decimal separator, and then the boolean and index helpers
 * directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/StringUtils.h"
#include "support/DeutschesZahlformat.h"

namespace {

// Shared by two tests; std::function lets each row carry a lambda with its own arguments that
// returns a string.
struct Fall {
    const char* name;
    std::function<std::string()> call;
    std::string expected;
};

TEST(StringUtils, TextResults) {
    // getStringN counts from 1, so index 0 and an index past the last piece give an empty text, as
    // does an empty piece between two separators. intoString_form0 counts a minus sign in the
    // width ("-05" for width 3) and gives 12 characters when asked for 20.
    const Fall faelle[] = {
        {"getTillSepChar drops last char", [] { return getTillSepChar("structure 5", 1, '<'); },
         "structure "},
        {"getTillSepChar two digits", [] { return getTillSepChar("structure 50", 1, '<'); },
         "structure 5"},
        {"getTillSepChar start 0", [] { return getTillSepChar("s1 <C:\\x>", 0, '<'); }, "s1 "},
        {"getTillSepChar start at last", [] { return getTillSepChar("ab", 2, '<'); }, ""},
        {"getTillSepChar empty", [] { return getTillSepChar("", 1, '<'); }, ""},
        {"getTillSepChar from 3", [] { return getTillSepChar("ab<cd", 2, '<'); }, "b"},
        {"getZwischen normal", [] { return getZwischenSepChars("s1 <x>", '<', '>'); }, "x"},
        {"getZwischen one char", [] { return getZwischenSepChars("s1 <x", '<', '>'); }, ""},
        {"getZwischen open end", [] { return getZwischenSepChars("a<bc", '<', '>'); }, "bc"},
        {"getZwischen no c1", [] { return getZwischenSepChars("abc>", '<', '>'); }, ""},
        {"getAfterSepChar", [] { return getAfterSepChar("ab_cd", '_'); }, "cd"},
        {"getAfterSepChar last", [] { return getAfterSepChar("abcd_", '_'); }, ""},
        {"getAfterSepChar none", [] { return getAfterSepChar("abcd", '_'); }, ""},
        {"getStringN 1", [] { return getStringN("jpg;jpeg;tif", ';', 1); }, "jpg"},
        {"getStringN 2", [] { return getStringN("jpg;jpeg;tif", ';', 2); }, "jpeg"},
        {"getStringN 3", [] { return getStringN("jpg;jpeg;tif", ';', 3); }, "tif"},
        {"getStringN 4", [] { return getStringN("jpg;jpeg;tif", ';', 4); }, ""},
        {"getStringN 0", [] { return getStringN("jpg;jpeg;tif", ';', 0); }, ""},
        {"getStringN single", [] { return getStringN("jpg", ';', 1); }, "jpg"},
        {"getStringN empty middle", [] { return getStringN("a;;c", ';', 2); }, ""},
        {"getStringN trailing 2", [] { return getStringN("a;b;", ';', 2); }, "b"},
        {"getStringN trailing 3", [] { return getStringN("a;b;", ';', 3); }, ""},
        {"getStringN leading 1", [] { return getStringN(";b", ';', 1); }, ""},
        {"extractRight", [] { return extractRight("C:\\a\\b.tif", "\\"); }, "b.tif"},
        {"extractRight none", [] { return extractRight("abc", "\\"); }, "abc"},
        {"extractRight at end", [] { return extractRight("ab\\", "\\"); }, ""},
        {"extractRight longer t", [] { return extractRight("a", "abc"); }, ""},
        {"extractRightKomp", [] { return extractRightKomp("C:\\a\\b.tif", "\\"); }, "\\b.tif"},
        {"extractRightKomp none", [] { return extractRightKomp("abc", "\\"); }, "abc"},
        {"extractLeft", [] { return extractLeft("ab.cd.ef", "."); }, "ab"},
        {"extractLeft starts", [] { return extractLeft(".cd", "."); }, ""},
        {"extractLeft none", [] { return extractLeft("abc", "."); }, ""},
        {"extractLeft empty t", [] { return extractLeft("abc", ""); }, "abc"},
        {"extractLeftKomp", [] { return extractLeftKomp("ab.cd.ef", "."); }, "ab."},
        {"extractLeftKomp none", [] { return extractLeftKomp("abc", "."); }, ""},
        {"form0 7,2", [] { return intoString_form0(7, 2); }, "07"},
        {"form0 123,2", [] { return intoString_form0(123, 2); }, "123"},
        {"form0 42,3", [] { return intoString_form0(42, 3); }, "042"},
        {"form0 width above 16", [] { return intoString_form0(5, 20); }, "000000000005"},
        {"form0 negative", [] { return intoString_form0(-5, 3); }, "-05"},
        {"form0 0,3", [] { return intoString_form0(0, 3); }, "000"},
        {"form1 7,3", [] { return intoString_form1(7, 3); }, "  7"},
        {"form1 -7,3", [] { return intoString_form1(-7, 3); }, " -7"},
        {"float grouped", [] { return intofloatString_form1(1234567.891, 15, 2); }, "1.234.567,89"},
        {"float no decimals", [] { return intofloatString_form1(999.0, 15, 0); }, "999"},
        {"float negative", [] { return intofloatString_form1(-1234.5, 15, 1); }, "-1.234,5"},
        {"float rounds to precision", [] { return intofloatString_form1(1234.5678, 5, 2); },
         "1.234,60"},
        {"float six digits", [] { return intofloatString_form1(123456.0, 6, 0); }, "123.456"},
        {"trimRLC blanks", [] { return trimRLC("  ab  ", " "); }, "ab"},
        {"trimRLC x", [] { return trimRLC("xxabxx", "x"); }, "ab"},
        {"trimRLC tab stays", [] { return trimRLC("\tab ", " "); }, "\tab"},
        {"trimLC pieces", [] { return trimLC("ababc", "ab"); }, "c"},
        {"trimRC all", [] { return trimRC("xxx", "x"); }, ""},
        {"insertZR pad", [] { return insertZR("abc", '*', 5); }, "abc**"},
        {"insertZL pad", [] { return insertZL("abc", '*', 5); }, "**abc"},
        {"insertZR cut", [] { return insertZR("abcdef", '*', 4); }, "abcd"},
        {"insertZL width 0", [] { return insertZL("abc", '*', 0); }, "a"},
        {"delBereich", [] { return delBereich("a(b)c(d", '(', ')'); }, "ac"},
        {"delBereich stray c2", [] { return delBereich("a)b(c)", '(', ')'); }, "a)b"},
        {"delBereich equal chars", [] { return delBereich("a|b|c", '|', '|'); }, "abc"},
        {"BIN08", [] { return intoBIN08String(5); }, "00000101"},
        {"BIN16", [] { return intoBIN16String(0x18001); }, "1000000000000001"},
        {"BIN32", [] { return intoBIN32String(0x80000001u); }, "10000000000000000000000000000001"},
        {"removeAll", [] { return removeAll("a b c", ' '); }, "abc"},
        {"erweitere", [] { return erweitere("a\\b", '\\', '\\'); }, "a\\\\b"},
        {"reduziereAufZiffern", [] { return reduziereAufZiffern("a1b2.3"); }, "123"},
        {"reduziereAufZiffernPunkt", [] { return reduziereAufZiffernPunkt("a1b2.3"); }, "12.3"},
        {"reduziereAufBuchstaben umlauts",
         [] {
             // The literal is split after the escapes because a hex escape takes every following
             // hex digit, so "\x9Fe" would be read as one escape. The non-ASCII bytes are kept as
             // letters while the comma, the digits and "!" are dropped and the space stays.
             return reduziereAufBuchstaben(
                 "Gr\xC3\xBC\xC3\x9F"
                 "e, 42!");
         },
         "Gr\xC3\xBC\xC3\x9F"
         "e "},
        {"reduziere BZG", [] { return reduziereAufBuchstabenZiffernGleichheit("f0=12;"); },
         "f0=12"},
        {"boolString", [] { return boolString(true) + boolString(false); }, "truefalse"},
    };
    // << f.name tells which row failed, since all rows share this one assertion.
    for (const Fall& f : faelle) EXPECT_EQ(f.call(), f.expected) << f.name;
}

// Number texts that the logs write with a point (and intofloatString_form1 with its own
// separators) whatever locale the user has.
TEST(StringUtils, NumberTextsKeepTheirSeparatorsUnderAGermanLocale) {
    // 1234.5678 at 5 significant digits is 1234.6, printed with 2 decimals as "1.234,60". 1234567
    // does not fit in 3 digits and turns into "1,23E+6". GleitText keeps a point and up to 15
    // significant digits, so 2/3 ends in ...667.
    const Fall faelle[] = {
        {"float grouped", [] { return intofloatString_form1(1234567.891, 15, 2); }, "1.234.567,89"},
        {"float negative", [] { return intofloatString_form1(-1234.5, 15, 1); }, "-1.234,5"},
        {"float rounds to precision", [] { return intofloatString_form1(1234.5678, 5, 2); },
         "1.234,60"},
        {"float scientific", [] { return intofloatString_form1(1234567.0, 3, 0); }, "1,23E+6"},
        {"float small", [] { return intofloatString_form1(0.125, 15, 3); }, "0,125"},
        {"GleitText half", [] { return GleitText(1.5); }, "1.5"},
        {"GleitText whole", [] { return GleitText(125.0); }, "125"},
        {"GleitText 15 digits", [] { return GleitText(2.0 / 3.0); }, "0.666666666666667"},
        {"GleitText exponent", [] { return GleitText(1e20); }, "1e+20"},
        {"GleitText small", [] { return GleitText(-0.000012); }, "-1.2e-05"},
    };
    for (const Fall& f : faelle) EXPECT_EQ(f.call(), f.expected) << f.name << " (C locale)";
    // The same rows run again with this object alive and expect the same texts, so no formatter
    // may take the locale's separators.
    brivel_test::DeutschesZahlformat deutsch;
    for (const Fall& f : faelle) EXPECT_EQ(f.call(), f.expected) << f.name << " (German locale)";
}

TEST(StringUtils, LocalNumberTextTakesTheUsersDecimalSeparatorOnce) {
    // Under the C locale the text is the shortest form with a point, with an exponent for small
    // values.
    EXPECT_EQ(ZahlTextLokal(0.1), "0.1");
    EXPECT_EQ(ZahlTextLokal(2.5e-7), "2.5e-07");
    EXPECT_EQ(ZahlTextLokal(1234567.25), "1234567.25");
    brivel_test::DeutschesZahlformat deutsch;
    // The German expectations need the C library's locale switched too; where the system lacks it,
    // the rest of the test is skipped, not failed.
    if (!deutsch.cBibliothek()) GTEST_SKIP() << "no German locale for the C library";
    EXPECT_EQ(ZahlTextLokal(0.1), "0,1");
    EXPECT_EQ(ZahlTextLokal(2.5e-7), "2,5e-07");
    EXPECT_EQ(ZahlTextLokal(1234567.25), "1234567,25");
    // A whole value gets no trailing separator.
    EXPECT_EQ(ZahlTextLokal(42.0), "42");
}

TEST(StringUtils, TestsAndPositions) {
    // An empty suffix matches but an empty prefix does not, and an empty text has no prefix.
    EXPECT_TRUE(endsWith("abc", ""));
    EXPECT_TRUE(endsWith("abc", "bc"));
    EXPECT_FALSE(endsWith("bc", "abc"));
    EXPECT_FALSE(startsWith("abc", ""));
    EXPECT_FALSE(startsWith("", "a"));
    EXPECT_TRUE(startsWith("abc", "ab"));
    EXPECT_FALSE(startsWith("ab", "abc"));

    // isInt accepts surrounding tabs, carriage returns and newlines but neither a sign nor a
    // point; isNumber takes the point but not a comma.
    EXPECT_FALSE(isInt(" 12.5 "));
    EXPECT_TRUE(isNumber(" 12.5 "));
    EXPECT_TRUE(isInt("\t42\r\n"));
    EXPECT_FALSE(isInt("-4"));
    EXPECT_FALSE(isNumber("1,5"));

    // The expected values are the index of the match's last character: "bc" in "abcabc" ends at 5
    // for the last match and at 2 for the first, and -1 means no match.
    EXPECT_EQ(lastIndexOf("abcabc", "bc"), 5);
    EXPECT_EQ(lastIndexOf("abc", "x"), -1);
    EXPECT_EQ(lastIndexOf("ab", "abc"), 0);
    EXPECT_EQ(lastIndexOf("", "a"), 0);
    EXPECT_EQ(firstIndexOf("abcabc", "bc"), 2);
    EXPECT_EQ(firstIndexOf("abc", ""), 0);
    // Counts each occurrence of the character; an empty text gives 0.
    EXPECT_EQ(anzahlZeichen("a;b;c", ';'), 2);
    EXPECT_EQ(anzahlZeichen("", ';'), 0);
}

}  // namespace
