#include "stacking/StackRahmen.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SerienStackTestHilfen.h"

#include "focus/TTask.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Farben.h"
#include "foundation/ProgrammOrdner.h"
#include "foundation/Protokoll.h"
#include "foundation/TThreadPool.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/DateiAtomar.h"
#include "stacking/Speicherplatz.h"
#include "support/HeadlessHost.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

const StackTexte kTexte{"prep",
                        ": Test",
                        "Test - processing image ",
                        "Test done",
                        "Test done;  Duration: ",
                        "Test done;  No images processed",
                        "S1: Serious internal Error"};

// The first pixel's three bytes of an ie24RGB image, as one number.
int ErstesPixel(const TIEBitmap& b) {
    const uint8_t* p = b.ScanLine(0);
    return p[0] << 16 | p[1] << 8 | p[2];
}

// A stack that counts what it was given; it throws on image wurfBei (1-based) when set and
// logs "stack freed" when the frame frees it.
class ZaehlArbeit : public StackArbeit {
public:
    void Freigeben() override { Protokoll("stack freed"); }
    void Start(StackKontext&, const TIEBitmap&) override {}
    void BildStapeln(StackKontext&, TIEBitmap& bild) override {
        gesehen.push_back({bild.PixelFormat(), ErstesPixel(bild)});
        if (++bilder == wurfBei) throw std::runtime_error("boom");
    }
    bool Ergebnis(StackKontext&) override {
        ++ergebnisse;
        return true;
    }
    uint64_t ErgebnisBytes(int, int, TIEPixelFormat) const override { return 0; }
    uint64_t SpeicherBytes(int, int, TIEPixelFormat) const override { return 0; }
    int bilder = 0, ergebnisse = 0, wurfBei = 0;
    // Format and first pixel of every image handed over, in order.
    std::vector<std::pair<TIEPixelFormat, int>> gesehen;
};

// The log line holding text (without its time stamp), or "" when there is none.
std::string Zeile(const std::string& log, const std::string& text) {
    const size_t p = log.find(text);
    if (p == std::string::npos) return "";
    const size_t a = log.rfind(" - ", p) + 3;
    return log.substr(a, log.find('\n', p) - a);
}

std::vector<std::string> Serie(const fs::path& dir, int n, int w = 40, int h = 30) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        TIEBitmap b(w, h, ie24RGB);
        b.Fill(20.0 * i);
        const fs::path p = dir / ("f" + std::to_string(i) + ".png");
        std::string err;
        EXPECT_TRUE(SaveImageFile(p, b, err)) << err;
        files.push_back(p.string());
    }
    return files;
}

// n views of one textured scene, each 6 pixels further right: a shift search moves every one
// but the first.
std::vector<std::string> VerschobeneSerie(const fs::path& dir, int n) {
    const TIEBitmap szene = serien_test::Szene(160 + 6 * n, 128, 11, ie24RGB, 16);
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        const fs::path p = dir / ("f" + std::to_string(i) + ".png");
        serien_test::Schreiben(p, serien_test::Ausschnitt(szene, 6 * i, 0, 160, 128));
        files.push_back(p.string());
    }
    return files;
}

// A grey 16-bit TIFF of w x h whose header is valid but whose pixel data cannot be decoded.
void KaputtesTiff(const fs::path& p, int w, int h) {
    TIEBitmap b(w, h, ie16g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Pixels_ie16g(x, y, static_cast<uint16_t>(x * 977 + y * 131));
    std::string err;
    ASSERT_TRUE(SaveImageFile(p, b, err)) << err;
    // The strip follows the 8-byte header: damage its deflate data.
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8);
    f.write(std::string(24, '\xFF').data(), 24);
    f.close();
    TIEBitmap geladen;
    ASSERT_FALSE(LoadImageFile(p, geladen, err));
}

