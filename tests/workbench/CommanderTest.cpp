/*
 * Tests the batch command interpreter in layers. CommanderZeileZerlegen splits one line into kind,
 * word, parameter, folder and setting value. CommanderZeileAusfuehren runs a parsed line in check
 * or process mode against callback tables, recording which operations start and with which global
 * flags. doAllCommands drives whole runs through a HeadlessHost and the shared log, so the tests
 * can check red error lines, the final message box, cancelling, exceptions and the cleared global
 * state. A fuzz loop and two runs of the real operations on generated series finish the file.
 */
#include "workbench/Commander.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDatei.h"
#include "support/HeadlessHost.h"
#include "support/TestSupport.h"
#include "workbench/CommanderTestReihen.h"

namespace fs = std::filesystem;

namespace {

using A = CommanderZeilenArt;

// A table of lines and the parts they must split into; parameter is compared only for Befehl
// lines.
TEST(CommanderZerlegen, LinesAgainstTheirParts) {
    struct Fall {
        std::string line;
        A art;
        std::string wort, parameter, ordner, wert;
        bool einstellung;
    };
    const std::vector<Fall> faelle = {
        {"s1 </t/a>", A::Befehl, "s1", "s1 ", "/t/a", "", false},
        {"  S1 </t/a>  ", A::Befehl, "s1", "S1 ", "/t/a", "", false},
        {"s1</t/a> tail", A::Befehl, "s1", "s1", "/t/a", "", false},
        {"s1 </t/a", A::Befehl, "s1", "s1 ", "/t/a", "", false},
        {"s1 <C", A::Befehl, "s1", "s1 ", "", "", false},
        {"s1", A::Befehl, "s", "s", "", "", false},
        {"structure 5", A::Befehl, "structure", "structure ", "", "5", true},
        {"structure 50", A::Befehl, "structure 5", "structure 5", "", "", false},
        {"structure <50>", A::Befehl, "structure", "structure ", "50", "<50>", true},
        {"structure <ABC>", A::Befehl, "structure", "structure ", "ABC", "<abc>", true},
        {"structure<50>", A::Befehl, "structure", "structure", "50", "", true},
        {"substack_12_4 </t/a>", A::Befehl, "substack", "12_4 ", "/t/a", "", false},
        {"substack_x_y </t/a>", A::Befehl, "substack", "x_y ", "/t/a", "", false},
        {"ShiftSE </t/a>", A::Befehl, "shiftse", "ShiftSE ", "/t/a", "", false},
        {"rotate </t/a>", A::Befehl, "rotate", "rotate ", "/t/a", "", false},
        {"\t", A::Befehl, "", "", "", "", false},
        {"   ", A::Leer, "", "", "", "", false},
        {"  // s1 </t/a>", A::Kommentar, "", "", "", "", false},
        {"s1 <  /t/with blank  >", A::Befehl, "s1", "s1 ", "/t/with blank", "", false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.line);
        const CommanderZeile z = CommanderZeileZerlegen(f.line);
        EXPECT_EQ(z.art, f.art);
        EXPECT_EQ(z.wort, f.wort);
        if (f.art == A::Befehl) {
            EXPECT_EQ(z.parameter, f.parameter);
        }
        EXPECT_EQ(z.ordner, f.ordner);
        EXPECT_EQ(z.wert, f.wert);
        EXPECT_EQ(z.einstellung, f.einstellung);
    }
}

// A host that records boxes, and a log cleared for each test.
class CommanderLauf : public ::testing::Test {
protected:
    // Installs a host that records message boxes and answers questions, clears the shared log and
    // the global indentation, and builds two folders. The tests expect two of the three files in
    // serie to count as images for s1, and the single gif in leer to give "no images".
    void SetUp() override {
        setBrivelHost(&host);
        ProtokollRichEd().Clear();
        gb_Einzugnum = 0;
        gb_Einzug.clear();
        serie = tmp.path() / "serie";
        leer = tmp.path() / "leer";
        fs::create_directories(serie);
        fs::create_directories(leer);
        for (const char* n : {"a.JPG", "b.tif", "c.gif"}) std::ofstream(serie / n) << "x";
        std::ofstream(leer / "only.gif") << "x";
        // The environment callbacks store what the interpreter sets: the info text, which is also
        // kept as a history, the structure and sharpness values, and how many times the log was
        // shown.
        env.infoText = [this] { return info; };
        env.setInfoText = [this](const std::string& t) {
            info = t;
            infos.push_back(t);
        };
        env.setStruktur = [this](int v) { struktur = v; };
        env.setSchaerfe = [this](int v) { schaerfe = v; };
        env.protokollZeigen = [this] { ++logGezeigt; };
        // Gives each operation value from 0 through HDR a fake that records the call together with
        // the globals it reads at that moment, and then runs the optional per-call hook. Tests
        // replace single entries to make an operation fail or throw.
        for (int o = 0; o <= static_cast<int>(CommanderOp::HDR); ++o)
            ops[static_cast<CommanderOp>(o)] = [this](const std::vector<std::string>& f,
                                                      const std::string& d,
                                                      const CommanderAufruf& a) {
                aufrufe.push_back({a, d, f.size(), gflag_StackScaleSE, gflag_StackScaleSI,
                                   gflag_StackShiftSI, gb_FocusSubStackSize,
                                   gb_FocusSubStackOverlap, info});
                if (beiAufruf) beiAufruf(aufrufe.size());
                return true;
            };
    }
    void TearDown() override { setBrivelHost(nullptr); }

