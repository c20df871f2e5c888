/*
 * Tests the command file functions against temporary files. Saving and then loading, or loading
 * for an append, must give back the exact lines. Append must also read plain text files with CRLF
 * endings, a byte order mark, non-UTF-8 bytes or a cut-off multibyte sequence. Every failure must
 * leave both the target file and the caller's vector as they were. Pipes, folders, files over
 * kCommandDateiMaxBytes and deeply nested RTF must be refused at once, with the file name and a
 * reason.
 */
#include "workbench/CommandDatei.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Binary mode stops newline translation, so each test case's bytes reach the disk exactly as
// written.
void schreiben(const fs::path& p, const std::string& c) { std::ofstream(p, std::ios::binary) << c; }
std::string lesen(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file as raw bytes, for comparing it byte for byte after a failed save.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CommandDatei, SaveThenLoadGivesTheSameLines) {
    brivel_test::TempDir tmp;
    // The lines include a comment, an empty line, non-ASCII path bytes and leading blank and tab
    // characters, so the round trip must keep each of them unchanged.
    const std::vector<std::string> lines = {"// series", "",
                                            "s1 </t/{a}\\b/M\xC3\xBC"
                                            "cke \xE2\x82\xAC>",
                                            "substack_12_3 </t/x>", "  \tp1 <C>"};
    const fs::path f = tmp / "a.cmf";
    std::string reason;
    ASSERT_TRUE(CommandDateiSpeichern(f, lines, reason)) << reason;
    std::vector<std::string> back;
    ASSERT_TRUE(CommandDateiLaden(f, back, reason)) << reason;
    EXPECT_EQ(back, lines);
    // Append takes a saved file's command lines too.
    std::vector<std::string> app;
    ASSERT_TRUE(CommandDateiAnhaengenLesen(f, app, reason)) << reason;
    EXPECT_EQ(app, lines);
}

TEST(CommandDatei, AppendDecodesPlainText) {
    brivel_test::TempDir tmp;
    struct Fall {
        std::string inhalt;
        std::vector<std::string> lines;
    };
    const std::vector<Fall> faelle = {
        {"s1 <C:\\a>\r\ns2 <C:\\b>\r\n", {"s1 <C:\\a>", "s2 <C:\\b>"}},
        {"\xEF\xBB\xBFs1 </t/\xC3\xA4>\n", {"s1 </t/\xC3\xA4>"}},
        {"s1 </t/\xE4\x80>", {"s1 </t/\xC3\xA4\xE2\x82\xAC>"}},  // not UTF-8: Windows-1252
        {"s1 </t/\xC3", {"s1 </t/\xC3\x83"}},                    // truncated sequence
    };
    for (const auto& f : faelle) {
        schreiben(tmp / "p.txt", f.inhalt);
        std::vector<std::string> lines;
        std::string reason;
        ASSERT_TRUE(CommandDateiAnhaengenLesen(tmp / "p.txt", lines, reason));
        EXPECT_EQ(lines, f.lines) << f.inhalt;
    }
}

TEST(CommandDatei, FailuresKeepFilesAndLines) {
    brivel_test::TempDir tmp;
    std::string reason;
    std::vector<std::string> lines = {"keep"};
    // A missing file fails with a reason, and the vector still holds its earlier content.
    EXPECT_FALSE(CommandDateiLaden(tmp / "missing.cmf", lines, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(lines, std::vector<std::string>{"keep"});

    const fs::path f = tmp / "old.cmf";
    schreiben(f, "old");
    // The file is made read-only, so the save must fail and leave the old content in place.
    chmod(f.c_str(), 0444);
    EXPECT_FALSE(CommandDateiSpeichern(f, {"new"}, reason));
    EXPECT_EQ(lesen(f), "old");
}

// Load and Append refuse at once what is no readable command file, name it, and keep lines.
TEST(CommandDatei, HostileFilesAreRefusedWithoutWaiting) {
    brivel_test::TempDir tmp;
    // A FIFO with no writer would block a plain read, so the readers have to refuse it from its
    // file type, before they open it.
    ASSERT_EQ(mkfifo((tmp / "pipe.cmf").c_str(), 0600), 0);
    fs::create_directory(tmp / "folder.cmf");
    // One byte over the cap, which is enough to be refused as too large.
    schreiben(tmp / "big.cmf", std::string(kCommandDateiMaxBytes + 1, 'x'));
    // RTF whose font table has a very large font number; below, both readers still take its text
    // as the single line "hello".
    schreiben(tmp / "fonts.cmf", "{\\rtf1{\\fonttbl{\\f2000000000 Arial;}}hello\\par}");
    schreiben(tmp / "deep.cmf", "{\\rtf1 " + std::string(5000, '{') + "s1 <x>\\par}");
    struct Fall {
        const char* datei;
        const char* grund;
    };
    const Fall faelle[] = {
        {"pipe.cmf", "pipe"},
        {"folder.cmf", "folder"},
        {"big.cmf", "too large"},
        {"deep.cmf", "nested deeper"},
    };
    using Leser = bool (*)(const fs::path&, std::vector<std::string>&, std::string&);
    // Runs every case through Load and through Append, so both readers meet the same refusals.
    for (Leser lesen : {Leser{CommandDateiLaden}, Leser{CommandDateiAnhaengenLesen}}) {
        for (const Fall& f : faelle) {
            std::vector<std::string> lines = {"keep"};
            std::string reason;
            EXPECT_FALSE(lesen(tmp / f.datei, lines, reason)) << f.datei;
            EXPECT_NE(reason.find(f.datei), std::string::npos) << reason;
            EXPECT_NE(reason.find(f.grund), std::string::npos) << reason;
            EXPECT_EQ(lines, std::vector<std::string>{"keep"}) << f.datei;
        }
        // A font number that once asked for gigabytes reads as text.
        std::vector<std::string> lines;
        std::string reason;
        ASSERT_TRUE(lesen(tmp / "fonts.cmf", lines, reason)) << reason;
        EXPECT_EQ(lines, std::vector<std::string>{"hello"});
    }
    // A file at the cap is still read; an empty one gives no lines.
    schreiben(tmp / "cap.cmf", std::string(kCommandDateiMaxBytes - 1, 'x') + "\n");
    schreiben(tmp / "empty.cmf", "");
    std::vector<std::string> lines;
    std::string reason;
    ASSERT_TRUE(CommandDateiLaden(tmp / "cap.cmf", lines, reason)) << reason;
    EXPECT_EQ(lines.size(), 1u);
    // The vector still holds the cap file's line here, so an empty result shows that Load replaces
    // the caller's lines rather than adding to them.
    ASSERT_TRUE(CommandDateiLaden(tmp / "empty.cmf", lines, reason)) << reason;
    EXPECT_TRUE(lines.empty());
}

TEST(CommandDatei, AddedLineStartsOnItsOwnLine) {
    // The added line always ends with a newline, and a newline is put in front of it only when the
    // text so far lacks one.
    EXPECT_EQ(CommanderZeileAnfuegen("", "S2 <x>"), "S2 <x>\n");
    EXPECT_EQ(CommanderZeileAnfuegen("s1 <a>", "S2 <x>"), "s1 <a>\nS2 <x>\n");
    EXPECT_EQ(CommanderZeileAnfuegen("s1 <a>\n", "S2 <x>"), "s1 <a>\nS2 <x>\n");
}

}  // namespace
