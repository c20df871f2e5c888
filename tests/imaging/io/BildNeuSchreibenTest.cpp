/*
 * Tests reading a file's save state and rewriting the file in place with new pixels.
 * BildDateiLaden, or the header-only BildDateiStandLesen, fills a BildDateiStand with what the
 * file needs kept, such as its JPEG quality. It also sets nichtTragbar, a reason text that stays
 * empty when a rewrite can carry everything. BildDateiNeuSchreiben then encodes new pixels back
 * into the same file from that state. The helpers build inputs directly with TurboJPEG, libtiff
 * and Exiv2, and the checks confirm that metadata and ICC profiles survive the rewrite.
 */
#include "imaging/io/BildNeuSchreiben.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <exiv2/exiv2.hpp>

#include "imaging/io/BildMetadaten.h"
#include "imaging/io/PngVarianten.h"
#include "imaging/io/TiffVarianten.h"
#include "workbench/SerienTestHilfe.h"

using namespace serien_test;
using brivel_test::TempDir;

namespace {

// A JPEG encoded by TurboJPEG at the given quality and subsampling.
std::vector<uint8_t> Jpeg(int q, int samp, int w = 48, int h = 32, int pf = TJPF_BGR) {
    TIEBitmap b = Muster(w, h);
    std::vector<uint8_t> cmyk;
    const uint8_t* pixel = b.ScanLine(0);
    int pitch = b.RowLen();
    // TurboJPEG's CMYK input needs four bytes per pixel, which the pattern bitmap does not
    // provide, so a synthetic buffer of w*h*4 bytes with a pitch of w*4 is used instead.
    if (pf == TJPF_CMYK) {
        cmyk.assign(static_cast<size_t>(w) * h * 4, 0);
        for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = static_cast<uint8_t>(i * 7);
        pixel = cmyk.data();
        pitch = w * 4;
    }
    // Compresses with flags 0 and copies the output into a vector, then frees TurboJPEG's buffer
    // and handle.
    tjhandle h0 = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(h0, pixel, w, pitch, h, pf, &out, &size, samp, q, 0), 0);
    std::vector<uint8_t> v(out, out + size);
    tjFree(out);
    tjDestroy(h0);
    return v;
}

void DateiSchreiben(const fs::path& p, const std::vector<uint8_t>& v) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), v.size());
}

int TiffKompression(const fs::path& p) {
    TIFF* t = TIFFOpen(p.c_str(), "r");
    // Stays 0 when the compression tag cannot be read, so an unreadable tag fails the comparison
    // rather than matching a real scheme.
    uint16_t c = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &c);
    TIFFClose(t);
    return c;
}

std::vector<uint8_t> Icc(const fs::path& p) {
    auto img = Exiv2::ImageFactory::open(p.string());
    img->readMetadata();
    // Returns an empty vector when the file has no ICC profile, which compares unequal to
    // EinProfil.
    if (!img->iccProfileDefined()) return {};
    return {img->iccProfile()->pData_, img->iccProfile()->pData_ + img->iccProfile()->size_};
}

void IccSetzen(const fs::path& p, const std::vector<uint8_t>& icc) {
    auto img = Exiv2::ImageFactory::open(p.string());
    // Existing metadata is read first so that writeMetadata writes it back alongside the new
    // profile instead of dropping it.
    img->readMetadata();
    Exiv2::DataBuf buf(icc.data(), static_cast<long>(icc.size()));
    // The false argument turns off Exiv2's check that the data looks like a credible profile.
    img->setIccProfile(buf, false);
    img->writeMetadata();
}

// A minimal profile-shaped block: size, signature "acsp" at 36.
std::vector<uint8_t> EinProfil() {
    std::vector<uint8_t> v(132, 0);
    // Bytes 0 to 3 hold the size in big-endian order, so 132 in byte 3 matches the vector length;
    // the bytes from 40 on are set to their own index so any altered byte shows in the comparison.
    v[3] = 132;
    std::memcpy(v.data() + 36, "acsp", 4);
    for (size_t i = 40; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i);
    return v;
}

}  // namespace

TEST(BildNeuSchreiben, QualityAndSubsamplingReadFromTheTables) {
    struct Fall {
        int q, samp;
        JpegUnterabtastung u;
    };
    // Each case pairs a quality and a TurboJPEG subsampling with the value the reader should
    // report; the estimate must return the exact quality, including low values such as 8.
    const Fall faelle[] = {
        {95, TJSAMP_444, JpegUnterabtastung::S444}, {90, TJSAMP_420, JpegUnterabtastung::S420},
        {75, TJSAMP_422, JpegUnterabtastung::S422}, {50, TJSAMP_440, JpegUnterabtastung::S440},
        {30, TJSAMP_420, JpegUnterabtastung::S420}, {8, TJSAMP_411, JpegUnterabtastung::S411}};
    for (const Fall& f : faelle) {
        const std::vector<uint8_t> j = Jpeg(f.q, f.samp);
        EXPECT_EQ(JpegQualitaetSchaetzen(j.data(), j.size()), f.q);
        EXPECT_EQ(JpegUnterabtastungLesen(j.data(), j.size()), f.u) << f.q;
    }
    const std::vector<uint8_t> grau = Jpeg(80, TJSAMP_GRAY, 16, 16, TJPF_GRAY);
    EXPECT_EQ(JpegUnterabtastungLesen(grau.data(), grau.size()), JpegUnterabtastung::Grau);
    // Four bytes that do not start a JPEG give a quality of 0.
    const uint8_t keinJpeg[] = {'P', 'N', 'G', 0};
    EXPECT_EQ(JpegQualitaetSchaetzen(keinJpeg, sizeof keinJpeg), 0);
}

