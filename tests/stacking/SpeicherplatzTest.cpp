#include "stacking/Speicherplatz.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "imaging/align/Verschieben.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "support/HeadlessHost.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

enum class Stack { S1, S2, P1 };

bool Stapeln(Stack s, const std::vector<std::string>& files, const fs::path& ordner) {
    switch (s) {
        case Stack::S1:
            return FocusSimple1(files, ordner.string(), "S1-S55a");
        case Stack::S2:
            return FocusSimple2(files, ordner.string(), "S2-S55a");
        case Stack::P1:
            return FocusP148(files, ordner.string(), false);
    }
    return false;
}

// n views of the pcb scene, w x h, each 6 pixels further right, as JPEGs of falling quality:
// a shift alignment rewrites all but the first, each at its own quality.
std::vector<std::string> Reihe(const fs::path& dir, int n, int w, int h) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        TIEBitmap quelle, b(w, h, ie24RGB);
        std::string err;
        const fs::path pcb = brivel_test::dataDir() / "pcb" / ("pcb_00" + std::to_string(i + 1) + ".jpg");
        EXPECT_TRUE(LoadImageFile(pcb, quelle, err)) << err;
        quelle.CopyRectTo(b, 700 + 6 * i, 500, 0, 0, w, h);
        SaveOptions opt;
        opt.jpegQuality = 98 - 12 * i;
        const fs::path p = dir / ("f" + std::to_string(i) + ".jpg");
        EXPECT_TRUE(SaveImageFile(p, b, err, opt)) << err;
        files.push_back(p.string());
    }
    return files;
}

// Bytes the files below dir take, each rounded up to a block of 4 KiB.
uint64_t Belegt(const fs::path& dir) {
    uint64_t summe = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) summe += (e.file_size() + 4095) / 4096 * 4096;
    return summe;
}

// What the TIFF files below dir packed below their raw samples.
uint64_t Gepackt(const fs::path& dir) {
    uint64_t summe = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        ImageFileInfo info;
        std::string err;
        if (!e.is_regular_file() || !ReadImageInfo(e.path(), info, err) || info.fileType != "TIFF")
            continue;
        const uint64_t roh = static_cast<uint64_t>(info.width) * info.height *
                             info.bitsPerSample * info.samplesPerPixel / 8;
        if (roh > e.file_size()) summe += roh - e.file_size();
    }
    return summe;
}

// The least free space with which the run starts (to 4 KiB): found by runs that are either
// refused or cancelled at their first image, before anything is rewritten; what they leave in
// the project and backup folders is removed.
uint64_t Bedarf(Stack s, const std::vector<std::string>& files, const fs::path& ordner) {
    uint64_t unten = 0, oben = uint64_t{1} << 28;  // refused at unten, accepted at oben
    while (oben - unten > 4096) {
        const uint64_t mitte = unten + (oben - unten) / 2;
        setFreierPlatzLeser([&](const fs::path&) {
            flagb_abbruch = true;
            return std::optional<uint64_t>(mitte);
        });
        ProtokollRichEd().Clear();
        Stapeln(s, files, ordner);
        flagb_abbruch = false;
        const bool abgelehnt =
            ProtokollRichEd().PlainText().find("Not enough free disk space") != std::string::npos;
        (abgelehnt ? unten : oben) = mitte;
    }
    setFreierPlatzLeser(nullptr);
    fs::remove_all(ordner / "brivel");
    fs::remove_all(ordner / "backup");
    return oben;
}

// A tmpfs of the given size, mounted on a fresh folder while it lives; aktiv() is false
// where the machine does not allow the mount.
class KleineFestplatte {
public:
    explicit KleineFestplatte(uint64_t mb) {
        const std::string optionen = "size=" + std::to_string(mb) + "m";
        aktiv_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, optionen.c_str()) == 0;
    }
    ~KleineFestplatte() {
        if (aktiv_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool aktiv() const { return aktiv_; }
    const fs::path& path() const { return dir_.path(); }
    uint64_t frei() const {
        struct statvfs s {};
        ::statvfs(dir_.path().c_str(), &s);
        return static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
    }
    // Fills the disk until about frei bytes are left.
    void FreiLassen(uint64_t frei) {
        const uint64_t jetzt = this->frei();
        ASSERT_GT(jetzt, frei);
        std::ofstream f(dir_.path() / "ballast", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        for (uint64_t n = (jetzt - frei) / 4096; n > 0; --n) f.write(block.data(), 4096);
    }

private:
    TempDir dir_;
    bool aktiv_ = false;
};

class SpeicherplatzTest : public ::testing::Test {
protected:
    void SetUp() override {
        brivel_test::LaufzustandZuruecksetzen();
        setBrivelHost(&host);
        gb_StackSchaerfe = 50;
        gb_StackStruktur = 50;
        gb_StackRauschRed = 40;
        flagb_commander = true;
        gflag_StackShiftSI = true;
        gflag_StackScaleSE = true;
    }
    void TearDown() override {
        setFreierPlatzLeser(nullptr);
        setBrivelHost(nullptr);
        brivel_test::LaufzustandZuruecksetzen();
    }
    HeadlessHost host;
};

}  // namespace

// What an aligning run reserves is never less than what it adds to its folder (rewritten
// inputs, backups, results, project files, log), and not far above it: at most half again,
// besides what its ZIP files packed (they are reserved as if they did not pack).
TEST_F(SpeicherplatzTest, TheReserveCoversWhatEachStackAddsAndLittleMore) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    struct Fall {
        const char* name;
        Stack stack;
        bool sechzehn, sicherung;
    };
    for (const Fall& f : {Fall{"S1 8 bits", Stack::S1, false, false},
                          Fall{"S1 16 bits, backup", Stack::S1, true, true},
                          Fall{"S2 8 bits", Stack::S2, false, false},
                          Fall{"S2 16 bits", Stack::S2, true, false},
                          Fall{"P1 8 bits", Stack::P1, false, false},
                          Fall{"P1 16 bits, backup", Stack::P1, true, true}}) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        const std::vector<std::string> files = Reihe(dir.path(), 5, 960, 720);
        gflag_16BitRGB = f.sechzehn;
        gflag_AutomaticBackup = f.sicherung;
        const uint64_t bedarf = Bedarf(f.stack, files, dir.path());
        std::map<std::string, std::string> vorher;
        for (const std::string& d : files) vorher[d] = std::to_string(fs::file_size(d));
        const uint64_t belegt = Belegt(dir.path());
        ASSERT_TRUE(Stapeln(f.stack, files, dir.path())) << ProtokollRichEd().PlainText();
        const uint64_t zuwachs = Belegt(dir.path()) - belegt;
        EXPECT_GE(bedarf, zuwachs);
        EXPECT_LE(static_cast<double>(bedarf),
                  1.5 * static_cast<double>(zuwachs) + static_cast<double>(Gepackt(dir.path())));
        int neu = 0;
        for (const std::string& d : files) neu += vorher[d] != std::to_string(fs::file_size(d));
        EXPECT_GE(neu, 3) << "the alignment rewrote too few inputs to measure them";
    }
}

