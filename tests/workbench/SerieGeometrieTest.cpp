/*
 * Drives the batch turn and flip run AlleGeometrie and the batch scaling run AlleSkalieren on real
 * files in a scratch folder from SerienUmgebung. Afterwards it checks the files' bytes, pixels and
 * metadata, and the run's log through LogHat and RoteZeilen. The cases cover exact pixel placement
 * per code, lossless JPEG turns with edge trimming, files refused by format or by the DNG save,
 * backups, load failures and cancelling. They also cover failing saves: a full disk, a kill around
 * the rename, and read-only files and folders. Global flags such as gflag_AutomaticBackup and
 * flagb_abbruch are set just before the run that reads them, and forked children leave through
 * _exit.
 */
#include "workbench/SerieGeometrie.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <exiv2/exiv2.hpp>

#include "imaging/io/BildMetadaten.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/io/PngVarianten.h"
#include "imaging/io/TiffVarianten.h"
#include "workbench/SerienTestHilfe.h"

using namespace serien_test;

namespace {

// Converts paths to the string list that AlleGeometrie and AlleSkalieren take.
std::vector<std::string> Pfade(const std::vector<fs::path>& v) { return {v.begin(), v.end()}; }

// Writes orientation o into the file's Exif data through Exiv2, replacing any value already there.
void OrientierungSetzen(const fs::path& p, int o) {
    auto img = Exiv2::ImageFactory::open(p.string());
    img->readMetadata();
    img->exifData()["Exif.Image.Orientation"] = static_cast<uint16_t>(o);
    img->writeMetadata();
}

int Orientierung(const fs::path& p) {
    auto img = Exiv2::ImageFactory::open(p.string());
    img->readMetadata();
    const auto it = img->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // Returns 0 when the file carries no orientation tag, so a run that drops the tag fails the
    // check for 1 instead of passing.
    return it == img->exifData().end() ? 0 : static_cast<int>(it->toLong());
}

}  // namespace

// Code 3 is the right turn, as the log line shows; four right turns must give back the exact
// pixels, and the capture time must survive every rewrite.
TEST(SerieGeometrie, FourRightTurnsOfAJpegGiveItsPixelsBack) {
    SerienUmgebung u;
    const fs::path p = u / "pcb.jpg";
    Kopieren(brivel_test::dataDir() / "pcb" / "pcb_001.jpg", p);
    const TIEBitmap original = Laden(p);
    BildMetadaten md0;
    std::string fehler;
    ASSERT_TRUE(ReadMetadata(p, md0, fehler));
    // Each pass opens the file written by the pass before, so the four turns add up to a full
    // circle.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(AlleGeometrie({p.string()}, u.dir.path().string(), 3));
    EXPECT_TRUE(PixelGleich(Laden(p), original));
    BildMetadaten md;
    ASSERT_TRUE(ReadMetadata(p, md, fehler));
    EXPECT_EQ(md.dateTimeOriginal, md0.dateTimeOriginal);
    EXPECT_TRUE(LogHat("Image 1 of 1 (pcb.jpg): rotate right"));
    EXPECT_TRUE(LogHat("rotate right completed at"));
    // An empty list of red lines means no step reported an error.
    EXPECT_TRUE(RoteZeilen().empty());
}

