// A run log that cannot be written (a disk full from the start, a disk that fills during the
// run, a write refused by the system) never ends a stack or series run: each one logs on in
// the windows, says once in red why the file failed, closes as usual and returns false. And
// what a killed run left of its log goes at the next run in that folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "foundation/TextWriter.h"
#include "stacking/Collage00.h"
#include "stacking/Dateienbeschneiden.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "stacking/FocusSubStack.h"
#include "stacking/HDR00.h"
#include "stacking/Mitteln00.h"
#include "stacking/SerienStackTestHilfen.h"
#include "support/KleineDisk.h"

namespace {

using namespace serien_test;
using Lauf = std::function<bool(const std::vector<std::string>&, const std::string&)>;

struct Operation {
    const char* name;
    Lauf lauf;
    const char* schluss;    // a closing line the run still writes to the window log
    const char* logOrdner;  // where the run saves "log.rtf", below the series folder
};

const std::vector<Operation>& Operationen() {
    static const std::vector<Operation> ops{
        {"S1", [](auto& f, auto& o) { return FocusSimple1(f, o, "S1-S55a"); },
         "Simple stack 1 done", "brivel/workingfiles"},
        {"S2", [](auto& f, auto& o) { return FocusSimple2(f, o, "S2-S33"); },
         "Simple stack 2 done", "brivel/workingfiles"},
        {"P1", [](auto& f, auto& o) { return FocusP148(f, o, false); }, "Pyramid stack done",
         "brivel/workingfiles"},
        {"HDR", [](auto& f, auto& o) { return HDR00(f, o, 49, 100, 1.0f, false); },
         "HDR stack done", "brivel/HDRproject"},
        {"average", [](auto& f, auto& o) { return Mitteln00(f, o, false); }, "Averaging done",
         "brivel/averageproject"},
        {"sub-stack", [](auto& f, auto& o) { return FocusSubStack(f, o); }, "substack done",
         "brivel/workingfiles"},
        {"collage", [](auto& f, auto& o) { return Collage00(f, o, false); }, "Averaging done",
         "brivel/averageproject"},
        {"crop", [](auto& f, auto& o) { return Dateienbeschneiden(f, o, 2, 2, 40, 30); },
         "Cropping done", "brivel"},
    };
    return ops;
}

size_t Vorkommen(const std::string& text, const std::string& teil) {
    size_t n = 0;
    for (size_t p = text.find(teil); p != std::string::npos; p = text.find(teil, p + 1)) ++n;
    return n;
}

class RunLogAusfallTest : public SerienTest {
protected:
    void SetUp() override {
        SerienTest::SetUp();
        gb_StackSchaerfe = 50;
        gb_StackStruktur = 50;
        gb_StackRauschRed = 40;
        gb_FocusSubStackSize = 3;
        gb_FocusSubStackOverlap = 1;
    }
    void TearDown() override {
        TextWriter::SchreibfehlerEinspeisen({});
        gb_LogDatei.reset();
        SerienTest::TearDown();
    }

    // Four frames of one scene at rising exposure, as PNG files in folder.
    std::vector<std::string> Serie(const fs::path& folder) {
        std::vector<std::string> files;
        for (int i = 0; i < 4; ++i) {
            TIEBitmap b = Szene(48, 40, 11);
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < 3 * b.Width(); ++x)
                    b.ScanLine(y)[x] = static_cast<uint8_t>(b.ScanLine(y)[x] * (5 + i) / 8);
            const fs::path f = folder / ("f" + std::to_string(i) + ".png");
            Schreiben(f, b);
            files.push_back(f.string());
        }
        return files;
    }

    // Runs op with the log state of a fresh run; no exception may leave it.
    // A log file whose last page still has room may take the lines after the disk filled:
    // then the red line may be missing (logGescheitert false), never doubled.
    void Pruefen(const Operation& op, const std::vector<std::string>& files, const fs::path& folder,
                 const std::string& ursache, bool logGescheitert = true) {
        SCOPED_TRACE(op.name);
        ProtokollRichEd().Clear();
        bool ergebnis = true;
        EXPECT_NO_THROW(ergebnis = op.lauf(files, folder.string()));
        EXPECT_FALSE(ergebnis);
        const std::string fenster = log();
        const size_t rot = Vorkommen(fenster, "Cannot write to file ");
        EXPECT_LE(rot, 1u) << fenster;
        if (logGescheitert || rot > 0) {
            EXPECT_EQ(rot, 1u) << fenster;
            EXPECT_NE(fenster.find("log.txt (" + ursache + "); the log goes on in the window only"),
                      std::string::npos)
                << fenster;
        }
        EXPECT_NE(fenster.find(op.schluss), std::string::npos) << fenster;
        EXPECT_EQ(gb_LogDatei, nullptr);
        // No input lost or half-written (crop rewrites them where it can).
        for (const std::string& f : files) {
            TIEBitmap b;
            std::string fehler;
            EXPECT_TRUE(LoadImageFile(f, b, fehler)) << f << ": " << fehler;
        }
    }
};

