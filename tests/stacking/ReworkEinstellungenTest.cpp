/*
 * Tests the rework settings. It covers the FSE text of nine name=value lines ending in CR LF, how
 * that text is read back and clamped, how it is written over an existing file, and how the window
 * values round-trip through a key-value store. Speicher implements ReworkSpeicher over a map and
 * records the order of writes, so a test can check both the values and the sequence of keys.
 */
#include "stacking/ReworkEinstellungen.h"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Reading a name that was never written gives std::nullopt, so leseReworkEinstellungen keeps that
// field's default.
class Speicher : public ReworkSpeicher {
public:
    std::optional<int> leseInt(const std::string& name) const override {
        const auto it = werte.find(name);
        if (it == werte.end()) return std::nullopt;
        return it->second;
    }
    void schreibeInt(const std::string& name, int value) override {
        werte[name] = value;
        // Every write is appended, repeated names included, so the order in which
        // schreibeReworkEinstellungen writes its keys can be checked.
        reihenfolge.push_back(name);
    }
    std::map<std::string, int> werte;
    std::vector<std::string> reihenfolge;
};

std::string Lesen(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(Fse, WritesNineLinesWithCrLf) {
    ReworkRegler r;
    // Band[6] = 100 shows that the upper bound is written unchanged as f6=100.
    r.Band = {0, 1, 2, 3, 4, 5, 100};
    r.Helligkeit = 70;
    r.Kontrast = 9;
    EXPECT_EQ(FseText(r),
              "f0=0\r\nf1=1\r\nf2=2\r\nf3=3\r\nf4=4\r\nf5=5\r\nf6=100\r\nb=70\r\nc=9\r\n");
    // A default-constructed ReworkRegler writes 50 for all nine values.
    EXPECT_EQ(FseText(ReworkRegler{}),
              "f0=50\r\nf1=50\r\nf2=50\r\nf3=50\r\nf4=50\r\nf5=50\r\nf6=50\r\nb=50\r\nc=50\r\n");
}

TEST(Fse, ReadsTolerantTextAndRefusesCorruptOnes) {
    // alle supplies f1..f6 and b, so in each case f0 and c alone decide whether the text is
    // accepted and what they read as.
    const std::string alle = "f1=1\nf2=2\nf3=3\nf4=4\nf5=5\nf6=6\nb=7\n";
    struct Fall {
        const char* name;
        std::string text;
        std::optional<int> f0, c;  // nothing: the file is refused
    };
    // Names are matched case-insensitively ("F0"), the first line of a name wins, and unknown or
    // blank lines are skipped. -20 and 300 clamp to 0 and 100. A missing c, a non-integer or an
    // empty value refuses the whole text.
    const Fall faelle[] = {
        {"spaces around name, sign and value", "  f0  =  12  \r\n" + alle + "c=8\r\n", 12, 8},
        {"other order and extra lines", "c=8\nxyz=1\n\njunk\n" + alle + "F0=3\n", 3, 8},
        {"first line of a name wins", "f0=4\nf0=9\n" + alle + "c=8", 4, 8},
        {"out of range is clamped", "f0=-20\n" + alle + "c=300", 0, 100},
        {"no c", "f0=1\n" + alle, std::nullopt, std::nullopt},
        {"non-integer", "f0=1.5\n" + alle + "c=8", std::nullopt, std::nullopt},
        {"empty value", "f0=\n" + alle + "c=8", std::nullopt, std::nullopt},
        {"empty file", "", std::nullopt, std::nullopt},
    };
    for (const Fall& f : faelle) {
        const auto r = FseLesen(f.text);
        // Acceptance is checked first, and the value checks run only for accepted texts.
        ASSERT_EQ(r.has_value(), f.f0.has_value()) << f.name;
        if (!r) continue;
        EXPECT_EQ(r->Band[0], *f.f0) << f.name;
        // Band[6] = 6 and Helligkeit = 7 come from alle in every accepted case.
        EXPECT_EQ(r->Band[6], 6) << f.name;
        EXPECT_EQ(r->Helligkeit, 7) << f.name;
        EXPECT_EQ(r->Kontrast, *f.c) << f.name;
    }
}

TEST(Fse, WriteReplacesAtomicallyAndRoundTrips) {
    brivel_test::TempDir dir;
    const fs::path p = dir / "ReworkSettings.fse";
    { std::ofstream(p) << "old content that is longer than the new one ......................"; }
    ReworkRegler r;
    r.Band[3] = 17;
    std::string fehler;
    ASSERT_TRUE(FseSchreiben(p, r, fehler)) << fehler;
    EXPECT_EQ(Lesen(p), FseText(r));
    // Reading the written file gives back r exactly, compared by value.
    EXPECT_EQ(FseLesen(Lesen(p)), r);
    // A folder that does not exist: an error, no file.
    EXPECT_FALSE(FseSchreiben(dir / "nope" / "x.fse", r, fehler));
    // A failed write must leave a message in fehler.
    EXPECT_FALSE(fehler.empty());
}

TEST(ReworkEinstellungen, RoundTripAndRulesForBadValues) {
    Speicher s;
    ReworkFensterWerte w;
    w.Top = 12;
    w.Left = 34;
    w.Width = 800;
    w.Height = 600;
    w.Radio_PaintType = 8;
    w.Regler.Band = {1, 2, 3, 4, 5, 6, 7};
    w.Regler.Helligkeit = 80;
    w.Regler.Kontrast = 20;
    w.Spin_gausskante = 7;
    schreibeReworkEinstellungen(s, w);
    // The form's top position is written first, Radio_PaintType fifth and the Gauss spin last.
    EXPECT_EQ(s.reihenfolge.front(), "BrivelFinish_FormTop");
    EXPECT_EQ(s.reihenfolge[4], "Radio_PaintType");
    EXPECT_EQ(s.reihenfolge.back(), "Spin_BrivelFinish_gausskante");
    ReworkFensterWerte gelesen;
    leseReworkEinstellungen(s, gelesen);
    EXPECT_EQ(gelesen, w);

    // Missing values keep the defaults; out-of-range values are brought into range.
    Speicher t;
    // Radio_PaintType 9 reads as 0, Track_Finish2 = 140 clamps Band[2] to 100, and -3 clamps
    // Kontrast to 0. A Gauss spin of 40 comes back as 17. Band[1] is absent and stays 50.
    t.werte = {{"Radio_PaintType", 9},
               {"Track_Finish2", 140},
               {"Track_FinishKontrast", -3},
               {"Spin_BrivelFinish_gausskante", 40}};
    ReworkFensterWerte d;
    leseReworkEinstellungen(t, d);
    EXPECT_EQ(d.Radio_PaintType, 0);
    EXPECT_EQ(d.Regler.Band[2], 100);
    EXPECT_EQ(d.Regler.Band[1], 50);
    EXPECT_EQ(d.Regler.Kontrast, 0);
    EXPECT_EQ(d.Spin_gausskante, 17);
    // Top is absent from the store and keeps the value of a fresh ReworkFensterWerte.
    EXPECT_EQ(d.Top, ReworkFensterWerte{}.Top);
}