class StackRahmenTest : public ::testing::Test {
protected:
    void SetUp() override { brivel_test::LaufzustandZuruecksetzen(); }
    void TearDown() override { setBrivelHost(nullptr); }
};

}  // namespace

TEST_F(StackRahmenTest, RunsUnderAHostWithoutViews) {
    NullHost host;
    setBrivelHost(&host);
    TempDir dir;
    gflag_StackShiftSI = true;
    ZaehlArbeit arbeit;
    EXPECT_TRUE(StackRahmenAusfuehren(Serie(dir.path(), 3), dir.path().string(), kTexte, arbeit));
    EXPECT_EQ(arbeit.bilder, 3);
    EXPECT_EQ(arbeit.ergebnisse, 1);
}

TEST_F(StackRahmenTest, AnExceptionShowsAnAbortBoxAndTheClosingLinesAsUsual) {
    HeadlessHost host;
    setBrivelHost(&host);
    TempDir dir;
    const auto files = Serie(dir.path(), 3);
    const int einzug = gb_Einzugnum;

    // A run without an exception, for the closing lines' indentation.
    ZaehlArbeit gut;
    ASSERT_TRUE(StackRahmenAusfuehren(files, dir.path().string(), kTexte, gut));
    const std::string normal = Zeile(RichEd0Dokument().PlainText(), "Memory status 1: ");
    ASSERT_EQ(normal.find("Memory status 1: "), 0u) << normal;

    RichEd0Dokument().Clear();
    ZaehlArbeit arbeit;
    arbeit.wurfBei = 2;
    EXPECT_FALSE(StackRahmenAusfuehren(files, dir.path().string(), kTexte, arbeit));
    ASSERT_EQ(host.meldungen.size(), 1u);
    EXPECT_EQ(host.meldungen[0].kind, BrivelHost::MessageKind::Error);
    EXPECT_EQ(host.meldungen[0].text, "S1: Serious internal Error");
    EXPECT_TRUE(host.meldungen[0].nurAbbrechen);
    EXPECT_EQ(arbeit.ergebnisse, 0);

    // The loop's indentation is taken back: the closing lines, and the lines after the run,
    // sit where they sit after a run without an exception.
    const std::string log = RichEd0Dokument().PlainText();
    EXPECT_EQ(Zeile(log, "Memory status 1: ").find("Memory status 1: "), 0u);
    EXPECT_EQ(Zeile(log, "Test done;  Duration: ").find("Test done"), 0u);
    EXPECT_EQ(gb_Einzugnum, einzug);
}

TEST_F(StackRahmenTest, TheSecondMemoryLineComesAfterTheStackWasFreed) {
    HeadlessHost host;
    setBrivelHost(&host);
    TempDir dir;
    const auto files = Serie(dir.path(), 2);
    struct Fall {
        int wurfBei;
        bool abbruch;
    } faelle[] = {{0, false}, {1, false}, {0, true}};
    for (const Fall& f : faelle) {
        RichEd0Dokument().Clear();
        flagb_abbruch = false;
        host.beimPumpen = [&](int) {
            if (f.abbruch) flagb_abbruch = true;
        };
        ZaehlArbeit arbeit;
        arbeit.wurfBei = f.wurfBei;
        StackRahmenAusfuehren(files, dir.path().string(), kTexte, arbeit);
        const std::string log = RichEd0Dokument().PlainText();
        const size_t m1 = log.find("Memory status 1: "), frei = log.find("stack freed"),
                     m2 = log.find("Memory status 2: ");
        ASSERT_NE(frei, std::string::npos) << f.wurfBei << f.abbruch;
        EXPECT_LT(m1, frei);
        EXPECT_LT(frei, m2);
        EXPECT_EQ(log.find("stack freed", frei + 1), std::string::npos);
    }
    flagb_abbruch = false;
}

