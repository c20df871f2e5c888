#include "stacking/StackAusrichtung.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/align/AusrichtenTestHilfen.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/io/PngVarianten.h"
#include "imaging/io/TiffVarianten.h"
#include "stacking/FocusSimple1.h"
#include "support/HeadlessHost.h"
#include "support/KleineDisk.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {
// While set, every flush is recorded: the folder of a flushed file, or the flushed folder.
std::vector<std::string>* flushes = nullptr;
}  // namespace

// The flushes of the code under test pass through here.
extern "C" int fsync(int fd) {
    if (flushes) {
        char ziel[4096];
        const ssize_t n =
            ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), ziel, sizeof ziel - 1);
        struct stat st {};
        ::fstat(fd, &st);
        const fs::path p(std::string(ziel, n > 0 ? static_cast<size_t>(n) : 0));
        flushes->push_back(S_ISDIR(st.st_mode) ? "folder " + p.string()
                                               : "file in " + p.parent_path().string());
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

constexpr int kW = 400, kH = 300;  // frame size
constexpr int kRand = 60;          // the scene reaches this far beyond the frame
constexpr int kBilder = 6;

// The scene: a smooth texture with fine 3 x 3 detail, so that blur is visible and a focus
// stack has something to choose.
TIEBitmap Szene() {
    const int w = kW + 2 * kRand, h = kH + 2 * kRand;
    TIEBitmap b = ausrichten_test::Textur(w, h, 11);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-35, 35);
    for (int by = 0; by < h; by += 3)
        for (int bx = 0; bx < w; bx += 3) {
            const int v = d(rng);
            for (int y = by; y < std::min(h, by + 3); ++y)
                for (int x = bx; x < std::min(w, bx + 3); ++x)
                    for (int c = 0; c < 3; ++c) {
                        uint8_t& p = b.ScanLine(y)[3 * x + c];
                        p = static_cast<uint8_t>(std::clamp(p + v, 0, 255));
                    }
        }
    return b;
}

// Box blur of radius r (edges clamped).
TIEBitmap Unschaerfe(const TIEBitmap& src, int r) {
    TIEBitmap out;
    out.Assign(src);
    if (r == 0) return out;
    const int w = src.Width(), h = src.Height();
    TIEBitmap tmp;
    tmp.Assign(src);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int s = 0;
                for (int k = -r; k <= r; ++k)
                    s += src.ScanLine(y)[3 * std::clamp(x + k, 0, w - 1) + c];
                tmp.ScanLine(y)[3 * x + c] = static_cast<uint8_t>(s / (2 * r + 1));
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int s = 0;
                for (int k = -r; k <= r; ++k)
                    s += tmp.ScanLine(std::clamp(y + k, 0, h - 1))[3 * x + c];
                out.ScanLine(y)[3 * x + c] = static_cast<uint8_t>(s / (2 * r + 1));
            }
    return out;
}

// Scene as frame i of a focus series: in focus in the i-th vertical band of the scene and
// the more blurred the farther a band lies from it.
TIEBitmap TiefenUnschaerfe(const TIEBitmap& szene, const std::vector<TIEBitmap>& stufen, int i) {
    TIEBitmap out;
    out.Assign(szene);
    const int w = szene.Width();
    for (int y = 0; y < szene.Height(); ++y)
        for (int x = 0; x < w; ++x) {
            const int band = x * kBilder / w;
            const TIEBitmap& q = stufen[static_cast<size_t>(std::abs(band - i))];
            for (int c = 0; c < 3; ++c) out.ScanLine(y)[3 * x + c] = q.ScanLine(y)[3 * x + c];
        }
    return out;
}

struct Drift {
    const char* name;
    int tx, ty;       // shift per frame, pixels
    double skala;     // content enlargement per frame (0.02: 2 %)
    bool unschaerfe;  // depth-dependent blur
};

// Truth of frame i: the content factor on each axis and the shift, as built.
struct Wahrheit {
    double fx = 1, fy = 1;
    int tx = 0, ty = 0;
};

struct Serie {
    std::vector<std::string> files;
    std::vector<Wahrheit> wahr;
    TIEBitmap ziel;  // the sharp scene in the first frame's geometry
};

