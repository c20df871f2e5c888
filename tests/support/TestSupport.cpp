#include "support/TestSupport.h"

#include <unistd.h>
#include <atomic>
#include <random>
#include <system_error>

namespace brivel_test {

std::filesystem::path dataDir() { return std::filesystem::path(BRIVEL_TEST_DATA_DIR); }

TempDir::TempDir() {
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
    std::filesystem::remove_all(path_, ec);
}

}  // namespace brivel_test