TEST_F(StackRahmenTest, WithoutRoomForTheRewritesAnAligningRunIsRefusedBeforeAnyImage) {
    HeadlessHost host;
    setBrivelHost(&host);
    TempDir dir;
    const std::vector<std::string> files = VerschobeneSerie(dir.path(), 3);
    std::vector<std::string> vorher;
    for (const std::string& f : files) vorher.push_back(serien_test::Bytes(f));
    struct Fall {
        const char* name;
        bool shift;
        std::optional<uint64_t> frei;
        bool abgelehnt;
    };
    // 16 KiB: less than one rewritten image and the run log take.
    for (const Fall& f : {Fall{"shift on, 16 KiB free", true, uint64_t{16} << 10, true},
                          Fall{"no alignment, 16 KiB free", false, uint64_t{16} << 10, false},
                          Fall{"free space unknown", true, std::nullopt, false},
                          Fall{"room enough", true, uint64_t{1} << 40, false}}) {
        SCOPED_TRACE(f.name);
        for (size_t i = 0; i < files.size(); ++i)
            std::ofstream(files[i], std::ios::binary) << vorher[i];
        ProtokollRichEd().Clear();
        fs::remove_all(dir.path() / "backup");
        setFreierPlatzLeser([&](const fs::path&) { return f.frei; });
        gflag_StackShiftSI = f.shift;
        gflag_AutomaticBackup = true;
        ZaehlArbeit arbeit;
        EXPECT_EQ(StackRahmenAusfuehren(files, dir.path().string(), kTexte, arbeit), !f.abgelehnt);
        setFreierPlatzLeser(nullptr);
        const std::string log = ProtokollRichEd().PlainText();
        EXPECT_EQ(arbeit.bilder, f.abgelehnt ? 0 : 3);
        EXPECT_EQ(log.find("Not enough free disk space in " + dir.path().string() +
                           " for the aligned images and the results: about ") != std::string::npos,
                  f.abgelehnt)
            << log;
        for (size_t i = 0; f.abgelehnt && i < files.size(); ++i)
            EXPECT_EQ(serien_test::Bytes(files[i]), vorher[i]) << files[i];
        // A refused run does not even make the backup folder.
        EXPECT_EQ(fs::exists(dir.path() / "backup"), !f.abgelehnt);
    }
}

TEST_F(StackRahmenTest, AFailedRewriteStopsTheRewritingOfLaterImages) {
    HeadlessHost host;
    setBrivelHost(&host);
    TempDir dir;
    const std::vector<std::string> files = VerschobeneSerie(dir.path(), 3);
    const std::string f1 = serien_test::Bytes(files[1]), f2 = serien_test::Bytes(files[2]);
    // Saves of f1.png fail as on a full disk; any other would succeed.
    SetDateiAtomarUnbenannt(false);
    SetDateiVorUmbenennenHook(
        [](const fs::path& temp) { return temp.filename().string().rfind(".f1.png.", 0) != 0; });
    gflag_StackShiftSI = true;
    ZaehlArbeit arbeit;
    const bool r = StackRahmenAusfuehren(files, dir.path().string(), kTexte, arbeit);
    SetDateiVorUmbenennenHook(nullptr);
    SetDateiAtomarUnbenannt(true);

    EXPECT_FALSE(r);
    EXPECT_EQ(arbeit.bilder, 3);  // the images are still stacked, aligned
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_NE(log.find(files[1] + ": not rewritten ("), std::string::npos) << log;
    EXPECT_NE(log.find("No further image of this run is rewritten"), std::string::npos) << log;
    EXPECT_NE(log.find("f2.png shifted by"), std::string::npos) << log;
    EXPECT_EQ(serien_test::Bytes(files[1]), f1);
    EXPECT_EQ(serien_test::Bytes(files[2]), f2);
}

