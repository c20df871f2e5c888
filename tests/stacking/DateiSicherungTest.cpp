#include "stacking/DateiSicherung.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

TEST(DateiSichern, CopiesOnceAndNeverOverwrites) {
    brivel_test::TempDir dir;
    const fs::path backup = dir / "backup";
    fs::create_directory(backup);
    const fs::path file = dir / "a.jpg";
    { std::ofstream(file) << "first"; }
    std::string reason;
    EXPECT_EQ(DateiSichern(file, backup, reason), SicherungErgebnis::Kopiert);
    { std::ofstream(file) << "second"; }
    EXPECT_EQ(DateiSichern(file, backup, reason), SicherungErgebnis::Vorhanden);
    EXPECT_EQ(ReadAll(backup / "a.jpg"), "first");
    // No temporary files are left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(backup)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(DateiSichern, ReportsAMissingFolderOrFile) {
    brivel_test::TempDir dir;
    const fs::path file = dir / "a.jpg";
    { std::ofstream(file) << "x"; }
    std::string reason;
    EXPECT_EQ(DateiSichern(file, dir / "nope", reason), SicherungErgebnis::Fehlgeschlagen);
    EXPECT_FALSE(reason.empty());
    fs::create_directory(dir / "backup");
    reason.clear();
    EXPECT_EQ(DateiSichern(dir / "missing.jpg", dir / "backup", reason),
              SicherungErgebnis::Fehlgeschlagen);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(fs::exists(dir / "backup" / "missing.jpg"));
}
