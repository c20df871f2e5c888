#pragma once
// Small helpers shared by the tests: temporary folders and the sample data.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace brivel_test {

// Folder of the shared sample data (holds pcb/).
std::filesystem::path dataDir();

// Why the sample series cannot be used ("" when dataDir()/pcb holds its frames).
std::string fehlendeBeispieldaten();
// True when the environment variable BRIVEL_ALLOW_MISSING_DATA is set to a non-empty value.
bool fehlendeDatenErlaubt();

// Copies the sample series' seven frames (pcb_001.jpg .. pcb_007.jpg) into dir, writable by
// their owner; their paths in order.
std::vector<std::string> PcbKopieren(const std::filesystem::path& dir);

// How often teil stands in text (overlapping places counted).
size_t Vorkommen(const std::string& text, const std::string& teil);

// A fresh empty folder below the system temp folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace brivel_test

// For tests that need the sample series: a missing series fails the test (so that CI cannot
// pass without it) unless BRIVEL_ALLOW_MISSING_DATA is set, which skips it with the reason.
// Use in a test body or SetUp.
#define BRIVEL_BEISPIELDATEN_NOETIG()                                                \
    do {                                                                             \
        const std::string brivel_grund_ = brivel_test::fehlendeBeispieldaten();      \
        if (!brivel_grund_.empty()) {                                                \
            if (brivel_test::fehlendeDatenErlaubt()) GTEST_SKIP() << brivel_grund_;  \
            FAIL() << brivel_grund_ << " (set BRIVEL_ALLOW_MISSING_DATA=1 to skip)"; \
        }                                                                            \
    } while (0)