    std::string log() const { return ProtokollRichEd().PlainText(); }
    // Only the first log run that contains the text is checked, and it counts only when that run
    // is both bold and red.
    bool fettRot(const std::string& teil) const {
        for (const auto& r : ProtokollRichEd().Runs())
            if (r.text.find(teil) != std::string::npos)
                return r.styles & fsBold && r.color == clRed;
        return false;
    }
    // Builds a command line in the "word <folder>" form.
    std::string L(const fs::path& p, const std::string& w) { return w + " <" + p.string() + ">"; }

    // A snapshot of one operation call: the call data, the folder, the file count, the three stack
    // flags, the substack size and overlap, and the info text at the moment of the call.
    struct Aufruf {
        CommanderAufruf a;
        std::string ordner;
        size_t n;
        bool se, si, sh;
        int size, overlap;
        std::string info;
    };
    brivel_test::TempDir tmp;
    fs::path serie, leer;
    HeadlessHost host;
    CommanderUmgebung env;
    CommanderOperationen ops;
    std::vector<Aufruf> aufrufe;
    // An optional hook that gets the running call count, for example to set the abort flag during
    // a chosen call.
    std::function<void(size_t)> beiAufruf;
    std::string info;
    std::vector<std::string> infos;
    // -1 marks a setting that no line has changed.
    int struktur = -1, schaerfe = -1, logGezeigt = 0;
};

TEST_F(CommanderLauf, LineStepFlagsAndErrorTexts) {
    struct Fall {
        std::string line;
        bool ungueltig, ordner, param, keine;
        std::string text;  // error text, when any flag
    };
    const std::string s = serie.string();
    // Expected flags per line: invalid command, folder error, parameter error, no images, and the
    // error text when one of them is set.
    const std::vector<Fall> faelle = {
        {L(serie, "s1"), false, false, false, false, ""},
        {L(leer, "s1"), false, false, false, true, ""},
        {"s1", true, true, false, false,
         "Error: s ist not a valid command and  could not open folder "},
        {"s1 <" + s + "/missing>", false, true, false, false,
         "Error:  could not open folder " + s + "/missing"},
        {L(serie, "rotate"), true, false, false, false, "Error: rotate ist not a valid command"},
        {L(serie, "scale"), true, false, false, false, "Error: scale ist not a valid command"},
        {"denoise 5", true, false, false, false, "Error: denoise ist not a valid command"},
        {"structure <abc>", false, false, true, false,
         "Error:  could not interprete this command (parameter error)"},
        {"structure<50>", false, false, true, false,
         "Error:  could not interprete this command (parameter error)"},
        {"structure <99999999999>", false, false, true, false,
         "Error:  could not interprete this command (parameter error)"},
        {L(serie, "substack_4_4"), false, false, true, false,
         "Error:  could not interprete this command (parameter error)"},
        {L(serie, "substack_5_-1"), false, false, true, false,
         "Error:  could not interprete this command (parameter error)"},
        {"s1 <" + s + "\n>", false, true, false, false, ""},
    };
    // Each line runs in check mode first and then in process mode, and the flags must match in
    // both.
    for (bool process : {false, true}) {
        for (const auto& f : faelle) {
            SCOPED_TRACE(f.line + (process ? " process" : " check"));
            std::vector<std::string> files;
            const CommanderZeile z = CommanderZeileZerlegen(f.line);
            const CommanderErgebnis e = CommanderZeileAusfuehren(z, process, files, env, ops);
            EXPECT_EQ(e.ungueltig, f.ungueltig);
            EXPECT_EQ(e.ordnerFehler, f.ordner);
            EXPECT_EQ(e.parameterFehler, f.param);
            EXPECT_EQ(e.keineBilder, f.keine);
            if (!f.text.empty()) {
                EXPECT_EQ(CommanderFehlertext(e, z), f.text);
            }
        }
    }
    // Only the valid s1 line with images ran, in process mode, on the two image files.
    ASSERT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(aufrufe[0].a.op, CommanderOp::Simple1);
    EXPECT_EQ(aufrufe[0].a.methode, "S1-S55a");
    // The s1 call saw two files: the image files in serie, without the gif.
    EXPECT_EQ(aufrufe[0].n, 2u);
}

TEST_F(CommanderLauf, SettingsClampAndOnlyMoveInProcessMode) {
    struct Fall {
        std::string line;
        int erwartet;
    };
    for (const Fall& f : std::vector<Fall>{{"structure 5", 5},
                                           {"structure <50>", 50},
                                           {"structure <0>", 1},
                                           {"structure <250>", 100}}) {
        SCOPED_TRACE(f.line);
        std::vector<std::string> files;
        struktur = -1;
        CommanderZeileAusfuehren(CommanderZeileZerlegen(f.line), false, files, env, ops);
        // Check mode parses and validates the setting but leaves the stored value alone.
        EXPECT_EQ(struktur, -1);
        const auto e =
            CommanderZeileAusfuehren(CommanderZeileZerlegen(f.line), true, files, env, ops);
        EXPECT_FALSE(e.fehler());
        EXPECT_EQ(struktur, f.erwartet);
    }
    std::vector<std::string> files;
    CommanderZeileAusfuehren(CommanderZeileZerlegen("Sharpness <70>"), true, files, env, ops);
    EXPECT_EQ(schaerfe, 70);
}

TEST_F(CommanderLauf, RowsStartTheirOperationWithParameters) {
    std::vector<std::string> lines = {
        L(serie, "substack_12_4"), L(serie, "substack_x_y"), L(serie, "p1sh"),    L(serie, "s2"),
        L(serie, "ShiftSE"),       L(serie, "rotatel"),      L(serie, "pyramid1")};
    // Flags set before the run, so that the p1sh line's effect on the next stack can be seen.
    gflag_StackScaleSE = gflag_StackScaleSI = true;
    gflag_StackShiftSI = false;
    EXPECT_TRUE(doAllCommands(lines, true, env, ops));
    ASSERT_EQ(aufrufe.size(), 7u);
    EXPECT_EQ(aufrufe[0].size, 12);
    EXPECT_EQ(aufrufe[0].overlap, 4);
    // The non-numeric substack_x_y falls back to size 15 and overlap 2.
    EXPECT_EQ(aufrufe[1].size, 15);
    EXPECT_EQ(aufrufe[1].overlap, 2);
    // The P1 variant's flags reach the next stack.
    EXPECT_EQ(aufrufe[3].a.op, CommanderOp::Simple2);
    // p1sh starts no stack of its own; it switches the flags to SE off, SI off and shift on for
    // the s2 line that follows.
    EXPECT_FALSE(aufrufe[3].se);
    EXPECT_FALSE(aufrufe[3].si);
    EXPECT_TRUE(aufrufe[3].sh);
    EXPECT_EQ(aufrufe[4].a.op, CommanderOp::ShiftSE);
    EXPECT_EQ(aufrufe[5].a.geometrie, 4);
    EXPECT_EQ(aufrufe[6].a.op, CommanderOp::P148);
    EXPECT_NE(aufrufe[3].info.find(" (S2 focus stack)"), std::string::npos);
    EXPECT_NE(log().find("All command lines processed"), std::string::npos);
    EXPECT_NE(log().find("(7 of 7 Lines)"), std::string::npos);
}

TEST_F(CommanderLauf, FaultyLinesAreLoggedAndTheRunGoesOn) {
    // A comment, an empty line, an unknown word and an image-less folder come before one valid
    // line; each is logged, and only the last one starts an operation.
    const std::vector<std::string> lines = {"// note", "", "bogus <" + serie.string() + ">",
                                            L(leer, "s1"), L(serie, "s1")};
    // Answers yes to "Open logfile?", so the log is shown exactly once.
    host.beiFrage = [](const HeadlessHost::Meldung&) { return true; };
    EXPECT_FALSE(doAllCommands(lines, true, env, ops));
    EXPECT_EQ(aufrufe.size(), 1u);
    EXPECT_TRUE(
        fettRot("Line: bogus <" + serie.string() + ">  -  Error: bogus ist not a valid command"));
    EXPECT_NE(log().find("Comment: // note"), std::string::npos);
    EXPECT_NE(log().find("Empty line"), std::string::npos);
    EXPECT_NE(log().find("Folder: " + leer.string() + ": No images found"), std::string::npos);
    ASSERT_FALSE(host.meldungen.empty());
    EXPECT_EQ(host.meldungen.back().text,
              "Errors occured\r\nYou can find details in the log\r\nOpen logfile?");
    EXPECT_EQ(logGezeigt, 1);
    // After the run the global action and commander flags and the indentation are back to their
    // resting values.
    EXPECT_FALSE(gflag_aktion);
    EXPECT_FALSE(flagb_commander);
    EXPECT_EQ(gb_Einzugnum, 0);
}

TEST_F(CommanderLauf, CheckModeStartsNothingButReportsBadSetting) {
    const std::vector<std::string> lines = {L(serie, "s1"), "structure <abc>"};
    // In check mode no operation starts, but the bad setting still turns the result false and is
    // shown bold red.
    EXPECT_FALSE(doAllCommands(lines, false, env, ops));
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_NE(log().find("Checking. Command: s1; folder: " + serie.string() + "; Line ok."),
              std::string::npos);
    EXPECT_TRUE(fettRot("(parameter error)"));

    ProtokollRichEd().Clear();
    host.meldungen.clear();
    EXPECT_TRUE(doAllCommands({L(serie, "s1")}, false, env, ops));
    EXPECT_NE(log().find("All command lines checked"), std::string::npos);
    ASSERT_EQ(host.meldungen.size(), 1u);
    // A clean check ends with a single message box.
    EXPECT_EQ(host.meldungen[0].text, "A rough check revealed no problems");
}

TEST_F(CommanderLauf, EscDuringLineTwoStopsBeforeLineThree) {
    std::vector<std::string> lines(5, L(serie, "s1"));
    // Setting the abort flag during the second call stops the run before line three starts.
    beiAufruf = [](size_t n) {
        if (n == 2) flagb_abbruch = true;
    };
    doAllCommands(lines, true, env, ops);
    EXPECT_EQ(aufrufe.size(), 2u);
    EXPECT_EQ(log().find("(3 of 5 Lines)"), std::string::npos);
    EXPECT_NE(log().find("All command lines processed (canceled by user)"), std::string::npos);
    ASSERT_FALSE(host.meldungen.empty());
    EXPECT_NE(host.meldungen.back().text.find(" (canceled by user)"), std::string::npos);
}

TEST_F(CommanderLauf, AnOperationsExceptionEndsTheRunLoggedWithItsLine) {
    ops[CommanderOp::Simple2] = [](const std::vector<std::string>&, const std::string&,
                                   const CommanderAufruf&) -> bool {
        // The replaced s2 records nothing and throws, so the empty call list also shows that the
        // s1 line after it never ran.
        throw std::runtime_error("disk full");
    };
    const std::vector<std::string> lines = {L(serie, "s2"), L(serie, "s1")};
    EXPECT_FALSE(doAllCommands(lines, true, env, ops));
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_TRUE(fettRot("Line: " + L(serie, "s2")));
    EXPECT_NE(log().find("disk full"), std::string::npos);
    ASSERT_FALSE(host.meldungen.empty());
    EXPECT_NE(host.meldungen.back().text.find("Errors occured"), std::string::npos);
    EXPECT_EQ(gb_Einzugnum, 0);
    EXPECT_FALSE(gflag_aktion);
}

// Memory that could not be had is said so on the line's red line, once.
TEST_F(CommanderLauf, AnOperationWithoutMemoryEndsTheRunWithOneLineSayingSo) {
    ops[CommanderOp::Simple2] = [](const std::vector<std::string>&, const std::string&,
                                   const CommanderAufruf&) -> bool {
        // The exception for memory that could not be had is reported as its own message on the
        // line's red entry, once, without the generic exception text.
        throw TIEBitmapKeinSpeicher(6000, 4000, ie48RGB);
    };
    EXPECT_FALSE(doAllCommands({L(serie, "s2"), L(serie, "s1")}, true, env, ops));
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_TRUE(fettRot("Line: " + L(serie, "s2") +
                        "  -  Not enough memory for 6000 x 4000 pixels (138 MB)"));
    const size_t p = log().find("Not enough memory");
    EXPECT_EQ(log().find("Not enough memory", p + 1), std::string::npos);
    EXPECT_EQ(log().find("exception occured"), std::string::npos);
    EXPECT_FALSE(gflag_aktion);
}

TEST_F(CommanderLauf, AFailedOperationIsAnErrorOfItsLineAndLaterLinesStillRun) {
    ops[CommanderOp::Simple2] = [this](const std::vector<std::string>&, const std::string&,
                                       const CommanderAufruf&) {
        aufrufe.push_back({});
        return false;
    };
    const std::vector<std::string> lines = {L(serie, "s2"), L(serie, "s2"), L(serie, "s1")};
    // Answering no keeps the log closed, and the message box is still the only one shown.
    host.beiFrage = [](const HeadlessHost::Meldung&) { return false; };
    EXPECT_FALSE(doAllCommands(lines, true, env, ops));
    EXPECT_EQ(aufrufe.size(), 3u);
    EXPECT_TRUE(fettRot("Line: " + L(serie, "s2") + "  -  Error: "));
    EXPECT_NE(log().find("the operation failed"), std::string::npos);
    // After an error the run does not log the "all processed" summary.
    EXPECT_EQ(log().find("All command lines processed"), std::string::npos);
    ASSERT_EQ(host.meldungen.size(), 1u);
    EXPECT_EQ(host.meldungen[0].text,
              "Errors occured\r\nYou can find details in the log\r\nOpen logfile?");
    EXPECT_FALSE(gflag_aktion);
    EXPECT_EQ(gb_Einzugnum, 0);
}

TEST_F(CommanderLauf, AnOperationStoppedByEscIsNoError) {
    // The operation reports false but has set the abort flag, so the run counts it as a user
    // cancel, returns true and stops before line two.
    ops[CommanderOp::Simple1] = [](const std::vector<std::string>&, const std::string&,
                                   const CommanderAufruf&) {
        flagb_abbruch = true;
        return false;
    };
    EXPECT_TRUE(doAllCommands({L(serie, "s1"), L(serie, "s1")}, true, env, ops));
    EXPECT_EQ(log().find("the operation failed"), std::string::npos);
    EXPECT_EQ(log().find("(2 of 2 Lines)"), std::string::npos);
}

TEST_F(CommanderLauf, AMissingOperationIsAnError) {
    // A command whose operation is missing from the table is logged as an error instead of being
    // skipped.
    ops.erase(CommanderOp::HDR);
    EXPECT_FALSE(doAllCommands({L(serie, "hdr")}, true, env, ops));
    EXPECT_TRUE(fettRot("(operation not available)"));
}

TEST_F(CommanderLauf, CommandLogHoldsStartInfoLinesAndRule) {
    const fs::path p = tmp.path() / "cmd.txt";
    gb_CommandLogDatei = TextWriter::CreateNew(p);
    doAllCommands({"", "nonsense"}, false, env, ops);
    // Resetting the writer closes the file, so its content is complete before it is read back.
    gb_CommandLogDatei.reset();
    std::ifstream in(p, std::ios::binary);
    const std::string t{std::istreambuf_iterator<char>(in), {}};
    // A check run writes a blank line, a header with the line count, one padded entry per line
    // with its position, and a closing rule of 71 '=' characters, all with CRLF endings.
    const std::string erwartet =
        "\r\nChecking 2 command lines\r\n"
        "Checking           (1 of 2 Lines)\r\n"
        "Checking nonsense          (2 of 2 Lines)\r\n\r\n" +
        std::string(71, '=') + "\r\n";
    EXPECT_EQ(t, erwartet);
}

TEST(CommanderFuzz, RandomLinesNeverCrashAndParameterErrorsStandAlone) {
    brivel_test::TempDir tmp;
    fs::create_directories(tmp.path() / "d");
    std::ofstream(tmp.path() / "d" / "x.jpg") << "x";
    const std::vector<std::string> teile = {"<",
                                            ">",
                                            "_",
                                            " ",
                                            "\t",
                                            "1",
                                            "0",
                                            "99",
                                            "-3",
                                            "s1",
                                            "substack",
                                            "structure",
                                            "sharpness",
                                            "p1sh",
                                            "hdr",
                                            "//",
                                            "\xC3\xA4",
                                            "\xE2\x82\xAC",
                                            "\xFF",
                                            "\xC3",
                                            tmp.path().string() + "/d",
                                            "/nonexistent",
                                            "abc"};
    // The fixed seed makes every generated line repeat from run to run.
    std::mt19937 rng(20);
    CommanderUmgebung env;
    CommanderOperationen ops;  // none: nothing runs
    for (int k = 0; k < 3000; ++k) {
        std::string line;
        // Every hundredth line is built from up to 399 pieces and the rest from up to 11, so a few
        // very long lines are mixed with many short ones.
        const int n = static_cast<int>(rng() % (k % 100 == 0 ? 400 : 12));
        for (int i = 0; i < n; ++i) line += teile[rng() % teile.size()];
        SCOPED_TRACE(line);
        const CommanderZeile z = CommanderZeileZerlegen(line);
        std::vector<std::string> files;
        const CommanderErgebnis e = CommanderZeileAusfuehren(z, false, files, env, ops);
        // A parameter error never comes together with an invalid command or a folder error.
        if (e.parameterFehler) {
            EXPECT_FALSE(e.ungueltig);
            EXPECT_FALSE(e.ordnerFehler);
        }
        // Building the error text must not crash for any parsed line, even when no flag is set.
        CommanderFehlertext(e, z);
    }
}

TEST_F(CommanderLauf, SubstackLineRunsTheSubStacksWithItsSizeAndOverlap) {
    const fs::path d = tmp.path() / "sub";
    commander_test::HelligkeitsReihe(d, 9);
    // Runs the real operations on nine generated files, so the output files on disk are checked
    // rather than recorded calls.
    EXPECT_TRUE(doAllCommands({L(d, "substack_5_1")}, true, env, CommanderStandardOperationen()));
    // 9 files in ranges of 5 overlapping by 1: 0..4 and 4..8.
    const fs::path projekt = d / "brivel";
    EXPECT_TRUE(fs::exists(projekt / "Substacks" / "substack000.tif"));
    EXPECT_TRUE(fs::exists(projekt / "Substacks" / "substack001.tif"));
    EXPECT_FALSE(fs::exists(projekt / "Substacks" / "substack002.tif"));
    // Exactly one file whose name starts with "Simple2" is written to the project folder.
    EXPECT_EQ(commander_test::DateienMitAnfang(projekt, "Simple2"), 1);
    EXPECT_NE(log().find("substack done;  Duration: "), std::string::npos);
    EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [](const std::string& t) {
        return t.find(" (substack)") != std::string::npos;
    }));
}