// A 3 x 2 PNG per code: each pixel lands where the turn puts it, the file keeps its type.
TEST(SerieGeometrie, OtherFilesAreTurnedExactly) {
    struct Fall {
        int code;
        int w, h;
        const char* zeilen;
    };
    // The source is a b c over d e f. Code 3 gives d a / e b / f c, a right turn, and code 4 gives
    // the left turn. Codes 1 and 2 mirror left-right and top-bottom, and code 5 turns half round.
    // Only codes 3 and 4 swap width and height.
    const Fall faelle[] = {{1, 3, 2, "cbafed"},
                           {2, 3, 2, "defabc"},
                           {3, 2, 3, "daebfc"},
                           {4, 2, 3, "cfbead"},
                           {5, 3, 2, "fedcba"}};
    for (const Fall& f : faelle) {
        SerienUmgebung u;
        const fs::path p = u / "a.png";
        TIEBitmap b(3, 2, ie16g);
        for (int k = 0; k < 6; ++k)
            b.Pixels_ie16g(k % 3, k / 3, static_cast<uint16_t>(1000 * (k + 1)));
        Speichern(p, b);
        ASSERT_TRUE(AlleGeometrie({p.string()}, u.dir.path().string(), f.code));
        const TIEBitmap r = Laden(p);
        // The 16-bit grey format must come back as it was, not narrowed by the rewrite.
        ASSERT_EQ(r.PixelFormat(), ie16g);
        ASSERT_EQ(r.Width(), f.w);
        ASSERT_EQ(r.Height(), f.h);
        // Reads the result row by row with the result's own width: for code 3, i = 0 is (0, 0) and
        // must hold 'd', 1000 * 4 = 4000.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(r.Pixel_ie16g(i % f.w, i / f.w), 1000 * (f.zeilen[i] - 'a' + 1))
                << "code " << f.code << " pixel " << i;
        EXPECT_TRUE(LogHat(GeometrieText(f.code) + " completed at"));
    }
}

TEST(SerieGeometrie, OrientationBecomesUprightAndTrimmedJpegsAreNamed) {
    SerienUmgebung u;
    const fs::path j = u / "a.jpg", t = u / "b.tif";
    Speichern(j, Muster(40, 24), 90);  // 40 is no multiple of the 16-pixel blocks
    Speichern(t, Muster(5, 4));
    // Both files start with an orientation other than 1; after the run each must read 1.
    OrientierungSetzen(j, 6);
    OrientierungSetzen(t, 8);
    ASSERT_TRUE(AlleGeometrie({j.string(), t.string()}, u.dir.path().string(), 4));
    EXPECT_EQ(Orientierung(j), 1);
    EXPECT_EQ(Orientierung(t), 1);
    ImageFileInfo info;
    std::string fehler;
    ASSERT_TRUE(ReadImageInfo(j, info, fehler));
    // Code 4 turns the stored 40 x 24 left to 24 x 40; 40 is 2 * 16 + 8, and dropping the partial
    // block leaves 32, hence 24 x 32 and the logged new size.
    EXPECT_EQ(info.width, 24);
    EXPECT_EQ(info.height, 32);
    EXPECT_TRUE(LogHat("a.jpg: edge blocks trimmed, new size 24 x 32"));
    // The TIFF is not trimmed: its 5 x 4 turned left is 4 wide.
    EXPECT_EQ(Laden(t).Width(), 4);
}

// Files the rewrite cannot carry whole stay as they were; the run goes on and ends false.
TEST(SerieGeometrie, RefusedFilesStayUnchanged) {
    SerienUmgebung u;
    const fs::path dng = u / "raw.DNG", cmyk = u / "cmyk.tif", rgba = u / "rgba.png",
                   seiten = u / "seiten.tif", gut = u / "gut.png";
    Speichern(u / "raw.tif", Muster(6, 4));
    // The DNG is a TIFF under a DNG name, so only the name marks it.
    fs::rename(u / "raw.tif", dng);
    Tiff(cmyk, PHOTOMETRIC_SEPARATED, 4);
    RgbaPng(rgba);
    Tiff(seiten, PHOTOMETRIC_RGB, 3, 2);
    Speichern(gut, Muster(6, 4));
    // The bytes are taken before the run, so any change fails the comparison, even one the loader
    // would not show.
    const auto vDng = Bytes(dng), vRgba = Bytes(rgba), vCmyk = Bytes(cmyk), vSeiten = Bytes(seiten);
    // Code 5, the half turn. The one good file does not make the run true; the refusals end it
    // false.
    EXPECT_FALSE(AlleGeometrie(Pfade({dng, cmyk, rgba, seiten, gut}), u.dir.path().string(), 5));
    EXPECT_EQ(Bytes(seiten), vSeiten);
    EXPECT_TRUE(LogHat("Unable to treat file " + seiten.string() + " because of file format"));
    EXPECT_EQ(Bytes(dng), vDng);
    EXPECT_EQ(Bytes(rgba), vRgba);
    EXPECT_EQ(Bytes(cmyk), vCmyk);
    EXPECT_TRUE(LogHat("Unable to save DNG files"));
    EXPECT_TRUE(LogHat("Unable to treat file " + cmyk.string() + " because of file format"));
    EXPECT_TRUE(LogHat("Unable to treat file " + rgba.string() + " because of file format"));
    TIEBitmap halb;
    BitmapVierteldrehung(Muster(6, 4), halb, TVierteldrehung::Um180);
    EXPECT_TRUE(PixelGleich(Laden(gut), halb));
    // All five listed files are counted, the refused ones included.
    EXPECT_TRUE(LogHat("Number of processed images: 5"));
}

