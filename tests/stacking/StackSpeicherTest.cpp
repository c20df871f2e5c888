// Every stack checks the memory its run takes before it decodes a frame: refused, it says so
// in one bold red line, returns false and leaves its folder's images as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SerienStackTestHilfen.h"
#include "foundation/Farben.h"
#include "foundation/Speicherbudget.h"
#include "stacking/Collage00.h"
#include "stacking/Dateienbeschneiden.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "stacking/FocusSubStack.h"
#include "stacking/HDR00.h"
#include "stacking/Mitteln00.h"

using namespace serien_test;

namespace {

using Stapel = std::function<bool(const std::vector<std::string>&, const std::string&)>;

struct Fall {
    const char* name;
    Stapel stapeln;
};

const Fall kFaelle[] = {
    {"S1", [](const auto& f, const auto& d) { return FocusSimple1(f, d, "S1-S55a"); }},
    {"S2", [](const auto& f, const auto& d) { return FocusSimple2(f, d, "S2-S55a"); }},
    {"P1", [](const auto& f, const auto& d) { return FocusP148(f, d, false); }},
    {"HDR", [](const auto& f, const auto& d) { return HDR00(f, d, 49, 100, 1.0f, false); }},
    {"average", [](const auto& f, const auto& d) { return Mitteln00(f, d, false); }},
    {"sub-stack", [](const auto& f, const auto& d) { return FocusSubStack(f, d); }},
    {"collage", [](const auto& f, const auto& d) { return Collage00(f, d, false); }},
    {"crop", [](const auto& f, const auto& d) { return Dateienbeschneiden(f, d, 2, 2, 40, 30); }},
};

class StackSpeicherTest : public SerienTest {
protected:
    void SetUp() override {
        SerienTest::SetUp();
        flagb_commander = true;
        gflag_StackShiftSI = true;
        gflag_AutomaticBackup = true;
        gb_FocusSubStackSize = 5;
        gb_FocusSubStackOverlap = 2;
    }
    void TearDown() override {
        SetSpeicherVerfuegbarLesen({});
        SetSpeicherBedarfBeobachter({});
        SerienTest::TearDown();
    }

    // Five views of one scene, each shifted a little, as JPEG and TIFF files in the series.
    std::vector<std::string> Serie(fs::path ordner) {
        const TIEBitmap szene = Szene(80, 60, 3, ie24RGB, 12);
        std::vector<std::string> files;
        for (int i = 0; i < 5; ++i) {
            const fs::path f = ordner / ("f" + std::to_string(i) + (i % 2 ? ".tif" : ".jpg"));
            Schreiben(f, Ausschnitt(szene, 2 + i, 3, 64, 48));
            files.push_back(f.string());
        }
        return files;
    }

    // Every file below the series folder with its bytes.
    std::map<std::string, std::string> Inhalt() const {
        std::map<std::string, std::string> m;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file()) m[e.path().string()] = Bytes(e.path());
        return m;
    }

    // The bold red runs of the log.
    static std::vector<std::string> RoteZeilen() {
        std::vector<std::string> v;
        for (const auto& r : ProtokollRichEd().Runs())
            if ((r.styles & fsBold) && r.color == clRed) v.push_back(r.text);
        return v;
    }
};

}  // namespace

// With less memory than its estimate the run is refused before its first decode: one bold red
// line, false, no image in the views, the inputs as they were, no backup (not even its folder)
// and no result (only the run's log is new).
TEST_F(StackSpeicherTest, WithTooLittleMemoryEachStackIsRefusedBeforeItDecodesAFrame) {
    for (const Fall& f : kFaelle) {
        SCOPED_TRACE(f.name);
        brivel_test::TempDir serie;
        const std::vector<std::string> files = Serie(serie.path());
        std::map<std::string, std::string> vorher;
        for (const std::string& d : files) vorher[d] = Bytes(d);
        brivel_test::LaufzustandZuruecksetzen();
        flagb_commander = true;
        gflag_StackShiftSI = gflag_AutomaticBackup = true;
        host.links.IEBitmap().Clear();
        host.rechts.IEBitmap().Clear();
        uint64_t bedarf = 0;
        SetSpeicherBedarfBeobachter([&](uint64_t b) { bedarf = b; });
        SetSpeicherVerfuegbarLesen([] { return uint64_t{20000}; });

        EXPECT_FALSE(f.stapeln(files, serie.path().string()));
        EXPECT_GT(bedarf, uint64_t{20000});
        const std::vector<std::string> rot = RoteZeilen();
        ASSERT_EQ(rot.size(), 1u) << ProtokollRichEd().PlainText();
        EXPECT_NE(rot[0].find("Not enough memory for this series: about "), std::string::npos)
            << rot[0];
        EXPECT_NE(rot[0].find(" needed, 0 MB available"), std::string::npos) << rot[0];
        EXPECT_TRUE(host.links.IEBitmap().IsEmpty());
        EXPECT_TRUE(host.rechts.IEBitmap().IsEmpty());
        EXPECT_FALSE(fs::exists(serie.path() / "backup"));
        for (const auto& e : fs::recursive_directory_iterator(serie.path())) {
            if (!e.is_regular_file()) continue;
            const std::string p = e.path().string();
            if (vorher.count(p)) {
                EXPECT_EQ(Bytes(p), vorher[p]) << p;
            } else {
                EXPECT_EQ(e.path().filename().string().rfind("log.", 0), 0u) << "new file " << p;
            }
        }
    }
}

// At the boundary: with just its estimate free a run goes ahead; a byte less refuses it.
TEST_F(StackSpeicherTest, AStackRunsWithItsEstimateFreeAndIsRefusedWithAByteLess) {
    for (const Fall& f : {kFaelle[0], kFaelle[4]}) {
        SCOPED_TRACE(f.name);
        for (const bool reicht : {true, false}) {
            brivel_test::TempDir serie;
            const std::vector<std::string> files = Serie(serie.path());
            uint64_t bedarf = 0;
            SetSpeicherBedarfBeobachter([&](uint64_t b) { bedarf = b; });
            SetSpeicherVerfuegbarLesen([] { return UINT64_MAX; });
            gflag_StackShiftSI = false;
            brivel_test::TempDir probe;
            const std::vector<std::string> probeFiles = Serie(probe.path());
            f.stapeln(probeFiles, probe.path().string());
            ASSERT_GT(bedarf, 0u);
            const uint64_t frei = reicht ? bedarf : bedarf - 1;
            SetSpeicherVerfuegbarLesen([frei] { return frei; });
            ProtokollRichEd().Clear();
            EXPECT_EQ(f.stapeln(files, serie.path().string()), reicht)
                << ProtokollRichEd().PlainText();
            EXPECT_EQ(ProtokollRichEd().PlainText().find("Not enough memory") == std::string::npos,
                      reicht);
        }
    }
}