// A later file whose header gives another size is skipped by its header: the size line, not
// a loading error, although its pixel data is damaged (it is never decoded).
TEST_F(StackRahmenTest, AFileOfAnotherSizeIsSkippedOnItsHeader) {
    HeadlessHost host;
    setBrivelHost(&host);
    TempDir dir;
    auto files = Serie(dir.path(), 4);
    for (const int i : {1, 2}) {
        const fs::path p = dir / ("anders" + std::to_string(i) + ".tif");
        KaputtesTiff(p, 64, 48);
        files[static_cast<size_t>(i)] = p.string();
    }
    ZaehlArbeit arbeit;
    EXPECT_FALSE(StackRahmenAusfuehren(files, dir.path().string(), kTexte, arbeit));
    EXPECT_EQ(arbeit.bilder, 2);
    const std::string log = RichEd0Dokument().PlainText();
    for (const int i : {1, 2})
        EXPECT_NE(log.find(files[static_cast<size_t>(i)] + ": Image sizes differs"),
                  std::string::npos)
            << log;
    EXPECT_EQ(log.find("Loading error"), std::string::npos) << log;
}

// Every readable image of the first one's size reaches the stack once, in list order and in
// the working depth, however long the series and whatever the last file is: the last image,
// decoded early for the right view, is not mistaken for another and not lost. A last file of
// another size is never decoded: its damaged pixels give the size line, not a loading error.
TEST_F(StackRahmenTest, EveryImageIsStackedOnceInOrderWhateverTheLastFileIs) {
    HeadlessHost host;
    setBrivelHost(&host);
    enum class Letztes { Gleich, Sechzehn, Anders, AndersKaputt, Kaputt, Doppelt };
    struct Fall {
        int n;
        Letztes letztes;
    } faelle[] = {{1, Letztes::Gleich},       {2, Letztes::Gleich},       {3, Letztes::Gleich},
                  {5, Letztes::Gleich},       {3, Letztes::Sechzehn},     {3, Letztes::Anders},
                  {2, Letztes::AndersKaputt}, {4, Letztes::AndersKaputt}, {4, Letztes::Kaputt},
                  {3, Letztes::Doppelt}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::to_string(f.n) + " / " + std::to_string(static_cast<int>(f.letztes)));
        TempDir dir;
        auto files = Serie(dir.path(), f.n);
        bool gelingt = true;
        const fs::path last = dir / "last.tif";
        std::string err;
        switch (f.letztes) {
            case Letztes::Gleich:
                break;
            case Letztes::Sechzehn: {
                TIEBitmap b(40, 30, ie48RGB);
                b.Fill(200.0 * 257);
                ASSERT_TRUE(SaveImageFile(last, b, err)) << err;
                files.back() = last.string();
                break;
            }
            case Letztes::Anders: {
                TIEBitmap b(41, 30, ie24RGB);
                b.Fill(99.0);
                ASSERT_TRUE(SaveImageFile(last, b, err)) << err;
                files.back() = last.string();
                gelingt = false;
                break;
            }
            case Letztes::AndersKaputt:
                KaputtesTiff(last, 64, 48);
                files.back() = last.string();
                gelingt = false;
                break;
            case Letztes::Kaputt: {
                std::ofstream(last) << "not an image";
            }
                files.back() = last.string();
                gelingt = false;
                break;
            case Letztes::Doppelt:
                files.back() = files.front();
                break;
        }
        // What each readable file of the first one's size gives, in 8 bits.
        std::vector<std::pair<TIEPixelFormat, int>> erwartet;
        for (const std::string& datei : files) {
            TIEBitmap b;
            if (!LoadImageFile(datei, b, err) || b.Width() != 40) continue;
            b.SetPixelFormat(ie24RGB);
            erwartet.push_back({ie24RGB, ErstesPixel(b)});
        }
        ASSERT_EQ(erwartet.size(), static_cast<size_t>(gelingt ? f.n : f.n - 1));
        RichEd0Dokument().Clear();
        ZaehlArbeit arbeit;
        EXPECT_EQ(StackRahmenAusfuehren(files, dir.path().string(), kTexte, arbeit), gelingt);
        EXPECT_EQ(arbeit.gesehen, erwartet);
        EXPECT_EQ(arbeit.ergebnisse, 1);
        const std::string log = RichEd0Dokument().PlainText();
        EXPECT_EQ(log.find("Image sizes differs") != std::string::npos,
                  f.letztes == Letztes::Anders || f.letztes == Letztes::AndersKaputt)
            << log;
        EXPECT_EQ(log.find("Loading error") != std::string::npos, f.letztes == Letztes::Kaputt)
            << log;
    }
}

