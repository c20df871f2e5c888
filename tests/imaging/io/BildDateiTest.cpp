/*
 * Exercises the image file layer through its save, load, header read and sized load calls, using
 * round trips of generated bitmaps, TIFF and PNG files written directly with libtiff and libpng, a
 * CMYK JPEG made with TurboJPEG, and files that are cut, damaged, empty or not images at all. The
 * helpers in the anonymous namespaces build deterministic pixel content, read and write raw bytes,
 * and count directory entries so that leftover temporary files show up. The process-wide setters
 * used here, the pixel limit and the hook that runs just before the rename, are reset inside the
 * same test so that later tests see them cleared. Failure tests give the destination bitmap and
 * info a known content first, so any write to them is caught.
 */
#include "imaging/io/BildDatei.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "imaging/io/DateiAtomar.h"
#include "support/BitmapVergleich.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// A deterministic pattern covering the sample range of each format.
TIEBitmap muster(int w, int h, TIEPixelFormat f) {
    // Every pixel gets the same hashed value v, and each format keeps different bits of it: the
    // lowest bit for ie1g, the low byte for ie8g and the low 16 bits for ie16g. ie24RGB shifts v
    // by 0, 5 and 10 per channel, ie48RGB by 0, 3 and 6, so the channels differ from one another.
    TIEBitmap b(w, h, f);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The int sum is converted to unsigned for the multiplication, so the product wraps
            // modulo 2^32 instead of overflowing as a signed value, and the shift drops the low
            // bits.
            const unsigned v =
                static_cast<unsigned>((x * 73 + y * 151 + x * y * 37) * 2654435761u >> 7);
            switch (f) {
                case ie1g:
                    b.Pixels_ie1g(x, y, (v & 1) != 0);
                    break;
                case ie8g:
                    b.ScanLine(y)[x] = static_cast<uint8_t>(v);
                    break;
                case ie16g:
                    b.Row<uint16_t>(y)[x] = static_cast<uint16_t>(v);
                    break;
                case ie24RGB:
                    for (int c = 0; c < 3; ++c)
                        b.ScanLine(y)[3 * x + c] = static_cast<uint8_t>(v >> (5 * c));
                    break;
                case ie48RGB:
                    for (int c = 0; c < 3; ++c)
                        b.Row<uint16_t>(y)[3 * x + c] = static_cast<uint16_t>(v >> (3 * c));
                    break;
                case ie32f:
                    // v % 20001 falls in 0..20000, which maps to about -3.333..+3.333; for example
                    // a remainder of 16000 gives 6000 / 3000 = 2.0.
                    b.Row<float>(y)[x] = (static_cast<float>(v % 20001) - 10000.0f) / 3000.0f;
                    break;
                // Any other format, such as ieCMYK in the refusal test, keeps the pixels the
                // constructor gave it, because only the save's refusal is checked there.
                default:
                    break;
            }
        }
    }
    return b;
}

// A smooth colour gradient, which JPEG reproduces closely.
TIEBitmap verlauf(int w, int h, TIEPixelFormat f) {
    // Both dimensions must be at least 2, or the divisions by w - 1 and h - 1 fail. With w = 48, x
    // = 24 gives r = 24 * 255 / 47 = 130, and x = 47 gives 255.
    TIEBitmap b(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = x * 255 / (w - 1), g = y * 255 / (h - 1),
                      bl = (x + y) * 255 / (w + h - 2);
            if (f == ie8g) b.ScanLine(y)[x] = static_cast<uint8_t>(r);
            if (f == ie24RGB) {
                // The 24-bit bitmap holds blue, green and red in that byte order, which the TIFF
                // and PNG checks further down also rely on.
                b.ScanLine(y)[3 * x] = static_cast<uint8_t>(bl);
                b.ScanLine(y)[3 * x + 1] = static_cast<uint8_t>(g);
                b.ScanLine(y)[3 * x + 2] = static_cast<uint8_t>(r);
            }
        }
    return b;
}

bool gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

// Compares raw bytes, not samples, so both bitmaps must share format, width and height; a 48-pixel
// ie24RGB row gives n = 48 * 24 / 8 = 144 bytes.
int maxAbweichung8(const TIEBitmap& a, const TIEBitmap& b) {
    int m = 0;
    const int n = a.Width() * BitsPerPixel(a.PixelFormat()) / 8;
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < n; ++i) m = std::max(m, std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]));
    return m;
}

