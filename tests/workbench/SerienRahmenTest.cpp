#include "workbench/SerienRahmen.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "support/DeutschesZahlformat.h"
#include "support/KleineDisk.h"
#include "workbench/SerieAusrichten.h"
#include "workbench/SerieGeometrie.h"
#include "workbench/SerienTestHilfe.h"

using namespace serien_test;

namespace {

// n PNG files whose content drifts right by two pixels per image.
std::vector<std::string> Drift(const fs::path& ordner, int n, int w = 96) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        const fs::path p = ordner / ("d" + std::to_string(100 + i) + ".png");
        Speichern(p, Muster(w, w, ie24RGB, 2 * i, 0));
        out.push_back(p.string());
    }
    return out;
}

}  // namespace

// Backup on but impossible: the backup folder's name is taken by a file, or the series folder
// is itself a backup folder (each file would be its own backup). Whichever operation would
// rewrite a file leaves every file as it was, says why in red and ends false.
TEST(SerienRahmen, NoOperationRewritesAFileWithoutItsBackup) {
    using Operation = std::function<bool(const std::vector<std::string>&, const std::string&)>;
    struct Fall {
        const char* was;
        int n;
        Operation op;
    };
    const Fall faelle[] = {
        {"shift SE", 4, &AlleShiftSE},
        {"shift SI", 4, &AlleShiftSI},
        {"shift SE tasks", 30, &AlleShiftSETask},
        {"scale", 3,
         [](const std::vector<std::string>& f, const std::string& o) {
             return AlleSkalieren(f, o, 50, 0);
         }},
        {"turn", 3,
         [](const std::vector<std::string>& f, const std::string& o) {
             return AlleGeometrie(f, o, 3);
         }},
    };
    for (const bool eigenerOrdner : {false, true})
        for (const Fall& f : faelle) {
            SCOPED_TRACE(std::string(f.was) + (eigenerOrdner ? " in BackUp/" : ""));
            SerienUmgebung u;
            gflag_AutomaticBackup = true;
            fs::path ordner = u.dir.path();
            if (eigenerOrdner) {
                ordner /= "BackUp";
                fs::create_directory(ordner);
            } else {
                Schreiben(u / "backup", "not a folder");
            }
            const auto files = Drift(ordner, f.n);
            std::vector<std::vector<uint8_t>> vorher;
            for (const auto& p : files) vorher.push_back(Bytes(p));
            EXPECT_FALSE(f.op(files, ordner.string()));
            for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Bytes(files[i]), vorher[i]) << i;
            const auto rot = RoteZeilen();
            ASSERT_FALSE(rot.empty());
            EXPECT_NE(rot.back().find(eigenerOrdner ? "would be its own backup"
                                                    : "not rewritten, no backup could be made ("),
                      std::string::npos)
                << rot.back();
        }
}

// The backup folder of a series folder; a series folder named backup is its own.
TEST(SerienRahmen, BackupFolderOfASeriesFolder) {
    struct Fall {
        const char* ordner;
        const char* sicherung;
    };
    for (const Fall& f : {Fall{"/s/serie", "/s/serie/backup"}, Fall{"/s/serie/", "/s/serie/backup"},
                          Fall{"/s/BackUp", "/s/BackUp"}, Fall{"/s/backup/", "/s/backup"},
                          Fall{"/s/backups", "/s/backups/backup"}})
        EXPECT_EQ(SerienSicherungsOrdner(f.ordner), fs::path(f.sicherung)) << f.ordner;
}

// The two durations of the closing lines take the user's decimal separator, once.
TEST(SerienRahmen, ClosingDurationsUseTheUsersDecimalSeparator) {
    SerienUmgebung u;
    brivel_test::DeutschesZahlformat deutsch;
    if (!deutsch.cBibliothek()) GTEST_SKIP() << "no German locale for the C library";
    SerienLauf lauf(u.dir.path().string());
    SerienEndzeilen(lauf, "Test", 3, true, 3, false);
    const std::string zahl = "[0-9]+(,[0-9]+)?(e-[0-9]+)?";
    EXPECT_TRUE(
        std::regex_search(LogText(), std::regex("Duration of operation: " + zahl + " minutes\r\n")))
        << LogText();
    EXPECT_TRUE(std::regex_search(
        LogText(), std::regex("Test - Duration per image in seconds: " + zahl + "\r\n")))
        << LogText();
}

// A read-only series folder: the backup folder cannot be made, and every refused file says so
// with the system's cause; the summary counts the files visited and the files refused.
TEST(SerienRahmen, AReadOnlyFolderNamesWhyTheBackupFolderIsMissing) {
    SerienUmgebung u;
    brivel_test::KleineDisk disk(1 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.grund();
    const auto files = Drift(disk.path(), 3);
    if (!disk.SchreibschutzSetzen()) GTEST_SKIP() << "cannot remount read-only";
    gflag_AutomaticBackup = true;
    ProtokollRichEd().Clear();
    EXPECT_FALSE(AlleGeometrie(files, disk.path().string(), 3));
    const auto rot = RoteZeilen();
    ASSERT_EQ(rot.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_NE(
            rot[i].find(files[i] +
                        ": not rewritten, no backup could be made (Error creating "
                        "directory " +
                        (disk.path() / "backup").string() + " (the file system is read-only))"),
            std::string::npos)
            << rot[i];
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_NE(log.find("Number of processed images: 3\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Number of refused images: 3\r\n"), std::string::npos) << log;
}