TEST_F(RunLogAusfallTest, ADiskFullFromTheStartFailsEveryRunWithoutAnException) {
    for (const Operation& op : Operationen()) {
        brivel_test::KleineDisk disk(1 << 20);
        if (!disk.ok()) GTEST_SKIP() << disk.grund();
        const std::vector<std::string> files = Serie(disk.path());
        disk.Fuellen();
        Pruefen(op, files, disk.path(), "disk full");
    }
}

TEST_F(RunLogAusfallTest, ADiskThatFillsDuringTheRunFailsItWithoutAnException) {
    for (const Operation& op : Operationen()) {
        brivel_test::KleineDisk disk(1 << 20);
        if (!disk.ok()) GTEST_SKIP() << disk.grund();
        const std::vector<std::string> files = Serie(disk.path());
        // Another program takes the space once the run has opened its log.
        host.beimPumpen = [&](int) {
            if (gb_LogDatei) disk.Fuellen();
        };
        Pruefen(op, files, disk.path(), "disk full", false);
        host.beimPumpen = {};
    }
}

TEST_F(RunLogAusfallTest, ARefusedWriteFailsEveryRunAndTheWindowLogIsKept) {
    for (const Operation& op : Operationen()) {
        brivel_test::TempDir ordner;
        const std::vector<std::string> files = Serie(ordner.path());
        int schreibvorgaenge = 0;
        TextWriter::SchreibfehlerEinspeisen([&](const fs::path& p) {
            return p.filename() == "log.txt" && ++schreibvorgaenge > 3 ? EIO : 0;
        });
        Pruefen(op, files, ordner.path(), "input/output error");
        TextWriter::SchreibfehlerEinspeisen({});
        // The disk itself is fine: the run's "log.rtf" holds every line of the window, the
        // red one among them.
        fs::path rtf;
        for (const auto& e : fs::recursive_directory_iterator(ordner.path()))
            if (e.path().filename() == "log.rtf") rtf = e.path();
        ASSERT_FALSE(rtf.empty()) << op.name;
        EXPECT_NE(Bytes(rtf).find("Cannot write to file"), std::string::npos) << op.name;
    }
}

}  // namespace

namespace {

// A link where the run log goes (a shared or unpacked folder) is neither followed nor removed:
// the run logs to the windows only, says why and returns false.
TEST_F(RunLogAusfallTest, ALinkInPlaceOfTheRunLogIsLeftAloneAndNamed) {
    for (const char* name : {"S1", "sub-stack", "crop"}) {
        SCOPED_TRACE(name);
        const Operation& op =
            *std::find_if(Operationen().begin(), Operationen().end(),
                          [&](const Operation& o) { return o.name == std::string(name); });
        brivel_test::TempDir ordner;
        const std::vector<std::string> files = Serie(ordner.path());
        fs::create_directories(ordner.path() / op.logOrdner);
        const fs::path logDatei = ordner.path() / op.logOrdner / "log.txt";
        const fs::path fremd = ordner.path() / "notes.txt";
        std::ofstream(fremd) << "the user's notes";
        fs::create_symlink(fremd, logDatei);
        ProtokollRichEd().Clear();
        bool ergebnis = true;
        EXPECT_NO_THROW(ergebnis = op.lauf(files, ordner.path().string()));
        EXPECT_FALSE(ergebnis);
        EXPECT_TRUE(fs::is_symlink(logDatei));
        EXPECT_EQ(Bytes(fremd), "the user's notes");
        const std::string fenster = log();
        EXPECT_NE(fenster.find("Error creating log file"), std::string::npos) << fenster;
        EXPECT_NE(fenster.find("Cannot create file " + logDatei.string() + " (not a regular file)"),
                  std::string::npos)
            << fenster;
    }
}

// A run killed while it saved its log leaves "log.rtf.tmp<pid>" in its log folder: the next
// run there removes it, and leaves a live process's alone.
TEST_F(RunLogAusfallTest, AKilledRunsLogTemporaryGoesWhereTheNextRunSavesItsLog) {
    const pid_t lebt = ::fork();
    ASSERT_GE(lebt, 0);
    if (lebt == 0) {
        for (;;) ::pause();
    }
    for (const Operation& op : Operationen()) {
        SCOPED_TRACE(op.name);
        const pid_t tot = ::fork();
        ASSERT_GE(tot, 0);
        if (tot == 0) ::_exit(0);
        ::waitpid(tot, nullptr, 0);
        brivel_test::TempDir ordner;
        const std::vector<std::string> files = Serie(ordner.path());
        const fs::path logOrdner = ordner.path() / op.logOrdner;
        fs::create_directories(logOrdner);
        const fs::path verwaist = logOrdner / ("log.rtf.tmp" + std::to_string(tot));
        const fs::path lebendig = logOrdner / ("log.rtf.tmp" + std::to_string(lebt));
        std::ofstream(verwaist) << "{\\rtf1";
        std::ofstream(lebendig) << "{\\rtf1";
        ProtokollRichEd().Clear();
        EXPECT_NO_THROW(op.lauf(files, ordner.path().string()));
        EXPECT_TRUE(fs::exists(logOrdner / "log.rtf")) << log();
        EXPECT_FALSE(fs::exists(verwaist));
        EXPECT_TRUE(fs::exists(lebendig));
    }
    ::kill(lebt, SIGKILL);
    ::waitpid(lebt, nullptr, 0);
}

}  // namespace