TEST(BildNeuSchreiben, JpegKeepsQualitySubsamplingMetadataAndProfile) {
    TempDir dir;
    const fs::path p = dir / "a.jpg";
    DateiSchreiben(p, Jpeg(77, TJSAMP_444, 64, 48));
    BildMetadaten md;
    md.dateTimeOriginal = "2022:12:30 19:20:15";
    md.iptcCaption = "caption";
    md.xpTitle = "Titel";
    std::string fehler;
    // Metadata and a profile are added after the encode so the loaded state has something to
    // preserve.
    ASSERT_TRUE(WriteMetadata(p, md, fehler)) << fehler;
    IccSetzen(p, EinProfil());

    TIEBitmap b;
    BildDateiStand stand;
    ASSERT_TRUE(BildDateiLaden(p, b, stand, fehler)) << fehler;
    EXPECT_EQ(stand.jpegQualitaet, 77);
    // An empty nichtTragbar means the file can be rewritten without losing anything.
    EXPECT_TRUE(stand.nichtTragbar.empty());
    // Fill changes every pixel, so the check after the rewrite can tell the new pixels from the
    // old.
    b.Fill(0x336699);
    ASSERT_TRUE(BildDateiNeuSchreiben(stand, b, fehler)) << fehler;

    const std::vector<uint8_t> neu = Bytes(p);
    // The rewrite must re-encode at the quality and subsampling found at load time.
    EXPECT_EQ(JpegQualitaetSchaetzen(neu.data(), neu.size()), 77);
    EXPECT_EQ(JpegUnterabtastungLesen(neu.data(), neu.size()), JpegUnterabtastung::S444);
    BildMetadaten danach;
    ASSERT_TRUE(ReadMetadata(p, danach, fehler));
    EXPECT_EQ(danach.dateTimeOriginal, md.dateTimeOriginal);
    EXPECT_EQ(danach.iptcCaption, md.iptcCaption);
    EXPECT_EQ(danach.xpTitle, md.xpTitle);
    EXPECT_EQ(Icc(p), EinProfil());
    const TIEBitmap wieder = Laden(p);
    EXPECT_NEAR(wieder.ScanLine(10)[30], 0x33, 2);  // the new pixels (blue byte), not the old
}

TEST(BildNeuSchreiben, TiffAndPngKeepFormatMetadataAndProfile) {
    TempDir dir;
    struct Fall {
        const char* name;
        TIEPixelFormat format;
    };
    for (const Fall& f : {Fall{"a.tif", ie48RGB}, Fall{"b.tif", ie8g}, Fall{"c.png", ie16g},
                          Fall{"d.png", ie24RGB}}) {
        SCOPED_TRACE(f.name);
        const fs::path p = dir / f.name;
        // Each file starts uncompressed, yet after the rewrite TIFFs are expected to use Adobe
        // Deflate compression.
        SaveOptions ohne;
        ohne.tiffCompression = TiffCompression::None;
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(p, Muster(20, 10, f.format), fehler, ohne));
        BildMetadaten md;
        md.iptcTitle = "Titel";
        md.artist = "Artist";
        ASSERT_TRUE(WriteMetadata(p, md, fehler)) << fehler;
        // Only the PNG files get an ICC profile here, so only they are checked for it.
        if (fs::path(f.name).extension() == ".png") IccSetzen(p, EinProfil());

        TIEBitmap b;
        BildDateiStand stand;
        ASSERT_TRUE(BildDateiLaden(p, b, stand, fehler)) << fehler;
        // The new bitmap has width and height swapped and a different pattern, so the rewrite must
        // accept a new size as well as new pixels.
        TIEBitmap anders = Muster(10, 20, f.format, 3, 1);
        ASSERT_TRUE(BildDateiNeuSchreiben(stand, anders, fehler)) << fehler;
        EXPECT_TRUE(PixelGleich(Laden(p), anders));
        BildMetadaten danach;
        ASSERT_TRUE(ReadMetadata(p, danach, fehler));
        EXPECT_EQ(danach.iptcTitle, "Titel");
        EXPECT_EQ(danach.artist, "Artist");
        if (p.extension() == ".tif")
            EXPECT_EQ(TiffKompression(p), COMPRESSION_ADOBE_DEFLATE);
        else
            EXPECT_EQ(Icc(p), EinProfil());
    }
}

