/*
 * Tests the RTF side of the log document: saving runs with their fonts, colours and styles and
 * reading them back, reading RTF written by other programs, and refusing input whose numbers or
 * size exceed fixed limits. beispiel builds a document that mixes styles, colours, fonts, sizes
 * and non-ASCII text. It serves both as content to save and as content that a refused load must
 * leave untouched. A save goes through a temporary file beside the target, named with the process
 * id; the tests check that this file is removed afterwards and that a link at its place is never
 * followed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "foundation/Farben.h"
#include "foundation/LogDocument.h"
#include "foundation/RtfReader.h"
#include "foundation/RtfWriter.h"
#include "support/TestSupport.h"

// Lets gtest print a LogRun in failure messages when runs are compared.
void PrintTo(const LogRun& r, std::ostream* os) {
    *os << "{\"" << r.text << "\" styles " << r.styles << " color " << r.color << " " << r.fontName
        << " " << r.height << "}";
}

namespace {

LogDocument beispiel() {
    LogDocument doc;
    // Braces and backslashes in the text must be escaped on save and read back unchanged.
    doc.Append("09:05:03.042 - \tStart {x} C:\\a\\b\r\n", 0, "Courier New", clBlack, -13);
    doc.Append(
        "Fehler: Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x82\xAC \xF0\x9F\x93\xB7\r\n",
        fsBold, "Courier New", clRed, -13);
    doc.Append("\r\n", 0, "Courier New", clBlack, -13);
    doc.Append("navy 16px\r\n", 0, "Consolas", clNavy, -16);
    // Starts with a digit right after a line break. In RTF, a digit straight after \par would be
    // read as that control word's number, so the writer must end the control word first.
    doc.Append("1 digit after par", fsBold, "Courier New", clPurple, -13);
    return doc;
}

TEST(Rtf, FileReadsBackAsSameTextAndFormats) {
    brivel_test::TempDir dir;
    const LogDocument doc = beispiel();
    doc.SaveToRtf(dir / "log.rtf");

    std::ifstream in(dir / "log.rtf", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string rtf = ss.str();
    ASSERT_TRUE(IsRtf(rtf));
    for (char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "RTF is 7-bit text";
    EXPECT_EQ(RtfToPlainText(rtf), doc.PlainText());

    LogDocument back;
    back.LoadFromFile(dir / "log.rtf");
    // The loaded runs must equal the saved ones, formats included.
    EXPECT_EQ(back.Runs(), doc.Runs());
    // The temporary file named with the process id is gone after the save.
    EXPECT_FALSE(std::filesystem::exists(dir / ("log.rtf.tmp" + std::to_string(::getpid()))));
}

// A log file is read only when it is a regular file within the cap; anything else is refused
// with its reason and the content stays.
TEST(Rtf, OnlyALogWithinTheCapIsRead) {
    brivel_test::TempDir dir;
    const std::filesystem::path gross = dir / "log.rtf";
    std::ofstream(gross).close();
    // One byte past kLogDocumentMaxBytes; the message still shows the same rounded size as the
    // cap.
    std::filesystem::resize_file(gross, kLogDocumentMaxBytes + 1);  // sparse: no disk used
    struct Fall {
        std::filesystem::path datei;
        std::string grund;
    };
    for (const Fall& f : {Fall{gross, "the file is too large (128 MB; at most 128 MB)"},
                          Fall{dir.path(), "the path is a folder, not a file"},
                          Fall{dir / "fehlt.rtf", "the file does not exist"}}) {
        LogDocument doc = beispiel();
        try {
            doc.LoadFromFile(f.datei);
            ADD_FAILURE() << f.datei << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot read file " + f.datei.string() +
                                                 ": " + f.grund);
        }
        // A refused load leaves the document as it was.
        EXPECT_EQ(doc.Runs(), beispiel().Runs());
    }
}

TEST(Rtf, EmptyDocumentIsValid) {
    const std::string rtf = LogDocument().ToRtf();
    EXPECT_TRUE(IsRtf(rtf));
    EXPECT_EQ(RtfToPlainText(rtf), "");
}

TEST(Rtf, ReadsWordProcessorDocuments) {
    // Shaped like the output of a word processor: tables, ignorable groups, 8-bit escapes,
    // \u with a fallback character, and a field whose instruction is not text.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1 "
        "Consolas{\\*\\falt X};}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
        "{\\*\\generator Riched20 10.0;}{\\info{\\title T}}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\f0\\fs22 s1 <C:\\\\Bilder\\\\Serie>\\par\r\n"
        "{\\b\\cf1 fett}\\cf2  M\\'fcller \\u8364?\\tab x\\line\r\n"
        "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\par\r\n"
        "// Kommentar\\par\r\n}";
    EXPECT_EQ(
        RtfToPlainText(rtf),
        "s1 <C:\\Bilder\\Serie>\r\nfett M\xC3\xBCller \xE2\x82\xAC\tx\r\nlink\r\n// Kommentar\r\n");
    // runs[1] is the bold group using colour 1 of the table; runs[2] keeps colour 2 after the
    // group closes.
    const auto runs = RtfToRuns(rtf);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "fett");
    EXPECT_EQ(runs[1].styles, fsBold);
    EXPECT_EQ(runs[1].color, clRed);
    EXPECT_EQ(runs[1].fontName, "Calibri");
    EXPECT_EQ(runs[2].color, clNavy);
}

TEST(Rtf, PlainTextPassesThrough) {
    std::string text, reason;
    ASSERT_TRUE(RtfOderTextZuText("s1 <a>\r\n// x", text, reason)) << reason;
    EXPECT_EQ(text, "s1 <a>\r\n// x");
    // IsRtf needs the "{\rtf" opening; the three bytes in front of it in the next case are
    // accepted.
    EXPECT_FALSE(IsRtf("rtf1"));
    EXPECT_TRUE(IsRtf("\xEF\xBB\xBF{\\rtf1 x}"));
}

// Repeats teil n times, reserving the space once so large inputs are built in a single allocation.
std::string wiederholt(const std::string& teil, size_t n) {
    std::string s;
    s.reserve(teil.size() * n);
    for (size_t i = 0; i < n; ++i) s += teil;
    return s;
}

// Numbers from the file index nothing and size nothing: the reader neither throws nor
// allocates by them.
TEST(Rtf, NumbersFromTheDocumentAreNotTrusted) {
    struct Fall {
        const char* name;
        std::string rtf;
        std::string text;
        std::string font;
        unsigned color;
    };
    const Fall faelle[] = {
        {"huge font number", "{\\rtf1{\\fonttbl{\\f2000000000 Arial;}}hello\\par}", "hello\r\n", "",
         clBlack},
        {"large font number used", "{\\rtf1{\\fonttbl{\\f150000000 Arial;}}\\f150000000 hi}", "hi",
         "Arial", clBlack},
        {"font number beyond 64 bits",
         "{\\rtf1{\\fonttbl{\\f99999999999999999999999 Arial;}}\\f99999999999999999999999 hi}",
         "hi", "Arial", clBlack},
        {"negative font number", "{\\rtf1{\\fonttbl{\\f-5 Arial;}{\\f0 Sans;}}\\f-5 hi}", "hi",
         "Sans", clBlack},
        {"huge colour index", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf2000000000 x}", "x",
         "", clBlack},
        {"colour index in the table", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 x}", "x",
         "", clRed},
        {"code point beyond Unicode", "{\\rtf1 a\\u2000000000?b}",
         "a\xEF\xBF\xBD"
         "b",
         "", clBlack},
        {"huge skip count", "{\\rtf1\\uc2000000000 \\u65 abc}", "A", "", clBlack},
        {"huge font size", "{\\rtf1\\fs-99999999999 x\\fs99999999999 y}", "xy", "", clBlack},
        {"long font name is cut", "{\\rtf1{\\fonttbl{\\f0 " + std::string(5000, 'N') + ";}}x}", "x",
         std::string(255, 'N'), clBlack},
    };
    for (const Fall& f : faelle) {
        std::vector<LogRun> runs;
        std::string reason;
        // RtfLesen reports failure through its return value and reason instead of throwing.
        ASSERT_TRUE(RtfLesen(f.rtf, runs, reason)) << f.name << ": " << reason;
        std::string text;
        for (const LogRun& r : runs) text += r.text;
        EXPECT_EQ(text, f.text) << f.name;
        ASSERT_FALSE(runs.empty()) << f.name;
        EXPECT_EQ(runs.back().fontName, f.font) << f.name;
        EXPECT_EQ(runs.back().color, f.color) << f.name;
    }
}

TEST(Rtf, DocumentsBeyondTheLimitsAreRefusedWithAReason) {
    struct Fall {
        const char* name;
        std::string rtf;
        const char* grund;
    };
    // Runs of 24 bytes each from a few input bytes: a font name too long for the short-string
    // buffer and a style that changes with every character.
    const std::string runBombe = "{\\rtf1{\\fonttbl{\\f0 " + std::string(200, 'F') + ";}}" +
                                 wiederholt("\\b a\\b0 a", 100000) + "}";
    // Nesting depth and the number of runs for the input size are both capped; each case goes past
    // one of the caps.
    const Fall faelle[] = {
        {"deep nesting", "{\\rtf1 " + wiederholt("{", 100000) + "x}", "nested deeper"},
        {"runs out of proportion", runBombe, "formatting changes too often"},
    };
    brivel_test::TempDir dir;
    for (const Fall& f : faelle) {
        std::vector<LogRun> runs;
        std::string reason;
        EXPECT_FALSE(RtfLesen(f.rtf, runs, reason)) << f.name;
        EXPECT_NE(reason.find(f.grund), std::string::npos) << f.name << ": " << reason;
        // RtfToRuns reports the same refusals by throwing.
        EXPECT_THROW(RtfToRuns(f.rtf), std::runtime_error) << f.name;

        // The log window keeps its content and learns why.
        std::ofstream(dir / "log.rtf", std::ios::binary) << f.rtf;
        LogDocument doc = beispiel();
        try {
            doc.LoadFromFile(dir / "log.rtf");
            ADD_FAILURE() << f.name << ": loaded";
        } catch (const std::runtime_error& e) {
            // The message names both the file and the reason.
            EXPECT_NE(std::string(e.what()).find("log.rtf"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(f.grund), std::string::npos) << e.what();
        }
        EXPECT_EQ(doc.Runs(), beispiel().Runs()) << f.name;
    }
}

// The program's own save, with one run per character and a long font name, must stay within the
// cap that refuses runBombe above.
TEST(Rtf, AnOwnLogThatChangesFormatEveryCharacterReadsBack) {
    LogDocument doc;
    for (int i = 0; i < 20000; ++i)
        doc.Append(std::string(1, static_cast<char>('a' + i % 26)), i % 2 ? fsBold : 0,
                   "Courier New Extra Wide Font", i % 3 ? clRed : clNavy, -13);
    std::vector<LogRun> runs;
    std::string reason;
    ASSERT_TRUE(RtfLesen(doc.ToRtf(), runs, reason)) << reason;
    EXPECT_EQ(runs, doc.Runs());
}

TEST(LogDocument, LastLineAndDelete) {
    LogDocument doc;
    int deletes = 0;
    std::string appended;
    // The listener receives the appended run for Appended and counts each LastLineDeleted.
    doc.AddListener([&](LogDocument::Change c, const LogRun* r) {
        if (c == LogDocument::Change::LastLineDeleted) ++deletes;
        if (c == LogDocument::Change::Appended) appended += r->text;
    });
    // An empty document has an empty last line and nothing to delete.
    EXPECT_EQ(doc.LastLine(), "");
    EXPECT_FALSE(doc.DeleteLastLine());
    doc.Append("one\r\n", 0, "F", clBlack, -13);
    doc.Append("tw", fsBold, "F", clRed, -13);
    doc.Append("o\r\n\r\n", 0, "F", clBlack, -13);
    EXPECT_EQ(appended, "one\r\ntwo\r\n\r\n");
    // The trailing blank line is passed over: "two" is the last line although it came in two runs.
    // Deleting it removes "two\r\n" and keeps the blank line.
    EXPECT_EQ(doc.LastLine(), "two");
    ASSERT_TRUE(doc.DeleteLastLine());
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(doc.PlainText(), "one\r\n\r\n");
    // The runs that remain are merged again.
    ASSERT_EQ(doc.Runs().size(), 1u);
    // The second delete removes "one", again keeping the blank line.
    ASSERT_TRUE(doc.DeleteLastLine());
    EXPECT_EQ(doc.PlainText(), "\r\n");
}

// A link another program put where the save's temporary goes is replaced, never written
// through; the file it points to keeps its bytes.
TEST(LogDocument, SaveNeverWritesThroughALinkAtItsTemporary) {
    // aussen is a second folder, so the link points outside the folder being saved into.
    brivel_test::TempDir dir, aussen;
    const std::filesystem::path opfer = aussen / "photo.jpg";
    { std::ofstream(opfer, std::ios::binary) << "user data"; }
    std::filesystem::path tmp = dir / "log.rtf";
    // The temporary name is the target name plus ".tmp" and the process id.
    tmp += ".tmp" + std::to_string(::getpid());
    std::filesystem::create_symlink(opfer, tmp);
    beispiel().SaveToRtf(dir / "log.rtf");
    std::ifstream in(opfer, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "user data");
    // symlink_status looks at the link itself, so this fails if the link is left behind, even when
    // it points nowhere.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(tmp)));
    LogDocument d;
    d.LoadFromFile(dir / "log.rtf");
    EXPECT_EQ(d.PlainText(), beispiel().PlainText());
}

TEST(LogDocument, SaveFailureIsReported) {
    brivel_test::TempDir dir;
    // The target's folder does not exist, so the save throws.
    EXPECT_THROW(beispiel().SaveToRtf(dir / "missing" / "log.rtf"), std::runtime_error);
    LogDocument d;
    EXPECT_THROW(d.LoadFromFile(dir / "none.rtf"), std::runtime_error);
}

}  // namespace
