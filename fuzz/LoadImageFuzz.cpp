// Feeds arbitrary bytes to the image decoders: no crash, no hang, and a decoded bitmap
// always matches what the header read reports.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SeedKorpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool limited = [] {
        SetImageFilePixelLimit(uint64_t{1} << 22);  // keeps the fuzzer inside its memory limit
        return true;
    }();
    (void)limited;
    std::string why;
    if (!seed_korpus::pruefen(data, size, why)) std::abort();
    return 0;
}