TEST(BildNeuSchreiben, FilesARewriteCannotCarryAreNamed) {
    TempDir dir;
    DateiSchreiben(dir / "cmyk.jpg", Jpeg(90, TJSAMP_444, 16, 16, TJPF_CMYK));
    RgbaPng(dir / "rgba.png");
    Tiff(dir / "cmyk.tif", PHOTOMETRIC_SEPARATED, 4);
    Tiff(dir / "lab.tif", PHOTOMETRIC_CIELAB, 3);
    Tiff(dir / "pages.tif", PHOTOMETRIC_RGB, 3, 2);
    Tiff(dir / "plain.tif", PHOTOMETRIC_RGB, 3);
    using png_varianten::Art;
    for (Art a : {Art::Palette, Art::Grau, Art::Rgb})
        ASSERT_TRUE(png_varianten::mitTransparenz(dir / (std::string(png_varianten::name(a)) +
                                                         "_trns.png"),
                                                  a, Muster(5, 3)));
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(dir / "plain.png", Muster(5, 3), fehler)) << fehler;
    struct Fall {
        const char* name;
        const char* grund;
    };
    // Each file is paired with the reason text expected for it; an empty text marks the files a
    // rewrite can carry.
    for (const Fall& f : {Fall{"cmyk.jpg", "CMYK data"}, Fall{"rgba.png", "an alpha channel"},
                          Fall{"palette_trns.png", "a transparency table"},
                          Fall{"grey_trns.png", "a transparency table"},
                          Fall{"rgb_trns.png", "a transparency table"}, Fall{"plain.png", ""},
                          Fall{"cmyk.tif", "CMYK data"}, Fall{"lab.tif", "CIELab data"},
                          Fall{"pages.tif", "more than one page"}, Fall{"plain.tif", ""}}) {
        SCOPED_TRACE(f.name);
        BildDateiStand kopf, geladen;
        TIEBitmap b;
        // The header-only read and the full load must name the same reason.
        ASSERT_TRUE(BildDateiStandLesen(dir / f.name, kopf, fehler)) << fehler;
        EXPECT_EQ(kopf.nichtTragbar, f.grund);
        ASSERT_TRUE(BildDateiLaden(dir / f.name, b, geladen, fehler)) << fehler;
        EXPECT_EQ(geladen.nichtTragbar, f.grund);
    }
}

// Every TIFF whose load changes its samples, channels or pages is named, BigTIFF included,
// whether the load decodes it or reads its header only; what loads whole is not.
TEST(BildNeuSchreiben, TiffsWhoseLoadIsNotLosslessAreNamed) {
    TempDir dir;
    // Gives each sample a value from its position and channel, e.g. x 2, y 1, channel 1 gives 24,
    // so a lossy load shows up as changed values.
    const auto wert = [](int x, int y, int c) { return static_cast<uint32_t>(x * 9 + y * 5 + c); };
    auto pruefen = [&](const tiff_varianten::Variante& v, bool tragbar) {
        SCOPED_TRACE(v.name);
        const fs::path p = dir / (std::string(v.name) + ".tif");
        ASSERT_TRUE(tiff_varianten::schreiben(p, v, 6, 4, wert));
        BildDateiStand kopf, geladen;
        TIEBitmap b;
        std::string fehler;
        ASSERT_TRUE(BildDateiStandLesen(p, kopf, fehler)) << fehler;
        ASSERT_TRUE(BildDateiLaden(p, b, geladen, fehler)) << fehler;
        // A file counts as rewritable exactly when no reason is named, and the full load must
        // agree with the header read.
        EXPECT_EQ(kopf.nichtTragbar.empty(), tragbar) << kopf.nichtTragbar;
        EXPECT_EQ(geladen.nichtTragbar, kopf.nichtTragbar);
    };
    for (const auto& v : tiff_varianten::nichtTragbar()) pruefen(v, false);
    for (const auto& v : tiff_varianten::tragbar()) pruefen(v, true);
}

TEST(BildNeuSchreiben, FailedSaveKeepsTheFile) {
    TempDir dir;
    const fs::path p = dir / "a.png";
    Speichern(p, Muster(8, 8));
    const std::vector<uint8_t> vorher = Bytes(p);
    TIEBitmap b;
    BildDateiStand stand;
    std::string fehler;
    ASSERT_TRUE(BildDateiLaden(p, b, stand, fehler));
    // An empty bitmap cannot be written back; the failure must name the path and leave the old
    // bytes in place.
    TIEBitmap leer;
    EXPECT_FALSE(BildDateiNeuSchreiben(stand, leer, fehler));
    EXPECT_NE(fehler.find(p.string()), std::string::npos);
    EXPECT_EQ(Bytes(p), vorher);
    // Loading a missing file fails.
    EXPECT_FALSE(BildDateiLaden(dir / "fehlt.png", b, stand, fehler));
}
