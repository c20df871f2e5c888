// Writes small seed images for the decoder fuzzer into the folder given as argument.
#include <cstdio>
#include <string>

#include "imaging/BildDatei.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const TIEPixelFormat formats[] = {ie1g, ie8g, ie16g, ie24RGB, ie48RGB, ie32f};
    const char* exts[] = {".jpg", ".png", ".tif", ".bmp"};
    int written = 0;
    for (TIEPixelFormat f : formats) {
        TIEBitmap b(11, 7, f);
        for (int y = 0; y < 7; ++y)
            for (int i = 0; i < b.RowLen(); ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(i * 37 + y * 11);
        if (f == ie32f)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 11; ++x) b.Row<float>(y)[x] = x * 0.1f - y;
        if (f == ie1g || f == ie8g || f == ie24RGB) {  // keep the padding zero
            TIEBitmap c(11, 7, f);
            c.Fill(0x336699);
            if (f != ie1g) b = std::move(c);
        }
        for (const char* e : exts) {
            for (int zip = 0; zip < 2; ++zip) {
                if (zip && std::string(e) != ".tif") continue;
                SaveOptions o;
                o.tiffCompression = zip ? TiffCompression::Zip : TiffCompression::None;
                const auto name = dir / ("seed_" + std::to_string(f) + "_" + std::to_string(zip) + e);
                std::string error;
                if (SaveImageFile(name, b, error, o)) ++written;
            }
        }
    }
    std::printf("%d seeds written\n", written);
    return 0;
}