// A PNG whose transparency table the load drops (palette, grey or RGB) is not turned: the
// turn would write it back without the table.
TEST(SerieGeometrie, PngsWithATransparencyTableStayUnchanged) {
    SerienUmgebung u;
    gflag_AutomaticBackup = false;
    using png_varianten::Art;
    std::vector<fs::path> dateien;
    std::vector<std::vector<uint8_t>> vorher;
    for (Art a : {Art::Palette, Art::Grau, Art::Rgb}) {
        dateien.push_back(u / (std::string(png_varianten::name(a)) + ".png"));
        // Each variant holds a transparency table over the same pattern; its bytes before the run
        // are the reference.
        ASSERT_TRUE(png_varianten::mitTransparenz(dateien.back(), a, Muster(6, 4)));
        vorher.push_back(Bytes(dateien.back()));
    }
    // Half turn; every file is refused, so the run ends false.
    EXPECT_FALSE(AlleGeometrie(Pfade(dateien), u.dir.path().string(), 5));
    for (size_t i = 0; i < dateien.size(); ++i) {
        EXPECT_EQ(Bytes(dateien[i]), vorher[i]) << dateien[i];
        EXPECT_TRUE(
            LogHat("Unable to treat file " + dateien[i].string() + " because of file format"))
            << dateien[i];
    }
}

// The .dng refusal is the save's: a JPEG under that name is turned the lossless way; any
// other file is backed up and changed first, then refused, and stays as it was.
TEST(SerieGeometrie, DngNamesAreRefusedOnlyAtTheSave) {
    SerienUmgebung u;
    gflag_AutomaticBackup = true;
    // The upper-case .DNG extension must be caught as well as the lower-case one.
    const fs::path jpeg = u / "a.dng", tiff = u / "b.DNG";
    Speichern(u / "a.jpg", Muster(16, 8));
    fs::rename(u / "a.jpg", jpeg);
    Speichern(u / "b.tif", Muster(6, 4));
    fs::rename(u / "b.tif", tiff);
    const auto vTiff = Bytes(tiff);
    bool gedreht = false;
    // beimPumpen is called from within the run; seeing the TIFF loaded under its name at 4 x 6,
    // its 6 x 4 turned right, shows it was turned in memory before the save refused it.
    u.host.beimPumpen = [&](int) {
        const TIEBitmap& b = u.host.links.IEBitmap();
        if (u.host.nameLinks == tiff.string() && b.Width() == 4 && b.Height() == 6) gedreht = true;
    };
    EXPECT_FALSE(AlleGeometrie(Pfade({jpeg, tiff}), u.dir.path().string(), 3));
    ImageFileInfo info;
    std::string fehler;
    ASSERT_TRUE(ReadImageInfo(jpeg, info, fehler)) << fehler;
    // The JPEG took the lossless way: 16 x 8 turned right is 8 x 16.
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 16);
    EXPECT_TRUE(gedreht);
    EXPECT_EQ(Bytes(tiff), vTiff);
    EXPECT_EQ(Bytes(u / "backup" / "b.DNG"), vTiff);
    // Exactly one red line, the DNG save refusal for the TIFF; the JPEG under a .dng name raised
    // none.
    ASSERT_EQ(RoteZeilen().size(), 1u);
    EXPECT_NE(RoteZeilen()[0].find("Unable to save DNG files"), std::string::npos);

    // A second environment whose RoteZeilen again holds a single line; it shows that scaling
    // refuses a DNG name at its save in the same way and keeps the backup.
    SerienUmgebung v;
    gflag_AutomaticBackup = true;
    const fs::path w = v / "c.dng";
    Speichern(v / "c.tif", Muster(6, 4));
    fs::rename(v / "c.tif", w);
    const auto vW = Bytes(w);
    EXPECT_FALSE(AlleSkalieren({w.string()}, v.dir.path().string(), 12, 0));
    EXPECT_EQ(Bytes(w), vW);
    EXPECT_EQ(Bytes(v / "backup" / "c.dng"), vW);
    ASSERT_EQ(RoteZeilen().size(), 1u);
    EXPECT_NE(RoteZeilen()[0].find("Unable to save DNG files"), std::string::npos);
}

