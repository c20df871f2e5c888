/*
 * Checks the save-as flow, with its file, yes/no and error dialogs replaced by lambdas, and the
 * clipboard round trip of bitmaps. The save test runs five cases against one temporary directory:
 * cancelling, answering No, answering Yes, answering Yes with a pre-rename hook that fails, and a
 * new name without an extension, which is saved as .tif. For each case it checks the returned
 * path, the number of questions, the error text, the directory passed in by reference, and that
 * the old file survives every unsaved case.
 */
#include "imaging/ui/SpeichernUnter.h"

#include <QFile>

#include <gtest/gtest.h>

#include "imaging/io/BildDatei.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/ui/BildZwischenablage.h"
#include "support/TestSupport.h"

namespace {

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string inhalt(const std::filesystem::path& p) {
    QFile f(QString::fromStdString(p.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Fills the nine bytes of row y with 10 x y + i, so row 2, byte 4 holds 24, the value read back
// after the saves.
TIEBitmap bild3x3() {
    TIEBitmap b(3, 3, ie24RGB);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 9; ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(10 * y + i);
    return b;
}

}  // namespace

TEST(SpeichernUnter, AsksBeforeOverwritingAndKeepsTheFileOnNoOrFailure) {
    brivel_test::TempDir dir;
    const auto ziel = dir / "alt.tif";
    {
        QFile f(QString::fromStdString(ziel.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TIEBitmap b = bild3x3();
    QString antwortDatei;
    int fragen = 0;
    bool ja = false;
    QString fehler;
    // The hooks capture by reference, so each case only has to reset antwortDatei, ja, fragen and
    // fehler before the call.
    bildDialoge().speichernDatei = [&](QWidget*, const QString&, const QString&) {
        return antwortDatei;
    };
    bildDialoge().frageJaNein = [&](QWidget*, const QString& text) {
        EXPECT_EQ(text, "File already exists - proceed anyway?");
        ++fragen;
        return ja;
    };
    bildDialoge().fehler = [&](QWidget*, const QString& text) { fehler = text; };

    struct Fall {
        const char* was;
        QString datei;
        bool ja;
        bool hookFails;
        bool gespeichert;
        int fragen;
    } faelle[] = {
        {"cancelled", "", false, false, false, 0},
        {"existing, No", QString::fromStdString(ziel.string()), false, false, false, 1},
        {"existing, Yes, save fails", QString::fromStdString(ziel.string()), true, true, false, 1},
        {"existing, Yes", QString::fromStdString(ziel.string()), true, false, true, 1},
        {"new name without extension", QString::fromStdString((dir / "neu").string()), false, false,
         true, 0},
    };
    for (const Fall& c : faelle) {
        antwortDatei = c.datei;
        ja = c.ja;
        fragen = 0;
        fehler.clear();
        if (c.hookFails)
            SetDateiVorUmbenennenHook([](const std::filesystem::path&) { return false; });
        QString dirText = "/nowhere";
        const QString r = SpeichernUnter(nullptr, dirText, "x.tif", bildSpeichern(b));
        SetDateiVorUmbenennenHook(nullptr);
        EXPECT_EQ(!r.isEmpty(), c.gespeichert) << c.was;
        EXPECT_EQ(fragen, c.fragen) << c.was;
        EXPECT_EQ(!fehler.isEmpty(), c.hookFails) << c.was;
        // dirText is an in-out argument: it stays /nowhere when the dialog is cancelled and
        // otherwise becomes the chosen file's directory, even after a No.
        const std::string erwartet = c.datei.isEmpty() ? "/nowhere" : dir.path().string();
        EXPECT_EQ(dirText.toStdString(), erwartet) << c.was;
        if (!c.gespeichert && c.datei == QString::fromStdString(ziel.string())) {
            EXPECT_EQ(inhalt(ziel), "old") << c.was;
        }
    }
    TIEBitmap back;
    std::string err;
    ASSERT_TRUE(LoadImageFile(ziel, back, err)) << err;
    EXPECT_EQ(back.ScanLine(2)[4], 24);
    EXPECT_TRUE(std::filesystem::exists(dir / "neu.tif"));
    // Restores the real dialogs for the tests that follow.
    bildDialogeZuruecksetzen();
}

TEST(BildZwischenablage, RoundTripKeepsFormatAndSamples) {
    // Only the pixel bytes of each row, 4 x BitsPerPixel / 8 of them, are filled and compared; any
    // bytes after them in RowLen are left as they are.
    for (TIEPixelFormat f : {ie24RGB, ie48RGB, ie8g, ie16g}) {
        TIEBitmap b(4, 3, f);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < b.RowLen(); ++i)
                if (i < 4 * BitsPerPixel(f) / 8)
                    b.ScanLine(y)[i] = static_cast<uint8_t>(7 * y + 3 * i + 1);
        ASSERT_TRUE(BildInZwischenablage(b));
        ASSERT_TRUE(ZwischenablageHatBild());
        TIEBitmap p;
        ASSERT_TRUE(BildAusZwischenablage(p)) << f;
        ASSERT_EQ(p.PixelFormat(), f);
        ASSERT_EQ(p.Width(), 4);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(p.ScanLine(y), b.ScanLine(y), 4 * BitsPerPixel(f) / 8), 0) << f;
    }
    TIEBitmap leer;
    // An empty bitmap must not be put on the clipboard.
    EXPECT_FALSE(BildInZwischenablage(leer));
}
