#include "stacking/StackRahmen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "support/HeadlessHost.h"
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

// A stack that counts what it was given; it throws on image wurfBei (1-based) when set.
class ZaehlArbeit : public StackArbeit {
public:
    void Start(StackKontext&, const TIEBitmap&) override {}
    void BildStapeln(StackKontext&, TIEBitmap&) override {
        if (++bilder == wurfBei) throw std::runtime_error("boom");
    }
    bool Ergebnis(StackKontext&) override {
        ++ergebnisse;
        return true;
    }
    int bilder = 0, ergebnisse = 0, wurfBei = 0;
};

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

class StackRahmenTest : public ::testing::Test {
protected:
    void SetUp() override {
        gflag_StackScaleSE = gflag_StackScaleSI = gflag_StackShiftSI = false;
        gflag_AutomaticBackup = gflag_DateTimeFiles = gflag_16BitRGB = false;
        gflag_InitialEinpassen = false;
        flagb_abbruch = false;
        RichEd0Dokument().Clear();
    }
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
