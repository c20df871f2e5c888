/*
 * Exercises Vorausladen through its public calls: Start begins loading a file, Aktiv tells whether
 * a load is pending, and Warten collects the Ergebnis with its flag, file, bitmap and message.
 * Bereit hands over an image already in memory, and Verwerfen drops a pending load. The tests pin
 * the order rules: a new Start drops an uncollected result, a Warten with nothing pending returns
 * a message, and destruction waits for a running load and throws nothing.
 */
#include "imaging/io/Vorausladen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <new>

#include "imaging/io/BildDatei.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// A 5 x 4 colour image whose pixels differ with seed.
TIEBitmap Muster(int seed) {
    // Three bytes a pixel give 15 bytes a row; the byte at (x, y) is seed * 31 + y * 15 + x, so
    // seed 1 starts at 31 and seed 2 at 62.
    TIEBitmap b(5, 4, ie24RGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 15; ++x)
            b.ScanLine(y)[x] = static_cast<uint8_t>(seed * 31 + y * 15 + x);
    return b;
}

bool GleichePixel(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    // Compares Width * 3 bytes a row, which fits only 24-bit bitmaps, and ignores any padding
    // after them.
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * 3) != 0)
            return false;
    return true;
}

fs::path Schreiben(const TempDir& dir, const std::string& name, int seed) {
    const fs::path p = dir / name;
    std::string err;
    EXPECT_TRUE(SaveImageFile(p, Muster(seed), err)) << err;
    return p;
}

}  // namespace

TEST(Vorausladen, LoadsOneFileAfterAnotherInTheBackground) {
    TempDir dir;
    const fs::path a = Schreiben(dir, "a.png", 1), b = Schreiben(dir, "b.png", 2);
    Vorausladen v;
    EXPECT_FALSE(v.Aktiv());
    v.Start(a);
    EXPECT_TRUE(v.Aktiv());
    // Warten blocks until the load has ended and leaves the loader idle.
    Vorausladen::Ergebnis e = v.Warten();
    EXPECT_FALSE(v.Aktiv());
    ASSERT_TRUE(e.ok) << e.fehler;
    EXPECT_EQ(e.datei, a);
    EXPECT_TRUE(GleichePixel(e.bild, Muster(1)));

    // A second Start before the first result was collected drops that result.
    v.Start(a);
    v.Start(b);
    e = v.Warten();
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.datei, b);
    EXPECT_TRUE(GleichePixel(e.bild, Muster(2)));
}

TEST(Vorausladen, ReportsWhatCouldNotBeLoaded) {
    TempDir dir;
    const fs::path kaputt = dir / "kaputt.png";
    { std::ofstream(kaputt) << "not an image"; }
    struct Fall {
        fs::path datei;
    } faelle[] = {{kaputt}, {dir / "missing.png"}};
    Vorausladen v;
    for (const Fall& f : faelle) {
        v.Start(f.datei);
        const Vorausladen::Ergebnis e = v.Warten();
        EXPECT_FALSE(e.ok) << f.datei;
        EXPECT_NE(e.fehler.find(f.datei.filename().string()), std::string::npos) << e.fehler;
        EXPECT_TRUE(e.bild.IsEmpty());
    }
    // Nothing handed over.
    const Vorausladen::Ergebnis e = v.Warten();
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.fehler, "nothing is being loaded");
}

TEST(Vorausladen, HandsOverAnImageAlreadyInMemoryWithoutReadingTheFile) {
    TempDir dir;
    Vorausladen v;
    // The path was never written, so a successful result shows that no file was read.
    v.Bereit(Muster(3), dir / "never-written.png");
    const Vorausladen::Ergebnis e = v.Warten();
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.datei, dir / "never-written.png");
    EXPECT_TRUE(GleichePixel(e.bild, Muster(3)));
}

TEST(Vorausladen, ALoadStillRunningIsWaitedForOnDestruction) {
    TempDir dir;
    const fs::path a = Schreiben(dir, "a.png", 4);
    // Twenty loaders are destroyed right after Start, each while its load may still be running, so
    // the destructor must wait for it.
    for (int i = 0; i < 20; ++i) {
        Vorausladen v;
        v.Start(a);
    }
    Vorausladen v;
    v.Start(a);
    v.Verwerfen();
    EXPECT_FALSE(v.Aktiv());
}

// A load whose work after the decode ran out of memory: Warten passes the exception on;
// dropping such a load (Verwerfen, a new Start, the destructor) throws nothing.
TEST(Vorausladen, AFailedLoadIsPassedOnByWartenAndDroppedQuietlyOtherwise) {
    TempDir dir;
    const fs::path a = Schreiben(dir, "a.png", 1);
    // Given to Start, this callback throws bad_alloc on the Ergebnis it receives.
    const auto ohneSpeicher = [](Vorausladen::Ergebnis&) { throw std::bad_alloc(); };
    {
        Vorausladen v;
        v.Start(a, ohneSpeicher);
        EXPECT_THROW(v.Warten(), std::bad_alloc);
    }
    // The two ways of dropping a load that may still be pending; the destructor, the third, is
    // checked last.
    const std::function<void(Vorausladen&)> verwerfen[] = {
        [](Vorausladen& v) { v.Verwerfen(); },
        [&](Vorausladen& v) { v.Start(a); },
    };
    for (const auto& weg : verwerfen) {
        Vorausladen v;
        v.Start(a, ohneSpeicher);
        EXPECT_NO_THROW(weg(v));
    }
    EXPECT_NO_THROW({
        Vorausladen v;
        v.Start(a, ohneSpeicher);
    });
}