// A file that cannot be opened yields an empty vector, because the iterator starts at end of
// stream.
std::vector<uint8_t> bytesVon(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates any existing file, which lets the tests plant empty, cut and damaged copies under new
// names.
void bytesNach(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Counts every entry, directories included, so any temporary file a save leaves behind raises the
// count.
size_t dateienIn(const fs::path& dir) {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

// Each case saves a 13 x 7 pattern, loads it back bit for bit, and checks that the header read
// reports the same size, format and file type.
TEST(BildDatei, LosslessRoundTripForEveryFormatAndDepth) {
    struct Case {
        const char* name;
        TIEPixelFormat f;
        TiffCompression zip;
    };
    // PNG and BMP cases leave the TIFF compression value-initialised. The upper-case .TIFF entry
    // checks that the extension is matched regardless of case.
    const Case cases[] = {
        {"a.png", ie1g, {}},
        {"a.png", ie8g, {}},
        {"a.png", ie16g, {}},
        {"a.png", ie24RGB, {}},
        {"a.png", ie48RGB, {}},
        {"a.tif", ie1g, TiffCompression::Zip},
        {"a.tif", ie8g, TiffCompression::Zip},
        {"a.tif", ie16g, TiffCompression::Zip},
        {"a.tif", ie24RGB, TiffCompression::Zip},
        {"a.TIFF", ie48RGB, TiffCompression::Zip},
        {"a.tif", ie32f, TiffCompression::Zip},
        {"a.tif", ie1g, TiffCompression::None},
        {"a.tif", ie16g, TiffCompression::None},
        {"a.tif", ie48RGB, TiffCompression::None},
        {"a.tif", ie32f, TiffCompression::None},
        {"a.bmp", ie24RGB, {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(c.f));
        const TIEBitmap src = muster(13, 7, c.f);  // odd width: row padding and 1-bit tail
        std::string err;
        SaveOptions o;
        o.tiffCompression = c.zip;
        ASSERT_TRUE(SaveImageFile(dir / c.name, src, err, o)) << err;
        TIEBitmap back;
        ImageFileInfo info;
        ASSERT_TRUE(LoadImageFile(dir / c.name, back, err, &info)) << err;
        EXPECT_TRUE(gleich(src, back));
        // The info filled by the load must report the saved format, not a widened or reduced one.
        EXPECT_EQ(info.pixelFormat, c.f);
        ImageFileInfo head;
        ASSERT_TRUE(ReadImageInfo(dir / c.name, head, err)) << err;
        EXPECT_EQ(head.width, 13);
        EXPECT_EQ(head.height, 7);
        EXPECT_EQ(head.pixelFormat, c.f);
        // The type read from the header has to agree with the type the extension selects.
        EXPECT_EQ(head.fileType, ImageFileTypeForExtension(dir / c.name));
    }
}

// A flat 64 x 64 ie48RGB image compresses well, so the compressed file has to be less than a
// quarter of the uncompressed size.
TEST(BildDatei, ZipTiffIsSmallerThanUncompressed) {
    TempDir dir;
    TIEBitmap flat(64, 64, ie48RGB);
    flat.Fill(0x203040);
    std::string err;
    SaveOptions none;
    none.tiffCompression = TiffCompression::None;
    // Saved with default options, so the default TIFF compression has to be one that shrinks this
    // flat data.
    ASSERT_TRUE(SaveImageFile(dir / "z.tif", flat, err));
    ASSERT_TRUE(SaveImageFile(dir / "n.tif", flat, err, none));
    EXPECT_LT(fs::file_size(dir / "z.tif") * 4, fs::file_size(dir / "n.tif"));
}

// The tolerance is the largest allowed byte difference; BMP gets 0 because it only widens grey to
// three equal channels.
TEST(BildDatei, LossyAndReducedSavesStayClose) {
    struct Case {
        const char* name;
        TIEPixelFormat saved;
        TIEPixelFormat loaded;
        int tolerance;
    };
    const Case cases[] = {
        {"c.jpg", ie24RGB, ie24RGB, 10},
        {"g.JPEG", ie8g, ie8g, 6},
        {"w.jpg", ie48RGB, ie24RGB, 10},  // 16-bit reduced to its high byte
        {"g.bmp", ie8g, ie24RGB, 0},      // BMP stores grey as 24-bit
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 48-bit case also starts from 8-bit RGB and is widened below, so the comparison can
        // use the 8-bit original.
        TIEBitmap src = verlauf(48, 32, c.saved == ie8g ? ie8g : ie24RGB);
        TIEBitmap expected;
        // expected is copied before any widening, so the 16-bit JPEG case is compared with the
        // 8-bit data it should reduce back to.
        expected.Assign(src);
        if (c.saved == ie48RGB) {  // widen: v -> v * 257, whose high byte is v again
            TIEBitmap wide(48, 32, ie48RGB);
            // ie48RGB keeps R, G, B in that order while ie24RGB keeps B, G, R, hence the source
            // index 2 - k.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 48; ++x)
                    for (int k = 0; k < 3; ++k)
                        wide.Row<uint16_t>(y)[3 * x + k] = src.ScanLine(y)[3 * x + 2 - k] * 257;
            src = std::move(wide);
        }
        // For the BMP case the 8-bit grey expectation becomes 24-bit, with each grey value copied
        // into all three bytes.
        if (c.loaded != expected.PixelFormat()) {  // grey expected in all three channels
            TIEBitmap rgb(48, 32, ie24RGB);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 48; ++x)
                    for (int k = 0; k < 3; ++k)
                        rgb.ScanLine(y)[3 * x + k] = expected.ScanLine(y)[x];
            expected = std::move(rgb);
        }
        std::string err;
        SaveOptions o;
        // The JPEG quality applies to every case, and the tolerances assume 95.
        o.jpegQuality = 95;
        ASSERT_TRUE(SaveImageFile(dir / c.name, src, err, o)) << err;
        TIEBitmap back;
        ASSERT_TRUE(LoadImageFile(dir / c.name, back, err)) << err;
        ASSERT_EQ(back.PixelFormat(), c.loaded);
        ASSERT_EQ(back.Width(), 48);
        // Valid only because the format and width were asserted just above and both bitmaps are 32
        // rows high.
        EXPECT_LE(maxAbweichung8(expected, back), c.tolerance);
    }
}

// The same 300 x 72 dpi request goes through JPEG, PNG and TIFF, each of which stores resolution
// in its own way.
TEST(BildDatei, ResolutionIsRecordedAndReadBack) {
    TempDir dir;
    for (const char* name : {"r.jpg", "r.png", "r.tif"}) {
        SCOPED_TRACE(name);
        SaveOptions o;
        o.dpiX = 300;
        o.dpiY = 72;
        std::string err;
        ASSERT_TRUE(SaveImageFile(dir / name, muster(8, 8, ie24RGB), err, o)) << err;
        ImageFileInfo info;
        ASSERT_TRUE(ReadImageInfo(dir / name, info, err)) << err;
        // PNG stores whole pixels per metre, so 72 dpi comes back as about 72.0 after rounding,
        // hence the 0.05 margin.
        EXPECT_NEAR(info.dpiX, 300, 0.05);
        EXPECT_NEAR(info.dpiY, 72, 0.05);
    }
}

TEST(BildDatei, JpegQualityChangesTheFile) {
    TempDir dir;
    const TIEBitmap src = muster(64, 64, ie24RGB);
    std::string err;
    SaveOptions lo, hi;
    lo.jpegQuality = 20;
    hi.jpegQuality = 98;
    ASSERT_TRUE(SaveImageFile(dir / "lo.jpg", src, err, lo));
    ASSERT_TRUE(SaveImageFile(dir / "hi.jpg", src, err, hi));
    // At quality 20 the file has to be less than half its size at quality 98.
    EXPECT_LT(fs::file_size(dir / "lo.jpg") * 2, fs::file_size(dir / "hi.jpg"));
}

// A 16-bit grey PNG is renamed to .jpg, so it loads only if the type is taken from the content.
TEST(BildDatei, LoadsByContentNotByExtension) {
    TempDir dir;
    const TIEBitmap src = muster(5, 4, ie16g);
    std::string err;
    ASSERT_TRUE(SaveImageFile(dir / "x.png", src, err));
    fs::rename(dir / "x.png", dir / "really_png.jpg");
    TIEBitmap back;
    ImageFileInfo info;
    ASSERT_TRUE(LoadImageFile(dir / "really_png.jpg", back, err, &info)) << err;
    // The reported type follows the content, not the misleading extension.
    EXPECT_EQ(info.fileType, "PNG");
    EXPECT_TRUE(gleich(src, back));
}

// Each case is refused, and the message must name the file: float in PNG, JPEG and BMP, CMYK in
// TIFF, and names whose extension gives no writable type.
TEST(BildDatei, SaveRefusesWhatTheTypeCannotHold) {
    TempDir dir;
    struct Case {
        const char* name;
        TIEPixelFormat f;
    };
    const Case cases[] = {{"f.png", ie32f},  {"f.jpg", ie32f},   {"f.bmp", ie32f},
                          {"c.tif", ieCMYK}, {"x.gif", ie24RGB}, {"noext", ie24RGB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_FALSE(SaveImageFile(dir / c.name, muster(4, 4, c.f), err));
        EXPECT_NE(err.find(c.name), std::string::npos) << err;
    }
    std::string err;
    // A default-constructed, empty bitmap is refused too.
    EXPECT_FALSE(SaveImageFile(dir / "empty.png", TIEBitmap(), err));
    // None of the refused saves may leave a target or temporary file in the directory.
    EXPECT_EQ(dateienIn(dir.path()), 0u) << "no file or temporary file is left behind";
}

// Builds one valid file per type, derives broken copies from them, and checks that each load fails
// without touching the destination bitmap or info.
TEST(BildDatei, BadInputFailsCleanlyAndLeavesTheBitmapAlone) {
    TempDir dir;
    std::string err;
    // Valid files of each type to cut and damage.
    for (const char* n : {"v.jpg", "v.png", "v.tif", "v.bmp"})
        ASSERT_TRUE(SaveImageFile(dir / n, muster(40, 30, ie24RGB), err)) << err;
    // Keeps the leading fraction part of the bytes; 0.5 halves a file.
    const auto cut = [&](const char* from, const char* to, double part) {
        auto b = bytesVon(dir / from);
        b.resize(static_cast<size_t>(b.size() * part));
        bytesNach(dir / to, b);
    };
    // Rewrites every 7th byte from offset 16 on as b * 31 + 17 modulo 256 (0 becomes 17, 1 becomes
    // 48). The first 16 bytes, where the type signatures lie, stay as written.
    const auto damage = [&](const char* from, const char* to) {
        auto b = bytesVon(dir / from);
        for (size_t i = 16; i < b.size(); i += 7) b[i] = static_cast<uint8_t>(b[i] * 31 + 17);
        bytesNach(dir / to, b);
    };
    cut("v.jpg", "t.jpg", 0.5);
    cut("v.png", "t.png", 0.6);
    cut("v.tif", "t.tif", 0.5);
    cut("v.bmp", "t.bmp", 0.5);
    // Only 2 % of the JPEG is kept, so even the header is cut off.
    cut("v.jpg", "header_only.jpg", 0.02);
    damage("v.jpg", "d.jpg");
    damage("v.png", "d.png");
    damage("v.tif", "d.tif");
    bytesNach(dir / "empty.jpg", {});
    bytesNach(dir / "text.tif", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
    // A directory with an image name must fail like a missing file.
    fs::create_directory(dir / "folder.png");

    const char* files[] = {"missing.png",     "empty.jpg", "text.tif", "folder.png",
                           "t.jpg",           "t.png",     "t.tif",    "t.bmp",
                           "header_only.jpg", "d.jpg",     "d.png",    "d.tif"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        // A 2 x 2 grey bitmap filled with 77, together with width -5 in info, serves as a sentinel
        // that the checks below compare against after the failed load.
        TIEBitmap dst(2, 2, ie8g);
        dst.Fill(77);
        std::string e;
        ImageFileInfo info;
        info.width = -5;
        EXPECT_FALSE(LoadImageFile(dir / f, dst, e, &info));
        // Each failure message must name the file that failed.
        EXPECT_NE(e.find(f), std::string::npos) << e;
        EXPECT_EQ(dst.Width(), 2);
        EXPECT_EQ(dst.PixelFormat(), ie8g);
        EXPECT_EQ(dst.ScanLine(1)[1], 77);
        EXPECT_EQ(info.width, -5);
    }
    // The header alone is enough for the size of a truncated JPEG.
    ImageFileInfo head;
    // Half a JPEG still contains its frame header, so the header read succeeds and gives the width
    // 40.
    EXPECT_TRUE(ReadImageInfo(dir / "t.jpg", head, err)) << err;
    EXPECT_EQ(head.width, 40);
    EXPECT_FALSE(ReadImageInfo(dir / "text.tif", head, err));
}

// A 100 x 100 file has 10000 pixels, one more than the limit of 9999, so its header alone has to
// trigger the refusal.
TEST(BildDatei, HeadersBeyondThePixelLimitAreRefused) {
    TempDir dir;
    std::string err;
    ASSERT_TRUE(SaveImageFile(dir / "big.tif", muster(100, 100, ie8g), err));
    SetImageFilePixelLimit(9999);
    TIEBitmap dst;
    const bool loaded = LoadImageFile(dir / "big.tif", dst, err);
    // The limit is raised again straight after the load, before any check, so it cannot carry into
    // later tests.
    SetImageFilePixelLimit(uint64_t{1} << 30);
    EXPECT_FALSE(loaded);
    EXPECT_NE(err.find("too large"), std::string::npos) << err;
}

// The hook gets the temporary file just before the rename. It halves that file and returns false,
// which has to abort the save and leave the old file byte for byte as it was.
TEST(BildDatei, InterruptedSaveKeepsTheOldFile) {
    TempDir dir;
    const fs::path target = dir / "keep.tif";
    std::string err;
    ASSERT_TRUE(SaveImageFile(target, muster(20, 10, ie16g), err));
    ::chmod(target.c_str(), 0640);
    const auto before = bytesVon(target);

    // Cut the new file in half just before it would replace the old one.
    bool hookRan = false;
    SetDateiVorUmbenennenHook([&](const fs::path& temp) {
        hookRan = true;
        fs::resize_file(temp, fs::file_size(temp) / 2);
        return false;
    });
    const bool saved = SaveImageFile(target, muster(30, 30, ie48RGB), err);
    SetDateiVorUmbenennenHook(nullptr);
    EXPECT_TRUE(hookRan);
    EXPECT_FALSE(saved);
    EXPECT_NE(err.find("keep.tif"), std::string::npos) << err;
    EXPECT_EQ(bytesVon(target), before);
    // The old target is then the only entry, so the cut temporary file has been deleted.
    EXPECT_EQ(dateienIn(dir.path()), 1u) << "the temporary file is removed";

    // An encoder failure over an existing file behaves the same.
    EXPECT_FALSE(SaveImageFile(dir / "keep.png", muster(3, 3, ie32f), err));
    EXPECT_FALSE(fs::exists(dir / "keep.png"));
    EXPECT_EQ(dateienIn(dir.path()), 1u);

    // A successful save replaces the file and keeps its permissions.
    ASSERT_TRUE(SaveImageFile(target, muster(30, 30, ie48RGB), err)) << err;
    TIEBitmap back;
    ASSERT_TRUE(LoadImageFile(target, back, err));
    EXPECT_EQ(back.PixelFormat(), ie48RGB);
    struct stat st {};
    ::stat(target.c_str(), &st);
    // Only the permission bits are compared; the replacement must keep 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

namespace {

// Writes a TIFF with libtiff directly, for the layouts our writer does not produce.
struct TiffArt {
    // Describes one TIFF layout: bits and samples per pixel, photometric, planar configuration,
    // compression, strips or 16 x 16 tiles, and the pixel format the loader should produce.
    const char* name;
    uint16_t bps, spp, photometric, planar, compression;
    bool tiled;
    TIEPixelFormat expected;
};

// Sample value of the fixture: channel c of pixel (x, y).
uint32_t probe(int x, int y, int c, int bps) {
    // The hashed value is masked to the sample depth, bit 0 for 1-bit and the low 8 or 16 bits
    // otherwise, so writer and checker agree on every sample.
    const uint32_t v = static_cast<uint32_t>(x * 37 + y * 101 + c * 53) * 2654435761u >> 9;
    return bps == 1 ? (v & 1) : bps == 8 ? (v & 0xFF) : (v & 0xFFFF);
}

void tiffSchreiben(const fs::path& p, const TiffArt& a, int w, int h) {
    TIFF* t = TIFFOpen(p.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, a.bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, a.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, a.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, a.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, a.compression);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // With 2 or 4 samples the last one is marked as unassociated alpha; the expected formats show
    // that the loader drops it.
    if (a.spp == 2 || a.spp == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Palette entry i is written as red i, green 255 - i and blue i / 2, each widened by * 257,
    // which the check expects back as 8-bit values.
    if (a.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> r(256), g(256), b(256);
        for (int i = 0; i < 256; ++i) {
            r[i] = static_cast<uint16_t>(i * 257);
            g[i] = static_cast<uint16_t>((255 - i) * 257);
            b[i] = static_cast<uint16_t>((i / 2) * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    // With separate planes each plane holds one sample per pixel and is written in its own pass;
    // with contiguous data one plane holds all samples.
    const int planes = a.planar == PLANARCONFIG_SEPARATE ? a.spp : 1;
    const int perPixel = planes == 1 ? a.spp : 1;
    // Packs row y of plane p into file bytes.
    auto row = [&](int y, int p, int x0, int n, uint8_t* out) {
        if (a.bps == 1) {
            std::memset(out, 0, (n + 7) / 8);
            for (int x = 0; x < n; ++x)
                if (probe(x0 + x, y, 0, 1)) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            return;
        }
        for (int x = 0; x < n; ++x)
            for (int s = 0; s < perPixel; ++s) {
                // In a separate plane p is the channel; in contiguous data s is.
                const uint32_t v = probe(x0 + x, y, planes == 1 ? s : p, a.bps);
                if (a.bps == 8)
                    out[x * perPixel + s] = static_cast<uint8_t>(v);
                else
                    reinterpret_cast<uint16_t*>(out)[x * perPixel + s] = static_cast<uint16_t>(v);
            }
    };
    // Edge tiles are zero-filled and only their real rows and columns are written: with w = 21 the
    // tiles start at x = 0 (16 columns) and x = 16 (5 columns), and with h = 19 the second tile
    // row has 3 rows.
    if (a.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
        for (int p = 0; p < planes; ++p)
            for (int ty = 0; ty < h; ty += 16)
                for (int tx = 0; tx < w; tx += 16) {
                    std::fill(tile.begin(), tile.end(), 0);
                    const tmsize_t rowBytes = TIFFTileRowSize(t);
                    for (int r = 0; r < 16 && ty + r < h; ++r)
                        row(ty + r, p, tx, std::min(16, w - tx), tile.data() + rowBytes * r);
                    TIFFWriteTile(t, tile.data(), tx, ty, 0, static_cast<uint16_t>(p));
                }
    } else {
        // Three rows per strip, so 19 rows make 7 strips, the last with a single row.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(t)));
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y) {
                row(y, p, 0, w, line.data());
                TIFFWriteScanline(t, line.data(), y, static_cast<uint16_t>(p));
            }
    }
    TIFFClose(t);
}

}  // namespace

TEST(BildDatei, ReadsTiffLayoutsAndCompressions) {
    const TiffArt arts[] = {
        {"rgb16_tiled_lzw", 16, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_LZW, true,
         ie48RGB},
        {"rgb8_planar_packbits", 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, COMPRESSION_PACKBITS,
         false, ie24RGB},
        {"rgba16_planar_tiled_zip", 16, 4, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE,
         COMPRESSION_ADOBE_DEFLATE, true, ie48RGB},
        {"rgba8_zip", 8, 4, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, false,
         ie24RGB},
        {"grey8_miniswhite", 8, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, COMPRESSION_NONE,
         false, ie8g},
        {"grey16_alpha_tiled", 16, 2, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, COMPRESSION_LZW,
         true, ie16g},
        {"bw_miniswhite_packbits", 1, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG,
         COMPRESSION_PACKBITS, false, ie1g},
        {"bw_tiled", 1, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, COMPRESSION_NONE, true,
         ie1g},
        {"palette8", 8, 1, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG, COMPRESSION_LZW, false,
         ie24RGB},
    };
    TempDir dir;
    const int w = 21, h = 19;  // not a multiple of the tile or strip size
    for (const auto& a : arts) {
        SCOPED_TRACE(a.name);
        const fs::path p = dir / (std::string(a.name) + ".tif");
        tiffSchreiben(p, a, w, h);
        TIEBitmap b;
        std::string err;
        ImageFileInfo info;
        ASSERT_TRUE(LoadImageFile(p, b, err, &info)) << err;
        ASSERT_EQ(b.PixelFormat(), a.expected);
        ASSERT_EQ(b.Width(), w);
        ASSERT_EQ(b.Height(), h);
        EXPECT_DOUBLE_EQ(info.dpiX, 300.0);
        EXPECT_DOUBLE_EQ(info.dpiY, 150.0);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // MINISWHITE files are expected to come back inverted, as black-is-zero data:
                // 1-bit values flip and 8-bit values become 255 - v.
                const bool inv = a.photometric == PHOTOMETRIC_MINISWHITE;
                switch (a.expected) {
                    case ie1g:
                        wrong += b.Pixel_ie1g(x, y) != ((probe(x, y, 0, 1) != 0) != inv);
                        break;
                    case ie8g:
                        wrong +=
                            b.ScanLine(y)[x] != (inv ? 255 - probe(x, y, 0, 8) : probe(x, y, 0, 8));
                        break;
                    case ie16g:
                        wrong += b.Row<uint16_t>(y)[x] != probe(x, y, 0, 16);
                        break;
                    case ie48RGB:
                        for (int c = 0; c < 3; ++c)
                            wrong += b.Row<uint16_t>(y)[3 * x + c] != probe(x, y, c, 16);
                        break;
                    case ie24RGB:
                        // The palette colours come back as 8-bit bytes in B, G, R order: byte 2 is
                        // i, byte 1 is 255 - i, byte 0 is i / 2.
                        if (a.photometric == PHOTOMETRIC_PALETTE) {
                            const uint32_t i = probe(x, y, 0, 8);
                            wrong += b.ScanLine(y)[3 * x + 2] != i;
                            wrong += b.ScanLine(y)[3 * x + 1] != 255 - i;
                            wrong += b.ScanLine(y)[3 * x] != i / 2;
                        } else {
                            for (int c = 0; c < 3; ++c)
                                wrong += b.ScanLine(y)[3 * x + 2 - c] != probe(x, y, c, 8);
                        }
                        break;
                    // A loaded format that no case expects counts as a wrong pixel.
                    default:
                        ++wrong;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

namespace {

// Writes a PNG with libpng directly: colour type, bit depth and interlacing of the case.
void pngSchreiben(const fs::path& p, int type, int depth, bool interlaced, int w, int h,
                  const std::vector<std::vector<uint8_t>>& rows) {
    // The caller has to supply rows already packed at the given depth and channel count.
    FILE* fp = std::fopen(p.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    png_set_IHDR(png, info, w, h, depth, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A full 256-entry palette with colours (i, 255 - i, 9) lets the check recover the index from
    // each pixel.
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[256];
        for (int i = 0; i < 256; ++i)
            pal[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), 9};
        png_set_PLTE(png, info, pal, 256);
        png_byte trans[3] = {0, 100, 200};  // transparency is dropped, the colours stay
        png_set_tRNS(png, info, trans, 3, nullptr);
    }
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);  // 300 dpi
    png_write_info(png, info);
    // png_set_swap makes libpng take each 16-bit sample low byte first, matching how the caller
    // stores them through uint16_t.
    if (depth == 16) png_set_swap(png);
    std::vector<png_bytep> ptrs;
    for (auto& r : rows) ptrs.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, ptrs.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
}

}  // namespace

TEST(BildDatei, ReadsPngVariants) {
    TempDir dir;
    const int w = 9, h = 6;
    // Channel k is sampled at x + 3k, so the channels of one pixel differ.
    auto v = [](int x, int y) {
        return static_cast<unsigned>((x * 29 + y * 71) * 2654435761u >> 11);
    };
    struct Case {
        const char* name;
        int type, depth;
        bool interlaced;
        TIEPixelFormat expected;
    };
    const Case cases[] = {
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, ie24RGB},
        {"rgba8_interlaced", PNG_COLOR_TYPE_RGBA, 8, true, ie24RGB},
        {"rgba16", PNG_COLOR_TYPE_RGBA, 16, false, ie48RGB},
        {"grey4", PNG_COLOR_TYPE_GRAY, 4, false, ie8g},
        {"greyalpha16_interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, ie16g},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Palette and grey files have one channel per pixel, grey with alpha two, RGBA four.
        const int channels = c.type == PNG_COLOR_TYPE_RGBA         ? 4
                             : c.type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
        // Each row has room for 16-bit samples plus slack, and starts zeroed so the 4-bit packing
        // can OR nibbles into it.
        std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w * channels * 2 + 8, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < channels; ++k) {
                    const unsigned s = v(x + k * 3, y);
                    // At depth 4 an even x fills the high nibble and an odd x the low one, so
                    // pixels 0 and 1 share byte 0.
                    if (c.depth == 4)
                        rows[y][x / 2] |= static_cast<uint8_t>((s & 15) << (x % 2 ? 0 : 4));
                    else if (c.depth == 8)
                        rows[y][x * channels + k] = static_cast<uint8_t>(s);
                    else
                        reinterpret_cast<uint16_t*>(rows[y].data())[x * channels + k] =
                            static_cast<uint16_t>(s);
                }
        const fs::path p = dir / (std::string(c.name) + ".png");
        pngSchreiben(p, c.type, c.depth, c.interlaced, w, h, rows);
        TIEBitmap b;
        std::string err;
        ImageFileInfo info;
        ASSERT_TRUE(LoadImageFile(p, b, err, &info)) << err;
        ASSERT_EQ(b.PixelFormat(), c.expected);
        EXPECT_NEAR(info.dpiX, 300.0, 0.01);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                switch (c.expected) {
                    case ie24RGB:
                        // The palette index is the low byte of v; the tRNS entries must not change
                        // the colour.
                        if (c.type == PNG_COLOR_TYPE_PALETTE) {
                            const unsigned i = v(x, y) & 0xFF;
                            wrong += b.ScanLine(y)[3 * x + 2] != i ||
                                     b.ScanLine(y)[3 * x + 1] != 255 - i ||
                                     b.ScanLine(y)[3 * x] != 9;
                        } else {
                            // RGBA alpha (k = 3) is not compared, and byte 2 - k holds channel k.
                            for (int k = 0; k < 3; ++k)
                                wrong += b.ScanLine(y)[3 * x + 2 - k] != (v(x + k * 3, y) & 0xFF);
                        }
                        break;
                    case ie48RGB:
                        for (int k = 0; k < 3; ++k)
                            wrong += b.Row<uint16_t>(y)[3 * x + k] != (v(x + k * 3, y) & 0xFFFF);
                        break;
                    case ie8g:
                        // 4-bit grey is scaled to 8 bits by * 17, so 15 becomes 255 and 1 becomes
                        // 17.
                        wrong += b.ScanLine(y)[x] != (v(x, y) & 15) * 17;
                        break;
                    case ie16g:
                        wrong += b.Row<uint16_t>(y)[x] != (v(x, y) & 0xFFFF);
                        break;
                    default:
                        ++wrong;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(BildDatei, CmykJpegIsConvertedToRgb) {
    // TurboJPEG's CMYK samples use the inverted convention: 255 = no ink.
    const int w = 16, h = 16;
    // In the inverted convention the left half (C 255, M 0, Y 0, K 255) has full magenta and
    // yellow with no cyan or black, which is red; the right half has no colour ink and K 128,
    // which is mid grey.
    std::vector<uint8_t> cmyk(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        const bool left = (i % w) < w / 2;
        const uint8_t px[4] = {255, static_cast<uint8_t>(left ? 0 : 255),
                               static_cast<uint8_t>(left ? 0 : 255),
                               static_cast<uint8_t>(left ? 255 : 128)};  // left red, right mid grey
        std::memcpy(&cmyk[i * 4], px, 4);
    }
    tjhandle tj = tjInitCompress();
    unsigned char* jpg = nullptr;
    unsigned long size = 0;
    // 4:4:4 sampling at quality 98 keeps the colours close enough for the 4-step tolerance below.
    ASSERT_EQ(tjCompress2(tj, cmyk.data(), w, w * 4, h, TJPF_CMYK, &jpg, &size, TJSAMP_444, 98, 0),
              0);
    TempDir dir;
    bytesNach(dir / "cmyk.jpg", std::vector<uint8_t>(jpg, jpg + size));
    tjFree(jpg);
    tjDestroy(tj);

    TIEBitmap b;
    std::string err;
    ImageFileInfo info;
    ASSERT_TRUE(LoadImageFile(dir / "cmyk.jpg", b, err, &info)) << err;
    EXPECT_EQ(info.samplesPerPixel, 4);
    ASSERT_EQ(b.PixelFormat(), ie24RGB);
    // Row 8, column 2 lies in the red half and column 13 in the grey half; index 2 is red because
    // of the B, G, R byte order.
    const uint8_t* red = b.ScanLine(8) + 3 * 2;
    const uint8_t* grey = b.ScanLine(8) + 3 * 13;
    EXPECT_NEAR(red[2], 255, 4);
    EXPECT_NEAR(red[1], 0, 4);
    EXPECT_NEAR(red[0], 0, 4);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(grey[k], 128, 4);
}

TEST(BildDatei, RealSeriesJpegLoadsNative) {
    const fs::path f = brivel_test::dataDir() / "pcb" / "pcb_001.jpg";
    BRIVEL_BEISPIELDATEN_NOETIG();
    TIEBitmap b;
    std::string err;
    ImageFileInfo info;
    ASSERT_TRUE(LoadImageFile(f, b, err, &info)) << err;
    EXPECT_EQ(b.Width(), 2048);
    EXPECT_EQ(b.Height(), 1536);
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_EQ(info.fileType, "JPEG");
    ImageFileInfo head;
    ASSERT_TRUE(ReadImageInfo(f, head, err)) << err;
    EXPECT_EQ(head.width, 2048);
    EXPECT_EQ(head.height, 1536);
    EXPECT_EQ(head.pixelFormat, ie24RGB);
}

TEST(BildDatei, ZipTiffOfManyStripsReadsBackBitExactInLibtiff) {
    // Strips are compressed on several threads: libtiff itself must read every row back.
    TempDir dir;
    // 601 x 403 gives several strips per file, and the odd width tests row lengths that are not
    // multiples of any block size.
    for (const TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g}) {
        SCOPED_TRACE(f);
        const TIEBitmap src = muster(601, 403, f);
        std::string err;
        const fs::path p = dir / "many.tif";
        ASSERT_TRUE(SaveImageFile(p, src, err)) << err;
        TIFF* t = TIFFOpen(p.c_str(), "r");
        ASSERT_NE(t, nullptr);
        // More than one strip is required, otherwise the threaded strip path would not run.
        EXPECT_GT(TIFFNumberOfStrips(t), 1u);
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
        int wrong = 0;
        for (int y = 0; y < src.Height(); ++y) {
            ASSERT_EQ(TIFFReadScanline(t, row.data(), static_cast<uint32_t>(y), 0), 1);
            const uint8_t* in = src.ScanLine(y);
            for (int x = 0; x < src.Width(); ++x) {
                // For ie24RGB every pixel is compared with its bytes reordered. For the other
                // formats this loop adds nothing and the whole row is compared at once below.
                if (f == ie24RGB)  // file R, G, B; bitmap B, G, R
                    wrong += row[3 * x] != in[3 * x + 2] || row[3 * x + 1] != in[3 * x + 1] ||
                             row[3 * x + 2] != in[3 * x];
            }
            // Needs the bitmap row to hold exactly the file's scanline bytes, 16-bit samples in
            // host order included.
            if (f != ie24RGB) wrong += std::memcmp(row.data(), in, row.size()) != 0;
        }
        TIFFClose(t);
        EXPECT_EQ(wrong, 0);
        TIEBitmap back;
        ASSERT_TRUE(LoadImageFile(p, back, err)) << err;
        EXPECT_TRUE(gleich(src, back));
    }
}

// The header read gives what a full load gives, for every type, also when the header lies
// beyond the first bytes it tries (a JPEG behind large comment segments) and when the pixel
// data is damaged (it is not read).
TEST(BildDatei, HeaderReadMatchesTheLoad) {
    // Compares every field the header read fills with what a full load reports, for each type and
    // both TIFF depths.
    TempDir dir;
    std::string err;
    const TIEBitmap b = muster(300, 200, ie24RGB);
    for (const char* name : {"a.jpg", "a.png", "a.tif", "a.bmp"})
        ASSERT_TRUE(SaveImageFile(dir / name, b, err)) << err;
    ASSERT_TRUE(SaveImageFile(dir / "g16.tif", muster(300, 200, ie16g), err)) << err;
    {
        // Five 60 KB comment segments before the frame header.
        std::ifstream in(dir / "a.jpg", std::ios::binary);
        std::vector<uint8_t> j{std::istreambuf_iterator<char>(in), {}};
        // The comment segments go directly after the first two bytes of the JPEG, so five segments
        // of 60004 bytes, 300020 in all, come before the frame header.
        std::vector<uint8_t> mit(j.begin(), j.begin() + 2);
        for (int k = 0; k < 5; ++k) {
            mit.insert(mit.end(), {0xFF, 0xFE, 0xEA, 0x62});  // length 60002
            mit.insert(mit.end(), 60000, static_cast<uint8_t>('c'));
        }
        mit.insert(mit.end(), j.begin() + 2, j.end());
        std::ofstream(dir / "comments.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(mit.data()),
                   static_cast<std::streamsize>(mit.size()));
    }
    for (const char* name : {"a.jpg", "comments.jpg", "a.png", "a.tif", "g16.tif", "a.bmp"}) {
        SCOPED_TRACE(name);
        ImageFileInfo kopf, voll;
        TIEBitmap geladen;
        ASSERT_TRUE(ReadImageInfo(dir / name, kopf, err)) << err;
        ASSERT_TRUE(LoadImageFile(dir / name, geladen, err, &voll)) << err;
        EXPECT_EQ(kopf.width, voll.width);
        EXPECT_EQ(kopf.height, voll.height);
        EXPECT_EQ(kopf.fileType, voll.fileType);
        EXPECT_EQ(kopf.pixelFormat, voll.pixelFormat);
        EXPECT_EQ(kopf.bitsPerSample, voll.bitsPerSample);
        EXPECT_EQ(kopf.samplesPerPixel, voll.samplesPerPixel);
    }
    // A TIFF whose strip is damaged: the header still reads, the load fails.
    {
        // Bytes 8 to 39 are overwritten, just after the 8-byte TIFF header; the test relies on the
        // writer putting pixel data there and its directory elsewhere.
        std::fstream f(dir / "a.tif", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        f.write(std::string(32, '\xFF').data(), 32);
    }
    ImageFileInfo info;
    EXPECT_TRUE(ReadImageInfo(dir / "a.tif", info, err)) << err;
    EXPECT_EQ(info.width, 300);
    TIEBitmap x;
    EXPECT_FALSE(LoadImageFile(dir / "a.tif", x, err));
}

// A load with a size decodes only a file of that size; another size is refused on the header,
// with both sizes, before its (here damaged) pixels are touched.
TEST(BildDatei, LoadWithASizeRefusesOtherSizesOnTheHeader) {
    TempDir dir;
    std::string err;
    ASSERT_TRUE(SaveImageFile(dir / "a.tif", muster(40, 30, ie48RGB), err)) << err;
    ASSERT_TRUE(SaveImageFile(dir / "b.tif", muster(41, 30, ie48RGB), err)) << err;
    {
        std::fstream f(dir / "b.tif", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        f.write(std::string(32, '\xFF').data(), 32);
    }
    struct Fall {
        const char* name;
        int w, h;
        bool ok, anders;
        const char* text;
    };
    // a.tif fits 40 x 30; b.tif is 41 x 30 with damaged pixels. A wrong size must be refused on
    // the header alone with the flag set, while the right size on b.tif reaches the damage and
    // fails with the flag clear. A missing file also leaves the flag clear.
    for (const Fall& f : {Fall{"a.tif", 40, 30, true, false, ""},
                          Fall{"a.tif", 40, 31, false, true, "40 x 30 pixels, not 40 x 31"},
                          Fall{"b.tif", 40, 30, false, true, "41 x 30 pixels, not 40 x 30"},
                          Fall{"b.tif", 41, 30, false, false, "TIFF error"},
                          Fall{"none.tif", 40, 30, false, false, "does not exist"}}) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(f.h));
        TIEBitmap dst(2, 2, ie8g);
        // The flag starts opposite to the expected value, which proves the call writes it in every
        // case.
        bool anders = !f.anders;
        ImageFileInfo info;
        std::string e;
        EXPECT_EQ(LoadImageFileSized(dir / f.name, f.w, f.h, dst, e, anders, &info), f.ok);
        EXPECT_EQ(anders, f.anders);
        EXPECT_NE(e.find(f.text), std::string::npos) << e;
        if (f.ok) {
            EXPECT_TRUE(gleich(dst, muster(40, 30, ie48RGB)));
        } else {
            EXPECT_EQ(dst.Width(), 2);
            EXPECT_NE(e.find(f.name), std::string::npos) << e;
        }
    }
}

// Each case saves the same pattern twice, once from a plain bitmap into geliehen and once from a
// shared_ptr into besessen, and requires identical bytes plus release of the shared_ptr before the
// rename.
TEST(BildDatei, AnOwnedImageIsLetGoBeforeTheRenameAndWritesTheSameBytes) {
    const struct {
        const char* name;
        TIEPixelFormat format;
        TiffCompression tiff;
    } faelle[] = {
        {"a.tif", ie48RGB, TiffCompression::None}, {"a.tif", ie24RGB, TiffCompression::Zip},
        {"a.png", ie16g, TiffCompression::Zip},    {"a.jpg", ie24RGB, TiffCompression::Zip},
        {"a.bmp", ie8g, TiffCompression::Zip},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        SaveOptions opt;
        opt.tiffCompression = f.tiff;
        TempDir geliehen, besessen;
        std::string err;
        ASSERT_TRUE(SaveImageFile(geliehen / f.name, muster(9, 7, f.format), err, opt)) << err;

        auto bild = std::make_shared<const TIEBitmap>(muster(9, 7, f.format));
        // The weak_ptr expires only once the save has dropped its reference; the hook reads it
        // just before the rename.
        const std::weak_ptr<const TIEBitmap> beobachtet = bild;
        bool losgelassen = false;
        SetDateiVorUmbenennenHook([&](const fs::path&) {
            losgelassen = beobachtet.expired();
            return true;
        });
        // Moving in the pointer leaves the save holding the only reference, so expiry in the hook
        // shows it was let go.
        const bool ok = SaveImageFile(besessen / f.name, std::move(bild), err, opt);
        SetDateiVorUmbenennenHook(nullptr);
        ASSERT_TRUE(ok) << err;
        EXPECT_TRUE(losgelassen);
        // Releasing the image early must not change what gets written.
        EXPECT_EQ(bytesVon(besessen / f.name), bytesVon(geliehen / f.name));
    }

    // A save that fails after the encode has let go of the image too, and leaves nothing.
    TempDir dir;
    {
        auto bild = std::make_shared<const TIEBitmap>(muster(3, 3, ie24RGB));
        const std::weak_ptr<const TIEBitmap> beobachtet = bild;
        bool losgelassen = false;
        SetDateiVorUmbenennenHook([&](const fs::path&) {
            losgelassen = beobachtet.expired();
            return false;
        });
        std::string err;
        const bool ok = SaveImageFile(dir / "a.tif", std::move(bild), err);
        SetDateiVorUmbenennenHook(nullptr);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(losgelassen);
        EXPECT_NE(err.find("a.tif"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "a.tif"));
    }
    // Failures before anything is written.
    for (const fs::path& ziel : {dir / "a.xyz", dir / "fehlt" / "a.tif"}) {
        // An unknown extension and a missing directory both fail before any encoding, and the
        // message must contain part of the name.
        std::string err;
        EXPECT_FALSE(SaveImageFile(ziel, std::make_shared<const TIEBitmap>(muster(3, 3, ie24RGB)),
                                   err));
        EXPECT_NE(err.find("a."), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(ziel));
    }
    std::string err;
    // A null shared_ptr is refused with a message that mentions "empty".
    EXPECT_FALSE(SaveImageFile(dir / "a.tif", std::shared_ptr<const TIEBitmap>(), err));
    EXPECT_NE(err.find("empty"), std::string::npos) << err;
}