// The run log a killed run left open (brivel/workingfiles/log.txt) is replaced by the next
// run, which ends with its own log.rtf and no log.txt.
TEST_F(StackRahmenTest, ARunLogLeftByAKilledRunIsReplaced) {
    HeadlessHost host;
    setBrivelHost(&host);
    TempDir dir;
    const auto files = Serie(dir.path(), 2);
    const fs::path arbeit = dir / "brivel" / "workingfiles";
    fs::create_directories(arbeit);
    const pid_t pid = ::fork();
    if (pid == 0) {
        RunLogOeffnen(arbeit.string());
        Protokoll("line of the killed run");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::ifstream alt(arbeit / "log.txt");
    const std::string altText{std::istreambuf_iterator<char>(alt), {}};
    ASSERT_NE(altText.find("line of the killed run"), std::string::npos);

    ZaehlArbeit stapel;
    EXPECT_TRUE(StackRahmenAusfuehren(files, dir.path().string(), kTexte, stapel));
    EXPECT_FALSE(fs::exists(arbeit / "log.txt"));
    std::ifstream rtf(arbeit / "log.rtf");
    const std::string neu{std::istreambuf_iterator<char>(rtf), {}};
    EXPECT_EQ(neu.find("line of the killed run"), std::string::npos);
    EXPECT_NE(neu.find("Test done"), std::string::npos);
}

// The run log closes before the window's closing block, so it says a cancel itself, in bold
// after the duration line; a run that ends normally has no such line.
TEST_F(StackRahmenTest, TheRunLogOfACancelledRunSaysSo) {
    HeadlessHost host;
    setBrivelHost(&host);
    TempDir dir;
    const auto files = Serie(dir.path(), 3);
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc);
        RichEd0Dokument().Clear();
        flagb_abbruch = false;
        host.beimPumpen = [&](int) {
            if (esc) flagb_abbruch = true;
        };
        ZaehlArbeit arbeit;
        StackRahmenAusfuehren(files, dir.path().string(), kTexte, arbeit);
        const auto& runs = RichEd0Dokument().Runs();
        const auto it = std::find_if(runs.begin(), runs.end(), [](const LogRun& r) {
            return r.text.find("Run canceled by user") != std::string::npos;
        });
        ASSERT_EQ(it != runs.end(), esc);
        if (esc) {
            EXPECT_EQ(it->styles, fsBold);
            const std::string log = RichEd0Dokument().PlainText();
            EXPECT_LT(log.find("Test done;  "), log.find("Run canceled by user"));
            std::ifstream rtf(dir.path() / "brivel" / "workingfiles" / "log.rtf");
            const std::string inhalt{std::istreambuf_iterator<char>(rtf), {}};
            EXPECT_NE(inhalt.find("Run canceled by user"), std::string::npos);
        }
    }
    flagb_abbruch = false;
}

