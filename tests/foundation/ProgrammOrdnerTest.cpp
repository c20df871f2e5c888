/*
 * Tests how the program folder and log folders are set up from paths, and the run log's cycle of
 * opening, writing and closing, all through globals shared by ProgrammOrdner and Protokoll. Each
 * test clears gb_LogDateiNameRTF at its end so that a later test does not save into a folder that
 * is already gone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/BrivelGlobals.h"
#include "foundation/ProgrammOrdner.h"
#include "foundation/Protokoll.h"
#include "foundation/RtfReader.h"
#include "support/TestSupport.h"

namespace {

// Reads in binary mode so CR LF pairs come back unchanged for exact comparison.
std::string lesen(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ProgrammOrdner, ProgramPathAndLogFolder) {
    brivel_test::TempDir dir;
    // The last path part is taken as the program file; its folder, with a trailing slash, becomes
    // gb_AppOrdner.
    ProgrammPfadSetzen((dir / "bin" / "brivel").string());
    EXPECT_EQ(gb_AppOrdner, (dir / "bin").string() + "/");

    std::filesystem::create_directory(dir / "brivel");
    // A command log left from an earlier run; setting up the folder must empty it.
    std::ofstream(dir / "brivel" / "Commandlog.txt") << "old run";
    ProtokollOrdnerEinrichten(dir.path().string());
    EXPECT_EQ(gb_ProtokollOrdner, (dir / "brivel").string() + "/");
    EXPECT_EQ(gb_CommandOrdner, gb_ProtokollOrdner);
    EXPECT_EQ(gb_LogDateiNameRTF, gb_ProtokollOrdner + "log.rtf");
    EXPECT_EQ(gb_CommandLogDateiNameTXT, gb_ProtokollOrdner + "Commandlog.txt");
    CommandProtokollNL("s1 <x>");
    EXPECT_EQ(lesen(gb_CommandLogDateiNameTXT), "s1 <x>\r\n");  // the old content is gone

    // Drops the open command log before the failing call. The path passed there names a file, not
    // a folder, so the setup throws.
    gb_CommandLogDatei.reset();
    EXPECT_THROW(ProtokollOrdnerEinrichten((dir / "brivel" / "Commandlog.txt").string()),
                 std::runtime_error);
    gb_LogDateiNameRTF.clear();
}

TEST(ProgrammOrdner, RunLogLifecycle) {
    brivel_test::TempDir dir;
    // The program log is saved under this name when the run closes; the last check compares that
    // file with the program window's text.
    gb_LogDateiNameRTF = (dir / "program.rtf").string();
    ProtokollRichEd().Clear();
    std::ofstream(dir / "log.txt") << "stale";
    // Written before the run opens, so it must not appear in the run's log.rtf.
    Protokoll("before the run");

    RunLogOeffnen(dir.path().string());
    EXPECT_EQ(RichEd0Dokument().PlainText(), "");
    Protokoll("in the run");
    EXPECT_NE(lesen(dir / "log.txt").find("in the run"), std::string::npos);
    EXPECT_EQ(lesen(dir / "log.txt").find("stale"), std::string::npos);
    // Closing turns the run's text log into log.rtf, removes log.txt and releases gb_LogDatei.
    RunLogSchliessen(dir.path().string());

    EXPECT_EQ(gb_LogDatei, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "log.txt"));
    const std::string run = RtfToPlainText(lesen(dir / "log.rtf"));
    EXPECT_NE(run.find("in the run"), std::string::npos);
    EXPECT_EQ(run.find("before the run"), std::string::npos);
    EXPECT_EQ(RtfToPlainText(lesen(dir / "program.rtf")), ProtokollRichEd().PlainText());
    gb_LogDateiNameRTF.clear();
}

// When log.rtf cannot be saved (here a folder holds its name), the run's log.txt is kept.
TEST(ProgrammOrdner, AFailedRunLogSaveKeepsTheTextLog) {
    brivel_test::TempDir dir;
    gb_LogDateiNameRTF.clear();
    // A folder named log.rtf makes the save fail.
    std::filesystem::create_directory(dir / "log.rtf");
    RunLogOeffnen(dir.path().string());
    Protokoll("in the run");
    EXPECT_THROW(RunLogSchliessen(dir.path().string()), std::runtime_error);
    EXPECT_EQ(gb_LogDatei, nullptr);
    EXPECT_NE(lesen(dir / "log.txt").find("in the run"), std::string::npos);
}

}  // namespace