// Frame of the scene: content enlarged by f about the centre, then moved by (tx, ty);
// bilinear samples of the scene.
TIEBitmap Aufnahme(const TIEBitmap& szene, double f, int tx, int ty) {
    TIEBitmap out(kW, kH, ie24RGB);
    const double cbx = (szene.Width() - 1) / 2.0, cby = (szene.Height() - 1) / 2.0;
    const double cfx = (kW - 1) / 2.0, cfy = (kH - 1) / 2.0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double xb = cbx + (x - cfx - tx) / f, yb = cby + (y - cfy - ty) / f;
            const int x0 = static_cast<int>(std::floor(xb)), y0 = static_cast<int>(std::floor(yb));
            const double ax = xb - x0, ay = yb - y0;
            for (int c = 0; c < 3; ++c) {
                auto p = [&](int xx, int yy) { return double(szene.ScanLine(yy)[3 * xx + c]); };
                const double v = (p(x0, y0) * (1 - ax) + p(x0 + 1, y0) * ax) * (1 - ay) +
                                 (p(x0, y0 + 1) * (1 - ax) + p(x0 + 1, y0 + 1) * ax) * ay;
                out.ScanLine(y)[3 * x + c] = static_cast<uint8_t>(std::lround(v));
            }
        }
    return out;
}

Serie SerieSchreiben(const fs::path& dir, const Drift& d) {
    const TIEBitmap szene = Szene();
    std::vector<TIEBitmap> stufen;
    if (d.unschaerfe)
        for (int r = 0; r < kBilder; ++r) stufen.push_back(Unschaerfe(szene, 2 * r));
    Serie s;
    s.ziel = Aufnahme(szene, 1.0, 0, 0);
    for (int i = 0; i < kBilder; ++i) {
        Wahrheit w;
        w.fx = w.fy = 1 + d.skala * i;
        w.tx = d.tx * i;
        w.ty = d.ty * i;
        s.wahr.push_back(w);
        const TIEBitmap bild = d.unschaerfe ? TiefenUnschaerfe(szene, stufen, i) : TIEBitmap{};
        const fs::path p = dir / ("f" + std::to_string(i) + ".png");
        std::string err;
        EXPECT_TRUE(SaveImageFile(p, Aufnahme(d.unschaerfe ? bild : szene, w.fx, w.tx, w.ty), err))
            << err;
        s.files.push_back(p.string());
    }
    return s;
}

// PSNR of a against b on the frame without a border of 40 pixels.
double Psnr(const TIEBitmap& a, const TIEBitmap& b) {
    double se = 0;
    long n = 0;
    for (int y = 40; y < kH - 40; ++y)
        for (int x = 3 * 40; x < 3 * (kW - 40); ++x) {
            const double e = double(a.ScanLine(y)[x]) - b.ScanLine(y)[x];
            se += e * e;
            ++n;
        }
    return 10 * std::log10(255.0 * 255.0 / (se / n));
}

// The (x, y) pair of the log line "<file> <was> <x> x pixels and <y> y pixels"; (0, 0) for
// "<file> not scaled" / "not shifted"; false when there is neither.
bool Paar(const std::string& log, const std::string& file, const std::string& was, int& x, int& y) {
    std::smatch m;
    const std::string muster = std::regex_replace(file, std::regex("\\."), "\\.") + " " + was +
                               " (-?[0-9]+) x pixels and (-?[0-9]+) y pixels";
    if (std::regex_search(log, m, std::regex(muster))) {
        x = std::stoi(m[1]);
        y = std::stoi(m[2]);
        return true;
    }
    x = y = 0;
    return log.find(file + " not " + (was.rfind("scaled", 0) == 0 ? "scaled" : "shifted")) !=
           std::string::npos;
}

class StackAusrichtungTest : public ::testing::TestWithParam<Drift> {
protected:
    void SetUp() override {
        setBrivelHost(&host);
        brivel_test::LaufzustandZuruecksetzen();
    }
    void TearDown() override { setBrivelHost(nullptr); }

    TIEBitmap S1(const TempDir& dir, const std::vector<std::string>& files) {
        RichEd0Dokument().Clear();
        EXPECT_TRUE(FocusSimple1(files, dir.path().string(), "S1-S55a"));
        TIEBitmap out;
        std::string err;
        EXPECT_TRUE(LoadImageFile(dir / "brivel" / "Simple1.TIF", out, err)) << err;
        return out;
    }

    HeadlessHost host;
};

}  // namespace