namespace {

// Where a stack's step asks for a buffer no machine has: on the run's thread, in a row loop on
// the pool's workers, or in a task.
enum class MangelOrt { Lauf, Zeilenschleife, Task };

class MangelArbeit : public StackArbeit {
public:
    explicit MangelArbeit(MangelOrt ort) : ort_(ort) {}
    void Freigeben() override { Protokoll("stack freed"); }
    void Start(StackKontext&, const TIEBitmap&) override {}
    void BildStapeln(StackKontext& k, TIEBitmap&) override {
        switch (ort_) {
            case MangelOrt::Lauf:
                Riesig();
                break;
            case MangelOrt::Zeilenschleife:
                TParallel::For(
                    1, 0, 63,
                    [](int y) {
                        if (y == 37) Riesig();
                    },
                    k.paraBild.Pool.get());
                break;
            case MangelOrt::Task: {
                struct Proc : TTaskProc {
                    void Invoke() override { Riesig(); }
                };
                const auto t = TTask::Create(std::make_shared<Proc>());
                t->Start();
                TTask::WaitForAll({t});
                EXPECT_EQ(t->Status(), TTaskStatus::Exception);
                break;
            }
        }
    }
    bool Ergebnis(StackKontext&) override { return true; }
    uint64_t ErgebnisBytes(int, int, TIEPixelFormat) const override { return 0; }
    uint64_t SpeicherBytes(int, int, TIEPixelFormat) const override { return 0; }
    static void Riesig() { TIEBitmap b(1 << 30, 1 << 30, ie8g); }

private:
    MangelOrt ort_;
};

class CursorHost : public HeadlessHost {
public:
    void setBusyCursor(bool an) override { cursor = an; }
    bool cursor = false;
};

}  // namespace

// Memory that cannot be had, wherever a step asks for it, ends the run with one red line that
// names it, no box; the run closes as usual and fails.
TEST_F(StackRahmenTest, AFailedAllocationEndsTheRunWithOneLine) {
    TempDir dir;
    const auto files = Serie(dir.path(), 3);
    const std::string zeile =
        "Not enough memory for 1073741824 x 1073741824 pixels (1099511627776 MB)";
    for (const MangelOrt ort : {MangelOrt::Lauf, MangelOrt::Zeilenschleife, MangelOrt::Task}) {
        SCOPED_TRACE(static_cast<int>(ort));
        CursorHost host;
        setBrivelHost(&host);
        RichEd0Dokument().Clear();
        const int einzug = gb_Einzugnum;
        MangelArbeit arbeit(ort);
        EXPECT_FALSE(StackRahmenAusfuehren(files, dir.path().string(), kTexte, arbeit));
        EXPECT_TRUE(host.meldungen.empty());
        EXPECT_FALSE(host.cursor);
        EXPECT_EQ(gb_Einzugnum, einzug);
        const std::string log = RichEd0Dokument().PlainText();
        const size_t p = log.find(zeile);
        ASSERT_NE(p, std::string::npos) << log;
        EXPECT_EQ(log.find("Not enough memory", p + 1), std::string::npos);
        EXPECT_EQ(log.find("Serious internal Error"), std::string::npos);
        EXPECT_LT(p, log.find("stack freed"));
        const auto& runs = RichEd0Dokument().Runs();
        const auto it = std::find_if(runs.begin(), runs.end(), [&](const LogRun& r) {
            return r.text.find(zeile) != std::string::npos;
        });
        ASSERT_NE(it, runs.end());
        EXPECT_EQ(it->color, clRed);
        // The run log is closed: log.rtf holds the line, log.txt is gone.
        const fs::path arbeitsOrdner = dir.path() / "brivel" / "workingfiles";
        EXPECT_FALSE(fs::exists(arbeitsOrdner / "log.txt"));
        std::ifstream rtf(arbeitsOrdner / "log.rtf");
        const std::string inhalt{std::istreambuf_iterator<char>(rtf), {}};
        EXPECT_NE(inhalt.find("Not enough memory"), std::string::npos);
        setBrivelHost(nullptr);
    }
    // The inputs are as they were.
    for (const auto& f : files) {
        TIEBitmap b;
        std::string err;
        EXPECT_TRUE(LoadImageFile(f, b, err)) << err;
        EXPECT_EQ(b.Width(), 40);
    }
}
