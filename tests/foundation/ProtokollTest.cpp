/*
 * Tests the log writers. Each line goes to the program log window, its mirror document and the
 * run's text log, with a time stamp, indentation, style and colour; the command log gets its own
 * lines. A fixture installs a recording host and fresh writers for both text logs in a temporary
 * folder, and clears the windows and the indentation, so every test starts empty. The host records
 * the label calls so the info-label variants can be checked in order. The last test injects write
 * errors to show that a failing file is given up once while the windows carry on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "support/TestSupport.h"

namespace {

// Records each label call as a string. messageBox returns the default it is given, so no test
// waits for an answer.
class RecordingHost : public BrivelHost {
public:
    void processMessages() override {}
    void setInfoLinksText(const std::string& text) override { calls.push_back("text:" + text); }
    void setInfoLinksColor(unsigned color) override {
        calls.push_back("color:" + std::to_string(color));
    }
    void repaintInfoLinks() override { calls.push_back("repaint"); }
    bool messageBox(MessageKind, const std::string&, const std::string&, bool d) override {
        return d;
    }
    std::vector<std::string> calls;
};

std::string lesen(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Time stamp with milliseconds followed by " - "; the info-label variants are checked against a
// stamp without milliseconds.
const std::string kStempel = R"(\d\d:\d\d:\d\d\.\d\d\d - )";

// Whole-string match with ECMAScript syntax; a regular expression that is escaped literally.
::testing::AssertionResult Passt(const std::string& text, const std::string& re) {
    if (std::regex_match(text, std::regex(re))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not match " << re;
}

// Puts a backslash before each regex metacharacter ($& inserts the match), so a fixed text such as
// "Aktion beendet (canceled by user)" matches literally inside a pattern.
std::string Woertlich(const std::string& s) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

class ProtokollTest : public ::testing::Test {
protected:
    // The host is installed before anything is logged, so every label call is recorded. Both
    // writers are created new in this test's folder.
    void SetUp() override {
        ProtokollRichEd().Clear();
        RichEd0Dokument().Clear();
        Einzug0();
        setBrivelHost(&host);
        gb_LogDatei = TextWriter::CreateNew(dir / "log.txt");
        gb_CommandLogDatei = TextWriter::CreateNew(dir / "Commandlog.txt");
    }
    // Removes the host before the fixture's host member goes away, and drops both writers so their
    // files are closed.
    void TearDown() override {
        setBrivelHost(nullptr);
        gb_LogDatei.reset();
        gb_CommandLogDatei.reset();
        Einzug0();
    }
    std::string runLog() { return lesen(dir / "log.txt"); }
    std::string commandLog() { return lesen(dir / "Commandlog.txt"); }

    brivel_test::TempDir dir;
    RecordingHost host;
};

TEST_F(ProtokollTest, EmptyTextIsCrLfAloneInAllTargets) {
    Einzugrauf();
    // An empty text still ends with CR LF but gets neither a stamp nor the indentation from the
    // step above.
    Protokoll("");
    EXPECT_EQ(ProtokollRichEd().PlainText(), "\r\n");
    EXPECT_EQ(RichEd0Dokument().PlainText(), "\r\n");
    EXPECT_EQ(runLog(), "\r\n");  // flushed at once: readable while the writer is open
}

TEST_F(ProtokollTest, TimeStampedLinesWithIndentation) {
    Einzugrauf();
    Einzugrauf();
    // Two indentation steps put two tabs between the stamp and the text. The line of 61 '=' gets
    // the tabs but no stamp.
    Protokoll("x");
    Protokoll_Linie();
    const std::string text = ProtokollRichEd().PlainText();
    EXPECT_TRUE(Passt(text, kStempel + "\t\tx\r\n\t\t={61}\r\n"));
    EXPECT_EQ(runLog(), text);
    EXPECT_EQ(RichEd0Dokument().PlainText(), text);
    const LogRun& run = ProtokollRichEd().Runs().front();
    EXPECT_EQ(run.fontName, "Courier New");
    EXPECT_EQ(run.height, -13);
    EXPECT_EQ(run.color, clBlack);
    EXPECT_EQ(run.styles, 0u);
}

TEST_F(ProtokollTest, IndentationNeverBelowZero) {
    // Stepping down from zero stays at zero, and each step up adds one tab, so three steps up and
    // one down leave two tabs.
    Einzugrunter();
    EXPECT_EQ(gb_Einzugnum, 0);
    Einzugrauf();
    Einzugrunter();
    EXPECT_EQ(gb_Einzugnum, 0);
    EXPECT_EQ(gb_Einzug, "");
    for (int i = 0; i < 3; ++i) Einzugrauf();
    Einzugrunter();
    EXPECT_EQ(gb_Einzug, "\t\t");
    Einzug0();
    EXPECT_EQ(gb_Einzug, "");
}

TEST_F(ProtokollTest, BuildersStyleAndColour) {
    struct Fall {
        void (*fn)(const std::string&);
        TFontStyles styles;
        unsigned color;
        bool ortszeit;
    };
    // The infolinks variants also set the label, and they use the stamp without milliseconds.
    const Fall faelle[] = {
        {Protokollfett, fsBold, clBlack, false},
        {Protokollfettrot, fsBold, clRed, false},
        {Protokollfettgruen, fsBold, clGreen, false},
        {Protokollfettblau, fsBold, clNavy, false},
        {Protokollrot, 0, clRed, false},
        {Protokollgruen, 0, clGreen, false},
        {Protokollblau, 0, clNavy, false},
        {Protokoll_infolinksrot, 0, clRed, true},
        {Protokoll_infolinksgruen, 0, clGreen, true},
        {Protokoll_infolinksblau, 0, clNavy, true},
    };
    // One indentation step, so each text is expected as one tab followed by "t".
    Einzugrauf();
    for (const Fall& f : faelle) {
        ProtokollRichEd().Clear();
        f.fn("t");
        ASSERT_EQ(ProtokollRichEd().Runs().size(), 1u);
        const LogRun& r = ProtokollRichEd().Runs().front();
        EXPECT_EQ(r.styles, f.styles);
        EXPECT_EQ(r.color, f.color);
        const std::string stamp = f.ortszeit ? R"(\d\d:\d\d:\d\d - )" : kStempel;
        EXPECT_TRUE(Passt(r.text, stamp + "\tt\r\n"));
    }
    // Bold with an empty text still gets its time stamp.
    ProtokollRichEd().Clear();
    Protokollfett("");
    EXPECT_TRUE(Passt(ProtokollRichEd().PlainText(), kStempel + "\t\r\n"));
}

TEST_F(ProtokollTest, InfolinksVariantsSetTheLabel) {
    // The recorded label texts start with a space: "text: abc" means the host received " abc". An
    // empty text still gives a stamped log line.
    Protokoll_infolinks("");
    EXPECT_TRUE(Passt(ProtokollRichEd().PlainText(), kStempel + "\r\n"));
    infolinks("abc");
    Protokoll_infolinksrot("red");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"text: ", "repaint", "text: abc", "repaint",
                                                    "text: red", "repaint"}));
    // With no host installed, label calls are skipped.
    setBrivelHost(nullptr);
    infolinks("no host");  // nothing to do, no crash
}

TEST_F(ProtokollTest, MemoryLineBoldPurpleAndInCommandLog) {
    Einzugrauf();
    // The memory line is bold purple and has no stamp or indentation, despite the step above. The
    // command log gets the same text plus one extra CR LF.
    ProtokollSpeicher("Memory status:");
    ASSERT_EQ(ProtokollRichEd().Runs().size(), 1u);
    const LogRun& r = ProtokollRichEd().Runs().front();
    EXPECT_EQ(r.styles, fsBold);
    EXPECT_EQ(r.color, clPurple);
    EXPECT_TRUE(Passt(r.text, R"(Memory status: used memory: [0-9.]+\r\n)"));
    EXPECT_EQ(commandLog(), r.text + "\r\n");
    const std::string vorher = commandLog();
    // CommandProtokollSpeicher writes only to the command log; the unchanged run count shows the
    // window received nothing.
    CommandProtokollSpeicher("X");
    EXPECT_TRUE(Passt(commandLog().substr(vorher.size()), R"(X used memory: [0-9.]+\r\n\r\n)"));
    EXPECT_EQ(ProtokollRichEd().Runs().size(), 1u);  // the command log only
}

TEST_F(ProtokollTest, CommandLogWriters) {
    CommandProtokoll("a");
    CommandProtokollNL("b");
    CommandProtokollLinie();
    // CommandProtokoll adds no line break, so "a" and "b" share a line. The command-log line holds
    // 71 '=', where the window's holds 61.
    EXPECT_EQ(commandLog(), "ab\r\n" + std::string(71, '=') + "\r\n");
    EXPECT_EQ(ProtokollRichEd().PlainText(), "");
    gb_CommandLogDatei.reset();
    CommandProtokollNL("skipped");  // no writer: nothing happens
}

TEST_F(ProtokollTest, NoRunLogOutsideAStack) {
    gb_LogDatei.reset();
    // With no run-log writer, lines still reach both the window and its mirror.
    Protokoll("only windows");
    EXPECT_THAT(ProtokollRichEd().PlainText(), ::testing::HasSubstr("only windows"));
    EXPECT_EQ(ProtokollRichEd().PlainText(), RichEd0Dokument().PlainText());
}

TEST_F(ProtokollTest, AppendToLastLine) {
    Protokoll("first");
    Protokoll("second");
    // ProtokollLrot replaces the window's last line with that line plus the new text, as a single
    // red run.
    ProtokollLrot(" failed");
    const std::string text = ProtokollRichEd().PlainText();
    EXPECT_TRUE(Passt(text, kStempel + "first\r\n" + kStempel + "second failed\r\n"));
    const LogRun& last = ProtokollRichEd().Runs().back();
    EXPECT_EQ(last.color, clRed);
    EXPECT_TRUE(Passt(last.text, kStempel + "second failed\r\n"));
    // The run log and the mirror keep the old line and get the combined one after it.
    EXPECT_TRUE(Passt(runLog(), kStempel + "first\r\n" + kStempel + "second\r\n" + kStempel +
                                    "second failed\r\n"));
    EXPECT_EQ(RichEd0Dokument().PlainText(), runLog());
}

TEST_F(ProtokollTest, ClosingSequences) {
    struct Fall {
        bool infolinks;
        bool canceled;
        const char* text;
    };
    const Fall faelle[] = {
        {false, false, "Aktion beendet"},
        {false, true, "Aktion beendet (canceled by user)"},
        {true, false, "Operation completed"},
        {true, true, "Operation completed (canceled by user)"},
    };
    for (const Fall& f : faelle) {
        ProtokollRichEd().Clear();
        host.calls.clear();
        if (f.infolinks)
            EndeProtokoll_infolinks(f.canceled);
        else
            EndeProtokoll(f.canceled);
        // Each closing writes three runs: a blank line followed by the stamped text, a bold line
        // of 61 '=', and two empty lines.
        const auto& runs = ProtokollRichEd().Runs();
        ASSERT_EQ(runs.size(), 3u) << f.text;
        EXPECT_TRUE(Passt(runs[0].text, "\r\n" + kStempel + Woertlich(f.text) + "\r\n"));
        EXPECT_EQ(runs[1].text, std::string(61, '=') + "\r\n");
        EXPECT_EQ(runs[1].styles, fsBold);
        EXPECT_EQ(runs[2].text, "\r\n\r\n");
        // Only the infolinks variant sets the label text and then its colour, each followed by a
        // repaint.
        if (f.infolinks) {
            EXPECT_EQ(host.calls,
                      (std::vector<std::string>{"text: " + std::string(f.text), "repaint",
                                                "color:16119285", "repaint"}));
        } else {
            EXPECT_TRUE(host.calls.empty());
        }
    }
}

}  // namespace

namespace {

// A log file that stops taking lines (disk full) is given up once: the windows keep every line,
// both get one bold red line naming the file and the cause, and nothing throws.
TEST_F(ProtokollTest, ALogFileThatFailsIsGivenUpOnceAndTheWindowsGoOn) {
    // Each case fails only one file name, so the other file keeps being written.
    struct Fall {
        const char* datei;
        std::function<void(const std::string&)> schreiben;
    };
    const Fall faelle[] = {
        {"log.txt", [](const std::string& t) { Protokoll(t); }},
        {"Commandlog.txt", [](const std::string& t) { CommandProtokollNL(t); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        ProtokollRichEd().Clear();
        RichEd0Dokument().Clear();
        // The injector returns an errno for each path; 0 lets the write go through.
        TextWriter::SchreibfehlerEinspeisen([&](const std::filesystem::path& p) {
            return p.filename() == f.datei ? ENOSPC : 0;
        });
        EXPECT_NO_THROW(f.schreiben("one"));
        EXPECT_NO_THROW(f.schreiben("two"));
        EXPECT_NO_THROW(Protokollfettrot("three"));
        // An empty injector ends the injection so later writes behave normally.
        TextWriter::SchreibfehlerEinspeisen({});
        const std::string rot = "Cannot write to file " + (dir / f.datei).string() +
                                " (disk full); the log goes on in the window only";
        for (LogDocument* d : {&ProtokollRichEd(), &RichEd0Dokument()}) {
            const std::string text = d->PlainText();
            // find equals rfind only when the message occurs at most once; the next check makes
            // sure it occurs at all.
            EXPECT_EQ(text.find(rot), text.rfind(rot)) << text;
            ASSERT_NE(text.find(rot), std::string::npos) << text;
            EXPECT_NE(text.find("three"), std::string::npos);
            const auto& runs = d->Runs();
            const auto it = std::find_if(runs.begin(), runs.end(), [&](const LogRun& r) {
                return r.text.find(rot) != std::string::npos;
            });
            ASSERT_NE(it, runs.end());
            EXPECT_EQ(it->color, clRed);
            EXPECT_EQ(it->styles, fsBold);
        }
    }
    // The run log stays marked as failed until its writer is dropped. log.txt is empty because it
    // was given up on its first write and never written again.
    EXPECT_TRUE(RunLogAusgefallen());
    EXPECT_EQ(runLog(), "");
    gb_LogDatei.reset();
    EXPECT_FALSE(RunLogAusgefallen());
}

}  // namespace