// Frames of one scene drifting by known whole-pixel shifts and known scale steps: every
// per-image estimate lands near the truth, the errors do not run away along the series, and
// the aligned stack is closer to the scene than the stack of the frames as they are. The
// table of estimates is printed.
TEST_P(StackAusrichtungTest, EstimatesFollowTheDriftAndTheStackGetsCloser) {
    const Drift d = GetParam();
    TempDir roh, ausg;
    const Serie s = SerieSchreiben(roh.path(), d);
    std::vector<std::string> kopien;
    for (const auto& f : s.files) {
        const fs::path k = ausg / fs::path(f).filename().string();
        fs::copy_file(f, k);
        kopien.push_back(k.string());
    }
    const double psnrRoh = Psnr(S1(roh, s.files), s.ziel);

    gflag_StackScaleSI = gflag_StackShiftSI = true;
    const double psnrAusg = Psnr(S1(ausg, kopien), s.ziel);
    const std::string log = RichEd0Dokument().PlainText();

    // Series estimate: the last frame against the first.
    const Wahrheit& l = s.wahr.back();
    int sex = 0, sey = 0;
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(log, m, std::regex("series: (-?[0-9]+)x / (-?[0-9]+)y")));
        sex = std::stoi(m[1]);
        sey = std::stoi(m[2]);
    }
    const double sexWahr = -(l.fx - 1) * (kW - 1), seyWahr = -(l.fy - 1) * (kH - 1);
    std::printf("%s: SE %d / %d (truth %.1f / %.1f); PSNR unaligned %.2f dB, aligned %.2f dB\n",
                d.name, sex, sey, sexWahr, seyWahr, psnrRoh, psnrAusg);
    EXPECT_LE(std::abs(sey - seyWahr), 2.0);
    EXPECT_LE(std::abs(sex - sexWahr), 2.0 * kW / kH + 0.5);
    const bool mitSkala = d.skala != 0;
    // Shifts alone are found exactly; with a scale step the shift is measured after a scale
    // correction that may be a pixel or two off.
    const double kSkalaToleranz = mitSkala ? 3.0 : 0.0;
    const double kVersatzToleranz = mitSkala ? 1.5 : 0.0;

    std::printf("  i  scale x/y (truth)          shift x/y (truth)\n");
    for (int i = 0; i < kBilder; ++i) {
        const Wahrheit& w = s.wahr[static_cast<size_t>(i)];
        const std::string name = "f" + std::to_string(i) + ".png";
        int sx, sy, vx, vy;
        ASSERT_TRUE(Paar(log, name, "scaled \\(SI\\) by", sx, sy)) << i;
        ASSERT_TRUE(Paar(log, name, "shifted by", vx, vy)) << i;
        // The stretch that brings a frame enlarged by f back to the first frame's geometry;
        // corrections under 2 pixels are not applied.
        double wsx = (kW - 1) / w.fx - (kW - 1), wsy = (kH - 1) / w.fy - (kH - 1);
        if (std::abs(wsx) < 1.5 && std::abs(wsy) < 1.5) wsx = wsy = 0;
        // The shift that is left after the scale that was applied.
        const double gx = double(kW + sx) / kW, gy = double(kH + sy) / kH;
        const double wvx = -gx * w.tx, wvy = -gy * w.ty;
        std::printf("  %d  %4d %4d (%6.1f %6.1f)   %4d %4d (%6.1f %6.1f)\n", i, sx, sy, wsx, wsy,
                    vx, vy, wvx, wvy);
        // The scale search measures the short side (y here) in whole pixels; the long side
        // follows by the aspect ratio, so its error is 4/3 of that plus rounding. Each image is
        // aligned onto the one before, so a pixel of rounding can carry over: every image, to
        // the last one, stays within these bounds, and nothing runs away along the series.
        EXPECT_LE(std::abs(sy - wsy), kSkalaToleranz) << d.name << " image " << i;
        EXPECT_LE(std::abs(sx - wsx), kSkalaToleranz * kW / kH + 0.5) << d.name << " image " << i;
        EXPECT_LE(std::abs(vx - wvx), kVersatzToleranz) << d.name << " image " << i;
        EXPECT_LE(std::abs(vy - wvy), kVersatzToleranz) << d.name << " image " << i;
    }
    EXPECT_GT(psnrAusg, psnrRoh) << d.name;
}

