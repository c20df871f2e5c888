// The run folders: creation with the real cause, and every run refused at the first folder it
// cannot make.
#include "stacking/LaufOrdner.h"

#include <functional>

#include "SerienStackTestHilfen.h"
#include "stacking/Collage00.h"
#include "stacking/Dateienbeschneiden.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSubStack.h"
#include "stacking/HDR00.h"
#include "stacking/Mitteln00.h"

using namespace serien_test;

namespace {

// Only a name for the fixture; the folder dir and the helpers pfad, log, Schreiben, Szene and
// Laden come from SerienTest.
class LaufOrdnerTest : public SerienTest {};

// An existing folder counts as success, a file in the folder's place and a missing parent both
// fail, so LaufOrdnerAnlegen makes only the last level of the path.
TEST_F(LaufOrdnerTest, NamesTheFolderAndTheCause) {
    std::ofstream(dir / "datei") << "x";
    fs::create_directory(dir / "da");
    struct Fall {
        fs::path ordner;
        // The out-parameter must stay empty on success and carry exactly this line, naming the
        // folder through pfad, on failure.
        std::string fehler;  // "" for success
    };
    for (const Fall& f :
         {Fall{dir / "neu", ""}, Fall{dir / "da", ""},
          Fall{dir / "datei", "Error creating directory " + pfad("datei") + " (file exists)"},
          Fall{dir / "fehlt" / "neu",
               "Error creating directory " + pfad("fehlt/neu") + " (no such file or folder)"},
          Fall{dir / "datei" / "neu", "Error creating directory " + pfad("datei/neu") +
                                          " (a part of the path is not a folder)"}}) {
        SCOPED_TRACE(f.ordner.string());
        std::string fehler;
        // True is expected exactly when no error text is expected.
        EXPECT_EQ(LaufOrdnerAnlegen(f.ordner, fehler), f.fehler.empty());
        EXPECT_EQ(fehler, f.fehler);
        if (f.fehler.empty()) {
            EXPECT_TRUE(fs::is_directory(f.ordner));
        }
    }
    // The list stops at the first failure, logged in bold red.
    EXPECT_FALSE(LaufOrdnerAnlegen({dir / "eins", dir / "datei", dir / "zwei"}));
    // The folder before the failing one stays made; the one after it is never tried.
    EXPECT_TRUE(fs::is_directory(dir / "eins"));
    EXPECT_FALSE(fs::exists(dir / "zwei"));
    // The list form reports through the log instead of an out-parameter.
    EXPECT_NE(log().find("Error creating directory " + pfad("datei") + " (file exists)"),
              std::string::npos);
}

// A plain file named brivel blocks the project folder, so each of the six runs must stop there.
TEST_F(LaufOrdnerTest, EveryRunIsRefusedWhenItsProjectFolderCannotBeMade) {
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        Schreiben(dir / ("f" + std::to_string(i) + ".png"), Szene(96, 80, 3 + i));
        files.push_back(pfad("f" + std::to_string(i) + ".png"));
    }
    std::ofstream(dir / "brivel") << "a file where the project folder belongs";
    gb_FocusSubStackSize = 5;
    gb_FocusSubStackOverlap = 1;
    const std::string ordner = dir.path().string();
    // Each run is wrapped in a lambda capturing files and ordner by reference, so one loop can
    // call and check them alike.
    const std::vector<std::pair<const char*, std::function<bool()>>> laeufe = {
        {"S1", [&] { return FocusSimple1(files, ordner, "S1-S55a"); }},
        {"sub-stacks", [&] { return FocusSubStack(files, ordner); }},
        {"average", [&] { return Mitteln00(files, ordner, false); }},
        {"HDR", [&] { return HDR00(files, ordner, 49, 100, 1.0f, false); }},
        {"collage", [&] { return Collage00(files, ordner, false); }},
        {"crop", [&] { return Dateienbeschneiden(files, ordner, 0, 0, 50, 40); }},
    };
    for (const auto& [name, lauf] : laeufe) {
        SCOPED_TRACE(name);
        // Cleared per run, so each check sees only that run's lines.
        ProtokollRichEd().Clear();
        EXPECT_FALSE(lauf());
        const std::string l = log();
        EXPECT_NE(l.find("Error creating directory " + pfad("brivel") + " (file exists)"),
                  std::string::npos)
            << l;
        // Neither a file in the folder nor a log file may be tried: the refusal comes at the
        // folder, before any output.
        EXPECT_EQ(l.find("cannot create a file in the folder"), std::string::npos) << l;
        EXPECT_EQ(l.find("Error creating log file"), std::string::npos) << l;
        // The sources are left alone: each still loads at its width of 96.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Laden(files[i]).Width(), 96);
    }
}

}  // namespace