// A TIFF whose load narrows or converts its samples (a 16-bit signed file read as 8-bit RGB,
// BigTIFF included) is refused, not rewritten from what the load made of it.
TEST(SerieGeometrie, ScalingRefusesTiffsItsLoadDoesNotHoldWhole) {
    SerienUmgebung u;
    // Sample value per column, row and channel: (2, 1, 0) gives 2 * 9 + 1 * 5 + 0 = 23.
    const auto wert = [](int x, int y, int c) { return static_cast<uint32_t>(x * 9 + y * 5 + c); };
    std::vector<fs::path> dateien;
    // Each variant whose load does not hold its samples whole gets a file named after it.
    for (const auto& v : tiff_varianten::nichtTragbar()) {
        dateien.push_back(u / (std::string(v.name) + ".tif"));
        ASSERT_TRUE(tiff_varianten::schreiben(dateien.back(), v, 8, 6, wert));
    }
    const fs::path gut = u / "uint16.tif";
    // The first variant that loads whole is written as uint16.tif and must be scaled.
    ASSERT_TRUE(tiff_varianten::schreiben(gut, tiff_varianten::tragbar()[0], 8, 6, wert));
    std::vector<std::vector<uint8_t>> vorher;
    for (const auto& p : dateien) vorher.push_back(Bytes(p));
    std::vector<fs::path> alle = dateien;
    alle.push_back(gut);
    // Width 4: the good 8 x 6 file becomes 4 wide, and the refused files make the run false.
    EXPECT_FALSE(AlleSkalieren(Pfade(alle), u.dir.path().string(), 4, 0));
    for (size_t i = 0; i < dateien.size(); ++i) {
        EXPECT_EQ(Bytes(dateien[i]), vorher[i]) << dateien[i];
        EXPECT_TRUE(
            LogHat("Unable to treat file " + dateien[i].string() + " because of file format"))
            << dateien[i];
    }
    EXPECT_EQ(Laden(gut).Width(), 4);
    EXPECT_EQ(Laden(gut).PixelFormat(), ie16g);
    // No file whose name starts with a dot is left in the folder after the refusals and the good
    // save.
    for (const auto& e : fs::directory_iterator(u.dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(SerieGeometrie, ScalingKeepsTheAspectRatio) {
    SerienUmgebung u;
    const fs::path p = u / "a.tif", q = u / "b.jpg";
    Speichern(p, Muster(400, 300, ie48RGB));
    Speichern(q, Muster(400, 300), 85);
    // A width given together with a second value is refused, and so is neither; both are refused
    // before any log line is written.
    EXPECT_FALSE(AlleSkalieren({p.string()}, u.dir.path().string(), 199, 10));
    EXPECT_FALSE(AlleSkalieren({p.string()}, u.dir.path().string(), 0, 0));
    EXPECT_TRUE(LogText().empty());
    // Width 199 from 400 x 300: the height 300 * 199 / 400 = 149.25 is cut to 149, and the 48-bit
    // RGB format stays.
    ASSERT_TRUE(AlleSkalieren({p.string(), q.string()}, u.dir.path().string(), 199, 0));
    const TIEBitmap r = Laden(p);
    EXPECT_EQ(r.Width(), 199);
    EXPECT_EQ(r.Height(), 149);
    EXPECT_EQ(r.PixelFormat(), ie48RGB);
    const std::vector<uint8_t> j = Bytes(q);
    // The rescaled JPEG's estimated quality must equal the 85 it was saved with.
    EXPECT_EQ(JpegQualitaetSchaetzen(j.data(), j.size()), 85);
    // The second value alone, 50, must turn the now 199-wide file into one 67 wide.
    ASSERT_TRUE(AlleSkalieren({p.string()}, u.dir.path().string(), 0, 50));
    EXPECT_EQ(Laden(p).Width(), 67);
    EXPECT_TRUE(LogHat("Image 1 of 2 (a.tif): Scale"));
    EXPECT_TRUE(LogHat("Scaling completed at"));
}

TEST(SerieGeometrie, BackupMadeOnceAndKept) {
    SerienUmgebung u;
    gflag_AutomaticBackup = true;
    const fs::path p = u / "a.png";
    Speichern(p, Muster(5, 3));
    const auto original = Bytes(p);
    // The folder is given with a trailing slash and then without one; both must find the same
    // backup, and the second run must not overwrite the copy the first run made.
    ASSERT_TRUE(AlleGeometrie({p.string()}, u.dir.path().string() + "/", 3));
    ASSERT_TRUE(AlleGeometrie({p.string()}, u.dir.path().string(), 3));
    EXPECT_EQ(Bytes(u / "backup" / "a.png"), original);
    EXPECT_EQ(Laden(p).Width(), 5);  // turned twice
}

TEST(SerieGeometrie, NoRewriteWithoutASafeBackup) {
    SerienUmgebung u;
    gflag_AutomaticBackup = true;
    // The backup folder is a file: no copy can be made.
    Schreiben(u / "backup", "not a folder");
    const fs::path p = u / "a.png";
    Speichern(p, Muster(5, 3));
    const auto vorher = Bytes(p);
    // Backups are on but none can be made: the file is not rewritten, the run ends false and a red
    // line says why.
    EXPECT_FALSE(AlleGeometrie({p.string()}, u.dir.path().string(), 3));
    EXPECT_EQ(Bytes(p), vorher);
    ASSERT_FALSE(RoteZeilen().empty());
    EXPECT_TRUE(LogHat("not rewritten, no backup could be made"));

    // Inside a backup folder a file would be its own backup.
    SerienUmgebung v;
    gflag_AutomaticBackup = true;
    // The folder is spelled Backup, not backup as elsewhere, and must still be recognised.
    fs::create_directory(v / "Backup");
    const fs::path b = v / "Backup" / "b.png";
    Speichern(b, Muster(5, 3));
    const auto vb = Bytes(b);
    EXPECT_FALSE(AlleGeometrie({b.string()}, (v / "Backup").string(), 3));
    EXPECT_EQ(Bytes(b), vb);
    EXPECT_TRUE(LogHat("would be its own backup"));
}

TEST(SerieGeometrie, LoadFailureMidSeriesIsSkipped) {
    SerienUmgebung u;
    const fs::path a = u / "a.png", b = u / "b.png", c = u / "c.png";
    Speichern(a, Muster(5, 3));
    // Starts with a PNG signature and ends there, so only b fails to load.
    Schreiben(b, "\x89PNG truncated");
    Speichern(c, Muster(5, 3));
    EXPECT_FALSE(AlleGeometrie(Pfade({a, b, c}), u.dir.path().string(), 3));
    // The neighbours were turned right, from 5 x 3 to 3 x 5.
    EXPECT_EQ(Laden(a).Width(), 3);
    EXPECT_EQ(Laden(c).Width(), 3);
    // b was not rewritten: its length is still that of the written text.
    EXPECT_EQ(Bytes(b).size(), std::string("\x89PNG truncated").size());
    EXPECT_TRUE(LogHat("Error loading file " + b.string()));
}

TEST(SerieGeometrie, EscEndsAfterTheCurrentFile) {
    SerienUmgebung u;
    const fs::path a = u / "a.png", b = u / "b.png";
    Speichern(a, Muster(5, 3));
    Speichern(b, Muster(5, 3));
    flagb_abbruch = true;  // pressed before the loop: nothing is touched
    // A cancelled run still returns true; only errors make it false.
    ASSERT_TRUE(AlleGeometrie(Pfade({a, b}), u.dir.path().string(), 3));
    EXPECT_EQ(Laden(a).Width(), 5);
    EXPECT_TRUE(LogHat("Number of processed images: 0"));
    EXPECT_FALSE(LogHat("Duration per image"));
    EXPECT_TRUE(LogHat("Operation completed (canceled by user)"));
}

// A full disk: the save fails in a child whose file size is limited; the file stays whole.
TEST(SerieGeometrie, FullDiskLeavesTheFileWhole) {
    SerienUmgebung u;
    const fs::path p = u / "a.tif";
    Speichern(p, Muster(300, 200, ie48RGB));
    const auto vorher = Bytes(p);
    // Only the child takes the file size limit, so the test process keeps writing normally.
    const pid_t kind = fork();
    if (kind == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child, so the save sees the failure.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes, far below the 300 * 200 * 6 = 360000 raw bytes of the 48-bit image.
        rlimit r{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &r);
        const bool ok = AlleGeometrie({p.string()}, u.dir.path().string(), 3);
        // Exit code 0 means the run returned false; _exit ends the child without running the test
        // framework's exit handlers.
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    waitpid(kind, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run must end false";
    // The failed save must neither have cut the original short nor replaced it.
    EXPECT_EQ(Bytes(p), vorher);
}

// A child killed before a save's rename and one killed after the first file's rename: every
// file is whole, old or new, and none is missing.
TEST(SerieGeometrie, KilledAroundTheRenameLosesNoFile) {
    // false kills the child in the hook just before the first rename; true kills it once the log
    // reaches the second file, after the first file was saved.
    for (const bool nachher : {false, true}) {
        SerienUmgebung u;
        const fs::path a = u / "a.png", b = u / "b.png";
        Speichern(a, Muster(6, 4));
        Speichern(b, Muster(6, 4));
        const pid_t kind = fork();
        if (kind == 0) {
            if (nachher)
                u.host.beimPumpen = [](int) {
                    // Checked on each pump: the first pump after the line for image 2 appears
                    // kills the child.
                    if (LogHat("Image 2 of 2")) raise(SIGKILL);
                };
            else
                SetDateiVorUmbenennenHook([](const fs::path&) {
                    raise(SIGKILL);
                    // Never reached, since SIGKILL ends the child first.
                    return true;
                });
            AlleGeometrie({a.string(), b.string()}, u.dir.path().string(), 3);
            _exit(0);
        }
        int status = 0;
        waitpid(kind, &status, 0);
        // The child must have ended by the signal, not through _exit.
        ASSERT_TRUE(WIFSIGNALED(status)) << nachher;
        // Killed before the rename, a stays 6 wide; killed after it, a is the turned 4 x 6. b is
        // untouched in both cases.
        EXPECT_EQ(Laden(a).Width(), nachher ? 4 : 6);
        EXPECT_EQ(Laden(b).Width(), 6);
    }
}

// A read-only file is never replaced.
TEST(SerieGeometrie, ReadOnlyFileStaysUnchanged) {
    SerienUmgebung u;
    const fs::path a = u / "a.png";
    Speichern(a, Muster(6, 4));
    // Read bits only, no write bit for anyone.
    fs::permissions(a, fs::perms::owner_read | fs::perms::group_read);
    const auto vorher = Bytes(a);
    EXPECT_FALSE(AlleGeometrie({a.string()}, u.dir.path().string(), 3));
    EXPECT_EQ(Bytes(a), vorher);
    EXPECT_FALSE(RoteZeilen().empty());
}

// Nor is a file in a read-only folder. Root writes there, so as root the run goes to a child
// that becomes "nobody" first.
TEST(SerieGeometrie, FileInAReadOnlyFolderStaysUnchanged) {
    SerienUmgebung u;
    fs::create_directory(u / "ro");
    const fs::path b = u / "ro" / "b.png";
    Speichern(b, Muster(6, 4));
    fs::permissions(b, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read);
    // The file itself stays writable by its owner; only the folder lacks write permission, so no
    // entry can be created or renamed in it.
    fs::permissions(u / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const auto vb = Bytes(b);
    auto lauf = [&] {
        // 0: the file was loaded and turned, the save failed: red line, the run ends false.
        const bool ok = AlleGeometrie({b.string()}, (u / "ro").string(), 3);
        const auto rot = RoteZeilen();
        // 0 only when the run is false with exactly one red line that is not a load error, so the
        // failure came at the save.
        return !ok && rot.size() == 1 && rot[0].find("Error loading") == std::string::npos ? 0 : 1;
    };
    int ergebnis = 0;
    if (geteuid() != 0) {
        ergebnis = lauf();
    } else {
        const pid_t kind = fork();
        if (kind == 0) {
            const passwd* nobody = getpwnam("nobody");
            // The group is set first, because once setuid has dropped root the group can no longer
            // be changed. 65534 is used when there is no nobody entry, and exit code 3 on failure
            // fails the check below.
            if (setgid(nobody ? nobody->pw_gid : 65534) != 0 ||
                setuid(nobody ? nobody->pw_uid : 65534) != 0)
                _exit(3);
            _exit(lauf());
        }
        int status = 0;
        waitpid(kind, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ergebnis = WEXITSTATUS(status);
    }
    // Write access is given back before the checks; without it the folder's entries could not be
    // deleted later.
    fs::permissions(u / "ro", fs::perms::owner_all);
    EXPECT_EQ(ergebnis, 0);
    EXPECT_EQ(Bytes(b), vb);
    // Exactly one entry: nothing from the failed save is left beside b.png.
    EXPECT_EQ(std::distance(fs::directory_iterator(u / "ro"), fs::directory_iterator()), 1);
}

// JPEG turns are computed a few files ahead: every file of a longer series is turned once,
// and a file listed twice is turned twice.
TEST(SerieGeometrie, EveryJpegOfALongSeriesIsTurnedOnceForEachListing) {
    SerienUmgebung u;
    std::vector<std::string> liste;
    for (int i = 0; i < 9; ++i) {
        const fs::path p = u / ("f" + std::to_string(i) + ".jpg");
        Speichern(p, Muster(32, 16));
        liste.push_back(p.string());
    }
    // f1 is listed again right after itself: 10 entries, with f1 turned twice.
    liste.insert(liste.begin() + 2, liste[1]);
    ASSERT_TRUE(AlleGeometrie(liste, u.dir.path().string(), 3));
    for (int i = 0; i < 9; ++i) {
        const TIEBitmap b = Laden(u / ("f" + std::to_string(i) + ".jpg"));
        // f1, turned twice, is back at 32 x 16; each other file is 16 x 32.
        EXPECT_EQ(b.Width(), i == 1 ? 32 : 16) << i;
        EXPECT_EQ(b.Height(), i == 1 ? 16 : 32) << i;
    }
    EXPECT_TRUE(RoteZeilen().empty());
}

// A JPEG whose header reads but whose scan is cut off: the lossless turn fails, the file
// stays as it was with a red line naming it, the next file is turned and the run ends false.
TEST(SerieGeometrie, FailedLosslessTurnLeavesTheJpeg) {
    SerienUmgebung u;
    const fs::path kaputt = u / "a.jpg", gut = u / "b.jpg";
    Speichern(kaputt, Muster(320, 240));
    Speichern(gut, Muster(320, 240));
    auto bytes = Bytes(kaputt);
    // Half the bytes plus an end-of-image marker FF D9: the header still reads, but the scan is
    // cut.
    bytes.resize(bytes.size() / 2);
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    Schreiben(kaputt, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(AlleGeometrie(Pfade({kaputt, gut}), u.dir.path().string(), 3));
    EXPECT_EQ(Bytes(kaputt), bytes);
    const auto rot = RoteZeilen();
    ASSERT_EQ(rot.size(), 1u);
    EXPECT_NE(rot[0].find("a.jpg"), std::string::npos) << rot[0];
    // 320 x 240 turned right is 240 wide.
    EXPECT_EQ(Laden(gut).Width(), 240);
}
