#pragma once
// Small helpers shared by the tests: temporary folders and the sample data.
#include <filesystem>
#include <string>

namespace brivel_test {

// Folder of the shared sample data (holds pcb/).
std::filesystem::path dataDir();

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