// On a small real disk the boundary holds: with just the reserve free the run ends well,
// every file written; with a little less it is refused and no input is touched.
TEST_F(SpeicherplatzTest, OnASmallDiskTheRunWithItsReserveFreeSucceedsAndOneWithLessIsRefused) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    gflag_16BitRGB = true;
    for (const bool reicht : {true, false}) {
        SCOPED_TRACE(reicht ? "reserve free" : "less free");
        KleineFestplatte platte(64);
        if (!platte.aktiv()) GTEST_SKIP() << "no tmpfs can be mounted here";
        const fs::path serie = platte.path() / "serie";
        fs::create_directory(serie);
        const std::vector<std::string> files = Reihe(serie, 5, 480, 360);
        const uint64_t bedarf = Bedarf(Stack::P1, files, serie);
        std::vector<std::string> vorher;
        for (const std::string& d : files) vorher.push_back(std::to_string(fs::file_size(d)));
        // The run writes its folders and the head of its log before it checks.
        platte.FreiLassen(reicht ? bedarf + (uint64_t{16} << 10) : bedarf - (uint64_t{256} << 10));
        ProtokollRichEd().Clear();
        const bool ok = Stapeln(Stack::P1, files, serie);
        const std::string log = ProtokollRichEd().PlainText();
        EXPECT_EQ(ok, reicht) << log;
        EXPECT_EQ(log.find("Not enough free disk space") != std::string::npos, !reicht) << log;
        if (reicht) {
            EXPECT_TRUE(fs::exists(serie / "brivel" / "PyramidEMC.TIF")) << log;
        } else {
            for (size_t i = 0; i < files.size(); ++i)
                EXPECT_EQ(std::to_string(fs::file_size(files[i])), vorher[i]);
        }
    }
}

// A JPEG's rewrite stays within its bound at every quality, also shifted off its block grid
// (which costs most at high qualities), and a file that only has a JPEG's name is bounded by
// its raw size.
TEST_F(SpeicherplatzTest, AJpegRewriteStaysWithinItsBoundAtEveryQuality) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    TIEBitmap quelle, b(640, 480, ie24RGB);
    std::string err;
    ASSERT_TRUE(LoadImageFile(brivel_test::dataDir() / "pcb" / "pcb_004.jpg", quelle, err)) << err;
    quelle.CopyRectTo(b, 800, 600, 0, 0, 640, 480);
    TempDir dir;
    const fs::path datei = dir / "f.jpg";
    for (const int q : {40, 75, 85, 90, 93, 95, 97, 98, 100})
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{7, 5}}) {
            SCOPED_TRACE("quality " + std::to_string(q) + ", shift " + std::to_string(dx));
            SaveOptions opt;
            opt.jpegQuality = q;
            ASSERT_TRUE(SaveImageFile(datei, b, err, opt)) << err;
            const uint64_t alt = fs::file_size(datei);
            const uint64_t grenze = NeuSchreibenHoechstens(datei, alt, 640, 480, ie24RGB);
            TIEBitmap bild;
            BildDateiStand stand;
            ASSERT_TRUE(BildDateiLaden(datei, bild, stand, err)) << err;
            BitmapVerschiebenAS(bild, dx, dy);
            ASSERT_TRUE(BildDateiNeuSchreiben(stand, bild, err)) << err;
            EXPECT_LE(fs::file_size(datei), grenze);
        }
    const fs::path png = dir / "png.jpg";
    ASSERT_TRUE(SaveImageFile(dir / "p.png", b, err)) << err;
    fs::rename(dir / "p.png", png);
    EXPECT_GE(NeuSchreibenHoechstens(png, fs::file_size(png), 640, 480, ie24RGB), 640 * 480 * 3);
}