TEST_F(CommanderLauf, HdrLineTakesTheTrackValuesAndFlagsItsRun) {
    // Supplies the values the HDR line reads from its controls.
    env.hdrWerte = [](int& fak, int& max, int& structure) {
        fak = 60;
        max = 100;
        structure = 15;
    };
    CommanderAufruf gesehen{};
    bool aktiv = false;
    ops[CommanderOp::HDR] = [&](const std::vector<std::string>&, const std::string&,
                                const CommanderAufruf& a) {
        gesehen = a;
        // Captures the HDR flag while the operation runs, to show that it is set only during the
        // call.
        aktiv = flagb_HDRaktiv;
        return true;
    };
    EXPECT_TRUE(doAllCommands({L(serie, "hdr")}, true, env, ops));
    EXPECT_TRUE(aktiv);
    EXPECT_FALSE(flagb_HDRaktiv);
    EXPECT_EQ(gesehen.hdrFak, 60);
    EXPECT_EQ(gesehen.hdrFakMax, 100);
    // The structure value 15 reaches the operation divided by ten, as 1.5.
    EXPECT_FLOAT_EQ(gesehen.hdrStruktur, 1.5f);

    // An exception inside the HDR stack still clears the flag.
    ops[CommanderOp::HDR] = [](const std::vector<std::string>&, const std::string&,
                               const CommanderAufruf&) -> bool {
        throw std::runtime_error("no memory");
    };
    EXPECT_FALSE(doAllCommands({L(serie, "hdr")}, true, env, ops));
    // The HDR flag is cleared even when the operation throws.
    EXPECT_FALSE(flagb_HDRaktiv);

    // The program's own row runs the HDR stack.
    const fs::path d = tmp.path() / "hdr";
    commander_test::HelligkeitsReihe(d, 3);
    EXPECT_TRUE(doAllCommands({L(d, "HDR")}, true, env, CommanderStandardOperationen()));
    // The real HDR run writes exactly one file for each of the five name prefixes.
    for (const char* p : {"HDR_A1_", "HDR_A2_", "HDR_A3_", "HDR_A0_", "HDR_Line_"})
        EXPECT_EQ(commander_test::DateienMitAnfang(d / "brivel", p), 1) << p;
}

}  // namespace