INSTANTIATE_TEST_SUITE_P(
    Drift, StackAusrichtungTest,
    ::testing::Values(Drift{"shift", 4, -2, 0.0, false}, Drift{"scale", 0, 0, 0.015, false},
                      Drift{"both", 4, -2, 0.015, false}, Drift{"shiftBlur", 4, -2, 0.0, true},
                      Drift{"scaleBlur", 0, 0, 0.015, true}, Drift{"bothBlur", 4, -2, 0.015, true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
class StackZurueckschreibenTest : public StackAusrichtungTest {};

std::string AllesLesen(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

// A shifted JPEG is rewritten as a JPEG of its own quality and keeps its EXIF.
TEST_F(StackZurueckschreibenTest, AnAlignedJpegKeepsItsExifAndQuality) {
    TempDir dir;
    const TIEBitmap szene = Szene();
    std::vector<std::string> files;
    SaveOptions opt;
    opt.jpegQuality = 75;
    std::string err;
    for (int i = 0; i < 2; ++i) {
        const fs::path f = dir / ("f" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(SaveImageFile(f, Aufnahme(szene, 1.0, 4 * i, -2 * i), err, opt)) << err;
        files.push_back(f.string());
    }
    BildMetadaten md;
    md.artist = "Camera Owner";
    ASSERT_TRUE(WriteMetadata(files[1], md, err)) << err;
    const std::string vorher = AllesLesen(files[1]);

    gflag_StackShiftSI = true;
    S1(dir, files);
    const std::string nachher = AllesLesen(files[1]);
    ASSERT_NE(nachher, vorher);

    BildDateiStand stand;
    ASSERT_TRUE(BildDateiStandLesen(files[1], stand, err)) << err;
    EXPECT_EQ(stand.info.fileType, "JPEG");
    EXPECT_EQ(stand.jpegQualitaet, 75);
    BildMetadaten gelesen;
    ASSERT_TRUE(ReadMetadata(files[1], gelesen, err)) << err;
    EXPECT_EQ(gelesen.artist, "Camera Owner");
}

// A shifted frame whose load does not hold the file whole (16-bit signed samples read as
// 8-bit RGB; a PNG's transparency table) is stacked but not rewritten: its file stays as it
// was and the run ends false.
TEST_F(StackZurueckschreibenTest, AFileTheLoadDoesNotHoldWholeIsNotRewritten) {
    const TIEBitmap szene = Szene();
    const TIEBitmap zweite = Aufnahme(szene, 1.0, 4, -2);
    const tiff_varianten::Variante signiert{"int16", 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_INT};
    for (const char* name : {"f1.tif", "f1.png"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::string err;
        const fs::path f0 = dir / "f0.tif", f1 = dir / name;
        ASSERT_TRUE(SaveImageFile(f0, Aufnahme(szene, 1.0, 0, 0), err)) << err;
        if (f1.extension() == ".tif")
            ASSERT_TRUE(tiff_varianten::schreiben(f1, signiert, kW, kH, [&](int x, int y, int c) {
                return static_cast<uint32_t>(zweite.ScanLine(y)[3 * x + 2 - c]) << 7;
            }));
        else
            ASSERT_TRUE(png_varianten::mitTransparenz(f1, png_varianten::Art::Rgb, zweite));
        const std::string vorher = AllesLesen(f1.string());

        gflag_StackShiftSI = true;
        RichEd0Dokument().Clear();
        EXPECT_FALSE(FocusSimple1({f0.string(), f1.string()}, dir.path().string(), "S1-S55a"));
        const std::string log = RichEd0Dokument().PlainText();
        EXPECT_NE(log.find("Unable to treat file " + f1.string() + " because of file format"),
                  std::string::npos)
            << log;
        EXPECT_EQ(AllesLesen(f1.string()), vorher);
    }
}

namespace {

// A small changed image and a file of it for a rewrite.
TIEBitmap Klein(uint8_t v) {
    TIEBitmap b(8, 6, ie8g);
    b.Fill(v);
    return b;
}

class StackSchreibschutzTest : public ::testing::Test {
protected:
    void SetUp() override {
        setBrivelHost(&host);
        brivel_test::LaufzustandZuruecksetzen();
    }
    void TearDown() override {
        SetDateiAtomarFehlerHook(nullptr);
        setBrivelHost(nullptr);
    }
    HeadlessHost host;
};

}  // namespace

// The backup and its folder entry are on disk before the original's rewrite reaches the disk.
TEST_F(StackSchreibschutzTest, TheBackupIsFlushedBeforeTheOriginalIsRewritten) {
    TempDir dir;
    fs::create_directory(dir / "serie");
    fs::create_directory(dir / "backup");
    const fs::path datei = dir / "serie" / "a.png";
    std::string err;
    ASSERT_TRUE(SaveImageFile(datei, Klein(10), err)) << err;
    AusrichtungsEinstellungen e;
    e.sicherung = true;
    StackAusrichtung a(e, dir / "backup", 1, host);
    std::vector<std::string> protokoll;
    flushes = &protokoll;
    StackAusrichtung::Bild b = a.Sichern(datei);
    b.geaendert = true;
    const bool ok = a.Zurueckschreiben(b, Klein(20));
    flushes = nullptr;
    ASSERT_TRUE(ok);
    const std::string sicherungDatei = "file in " + (dir / "backup").string();
    const std::string sicherungOrdner = "folder " + (dir / "backup").string();
    const std::string original = "file in " + (dir / "serie").string();
    auto stelle = [&](const std::string& was) {
        return std::find(protokoll.begin(), protokoll.end(), was) - protokoll.begin();
    };
    const auto n = static_cast<std::ptrdiff_t>(protokoll.size());
    EXPECT_LT(stelle(sicherungDatei), n);
    EXPECT_LT(stelle(sicherungOrdner), n);
    EXPECT_LT(stelle(original), n);
    EXPECT_LT(stelle(sicherungDatei), stelle(original));
    EXPECT_LT(stelle(sicherungOrdner), stelle(original));
}

namespace {

struct SchreibschutzFall {
    const char* was;
    int injiziert;   // errno of the save of the first file, 0: the real cause
    bool nurLesbar;  // the first file has no write permission
    bool stoppt;
};

// Writes `erste` and a second file, write-protects the first as the case says (schuetzen: the
// caller's protection, after the write), and rewrites both.
void schreibschutzPruefen(HeadlessHost& host, const SchreibschutzFall& f, const fs::path& erste,
                          const std::function<bool()>& schuetzen = {}) {
    SCOPED_TRACE(f.was);
    TempDir dir;
    const fs::path zweite = dir / "b.png";
    std::string err;
    ASSERT_TRUE(SaveImageFile(erste, Klein(10), err)) << err;
    ASSERT_TRUE(SaveImageFile(zweite, Klein(10), err)) << err;
    if (f.nurLesbar) ::chmod(erste.c_str(), 0444);
    if (schuetzen) {
        ASSERT_TRUE(schuetzen());
    }
    if (f.injiziert)
        SetDateiAtomarFehlerHook([&](const fs::path& z) { return z == erste ? f.injiziert : 0; });
    ProtokollRichEd().Clear();
    StackAusrichtung a(AusrichtungsEinstellungen{}, dir / "backup", 2, host);
    StackAusrichtung::Bild b1 = a.Sichern(erste), b2 = a.Sichern(zweite);
    b1.geaendert = b2.geaendert = true;
    EXPECT_FALSE(a.Zurueckschreiben(b1, Klein(20)));
    EXPECT_EQ(a.Zurueckschreiben(b2, Klein(20)), !f.stoppt);
    SetDateiAtomarFehlerHook(nullptr);
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_NE(log.find(erste.string() + ": not rewritten"), std::string::npos) << log;
    EXPECT_EQ(log.find("No further image of this run is rewritten") != std::string::npos,
              f.stoppt)
        << log;
    TIEBitmap zurueck;
    ASSERT_TRUE(LoadImageFile(zweite, zurueck, err)) << err;
    EXPECT_EQ(zurueck.ScanLine(0)[0], f.stoppt ? 10 : 20);
}

}  // namespace

// A file the save may not change is that file's failure: the next file is still rewritten,
// also for root, whose permission checks always pass. Any other failure stops the rewrites.
TEST_F(StackSchreibschutzTest, OnlyAFailureOtherThanWriteProtectionStopsTheRewrites) {
    const SchreibschutzFall faelle[] = {
        {"no write permission", 0, true, false},
        {"injected permission denied", EACCES, false, false},
        {"injected not permitted", EPERM, false, false},
        {"injected read-only file system", EROFS, false, false},
        {"injected disk full", ENOSPC, false, true},
    };
    for (const SchreibschutzFall& f : faelle) {
        TempDir dir;
        schreibschutzPruefen(host, f, dir / "a.png");
    }
}

// The same on a file system that is really read-only.
TEST_F(StackSchreibschutzTest, AReadOnlyFileSystemStopsNoRewrites) {
    brivel_test::KleineDisk disk(1 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.grund();
    schreibschutzPruefen(host, {"read-only file system", 0, false, false}, disk / "a.png",
                         [&] { return disk.SchreibschutzSetzen(); });
}
