// Feeds arbitrary bytes to the image decoders: no crash, no hang, and a decoded bitmap
// always matches what the header read reports.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/io/BildDatei.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool limited = [] {
        SetImageFilePixelLimit(uint64_t{1} << 22);  // keeps the fuzzer inside its memory limit
        return true;
    }();
    (void)limited;

    ImageFileInfo head;
    std::string error;
    const bool headOk = ReadImageInfoMemory(data, size, head, error);

    TIEBitmap bmp;
    ImageFileInfo info;
    if (!LoadImageMemory(data, size, bmp, error, &info)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (bmp.Width() != info.width || bmp.Height() != info.height ||
        bmp.PixelFormat() != info.pixelFormat)
        std::abort();
    if (!headOk || head.width != info.width || head.height != info.height ||
        head.pixelFormat != info.pixelFormat)
        std::abort();
    // Row padding must stay zero.
    const int used = (bmp.Width() * BitsPerPixel(bmp.PixelFormat()) + 7) / 8;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int i = used; i < bmp.RowLen(); ++i)
            if (bmp.ScanLine(y)[i] != 0) std::abort();
    return 0;
}
