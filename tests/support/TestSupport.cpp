/*
 * Implements the helpers declared in TestSupport.h. The sample data folder is the compile-time
 * BRIVEL_TEST_DATA_DIR, and the pcb series in it is checked frame by frame and copied into a
 * test's own folder. TempDir makes a uniquely named folder under the system temp folder and
 * removes it with everything in it.
 */
#include "support/TestSupport.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <random>
#include <system_error>

namespace brivel_test {

size_t Vorkommen(const std::string& text, const std::string& teil) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping hits count: "aa" occurs 3
    // times in "aaaa". An empty teil matches at every position, giving text.size() + 1.
    for (size_t p = text.find(teil); p != std::string::npos; p = text.find(teil, p + 1)) ++n;
    return n;
}

std::filesystem::path dataDir() { return std::filesystem::path(BRIVEL_TEST_DATA_DIR); }

std::string fehlendeBeispieldaten() {
    const std::filesystem::path pcb = dataDir() / "pcb";
    std::error_code ec;
    // The frames are checked in order, so the reason names the first one missing. The error_code
    // overload turns an unreadable folder into a missing frame instead of an exception.
    for (int i = 1; i <= 7; ++i) {
        const auto f = pcb / ("pcb_00" + std::to_string(i) + ".jpg");
        if (!std::filesystem::is_regular_file(f, ec))
            return "sample data missing: " + f.string() +
                   " (configure with BRIVEL_DATA_DIR pointing at the folder that holds pcb/)";
    }
    return {};
}

bool fehlendeDatenErlaubt() {
    const char* v = std::getenv("BRIVEL_ALLOW_MISSING_DATA");
    return v != nullptr && *v != '\0';
}

std::vector<std::string> PcbKopieren(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "pcb_00" + std::to_string(i) + ".jpg";
        // Without copy options, copy_file throws when the source is missing or the target already
        // exists.
        fs::copy_file(dataDir() / "pcb" / name, dir / name);
        // Owner write is added so that tests can overwrite or delete the copies even when the
        // sample files are read-only.
        fs::permissions(dir / name, fs::perms::owner_write, fs::perm_options::add);
        files.push_back((dir / name).string());
    }
    return files;
}

TempDir::TempDir() {
    // The pid, the shared counter and a random number make the name unlikely to clash across
    // threads and processes. create_directory returns false for an existing path, so the loop
    // simply tries another name.
    static std::atomic<int> counter{0};
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("brivel_test_" + std::to_string(::getpid()) + "_" +
                         std::to_string(counter++) + "_" + std::to_string(rd() % 100000));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace brivel_test
