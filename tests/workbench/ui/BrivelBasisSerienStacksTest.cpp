// The series stacking entries of the real window: average, HDR, collage and the project
// subfolder, each on a small series made here.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include <sstream>

#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "support/ui/QtWarten.h"
#include "workbench/ui/BasisFormFixture.h"

namespace {

class SerienStacksTest : public BasisFormTest {
protected:
    // Three 128 x 96 RGB TIFFs of one pattern, each brighter than the one before, all
    // selected in the left list.
    fs::path serie(const std::string& name) {
        // Each series gets its own folder, so every case writes into a separate brivel/ subfolder.
        const fs::path dir = tmp / name;
        fs::create_directories(dir);
        for (int i = 0; i < 3; ++i) {
            TIEBitmap b(128, 96, ie24RGB);
            for (int y = 0; y < 96; ++y)
                for (int k = 0; k < 3 * 128; ++k)
                    b.ScanLine(y)[k] = static_cast<uint8_t>(40 * i + ((k / 3 + y) % 8) * 20);
            std::string fehler;
            EXPECT_TRUE(SaveImageFile(dir / ("f" + std::to_string(i) + ".tif"), b, fehler))
                << fehler;
        }
        openLeft(dir, 3);
        form->alleAuswaehlen();
        return dir;
    }

    void klicken(const char* name) {
        // ASSERT_NE stops only this helper when the button is missing. Processing events then lets
        // queued work run before the checks.
        auto* b = form->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
        QCoreApplication::processEvents();
    }

    // A prefix test, because rfind from position 0 matches only at the start. The error_code
    // overload makes a missing folder give false instead of throwing.
    static bool hatDatei(const fs::path& dir, const std::string& anfang) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().rfind(anfang, 0) == 0) return true;
        return false;
    }

    // After a run, the action flag must be cleared, the panels enabled and no override cursor left
    // set.
    void expectIdle() {
        EXPECT_FALSE(gflag_aktion);
        for (QWidget* w : {form->steuerung.panel, form->dateienLinks.panel,
                           form->paneLinks().leiste, form->paneRechts().leiste})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
};

}  // namespace

TEST_F(SerienStacksTest, AverageAndHdrButtonsLeaveTheirResultsAndTheClosingLine) {
    start();
    // The date and time option is unchecked before the runs. The expected names are matched only
    // as prefixes.
    optionen->Check_DateTimeFiles->setChecked(false);
    struct Fall {
        const char* button;
        int seite;
        std::vector<std::string> ergebnisse;  // name beginnings in brivel/
    };
    const std::vector<Fall> faelle = {
        {"Button_Averagebeginner", 0, {"average24.tif", "average48.tif"}},
        {"Button_Averageexpert", 1, {"average24.tif", "average48.tif"}},
        {"Button_0HDRStack", 0, {"HDR_A0_", "HDR_A1_", "HDR_A2_", "HDR_A3_", "HDR_Line_"}},
        {"Button_HDRStapelSimple", 1, {"HDR_A0_", "HDR_A1_", "HDR_A2_", "HDR_A3_", "HDR_Line_"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.button);
        const fs::path dir = serie(f.button);
        // seite selects the tab (0 or 1) that holds the button before it is clicked.
        form->steuerung.seiten->setCurrentIndex(f.seite);
        // The log is cleared so rfind finds this run's closing line.
        ProtokollRichEd().Clear();
        klicken(f.button);

        for (const std::string& e : f.ergebnisse) EXPECT_TRUE(hatDatei(dir / "brivel", e)) << e;
        EXPECT_EQ(form->oben.info->text().trimmed(), "Operation completed");
        const std::string log = ProtokollRichEd().PlainText();
        const size_t ende = log.rfind("Operation completed");
        ASSERT_NE(ende, std::string::npos);
        // Closing line of a run that was not cancelled, with nothing after it but the rule and
        // the memory line.
        const std::string rest = log.substr(ende + 19);
        EXPECT_TRUE(rest.empty() || rest[0] == '\n' || rest[0] == '\r') << rest;
        std::istringstream zeilen(rest);
        for (std::string z; std::getline(zeilen, z);)
            if (z.find_first_not_of("=\r ") != std::string::npos) {
                EXPECT_NE(z.find("Final memory status"), std::string::npos) << z;
            }
        EXPECT_TRUE(form->ansichtRechts().HasImage());
        for (int i = 0; i < 3; ++i)  // the inputs are never written
            EXPECT_TRUE(fs::exists(dir / ("f" + std::to_string(i) + ".tif")));
        expectIdle();
    }
}

TEST_F(SerienStacksTest, CollageLaysTheSeriesIntoTheRightView) {
    start();
    const fs::path dir = serie("collage");
    ProtokollRichEd().Clear();
    klicken("Button_Collage");
    const TIEBitmap& canvas = form->ansichtRechts().IEBitmap();
    EXPECT_GE(canvas.Width(), 128);
    EXPECT_GE(canvas.Height(), 96);
    // Besides the canvas of at least one frame's size, the collage sets gflag_StackShiftSI and
    // creates averageproject.
    EXPECT_TRUE(gflag_StackShiftSI);
    EXPECT_TRUE(fs::is_directory(dir / "brivel" / "averageproject"));
    // No closing block of the stacks: the collage's own last line stays.
    EXPECT_EQ(form->oben.info->text().trimmed(), "Averaging done");
    EXPECT_EQ(ProtokollRichEd().PlainText().find("Operation completed"), std::string::npos);
    // The info label's background must be the light grey 245, 245, 245.
    EXPECT_EQ(form->oben.info->palette().color(QPalette::Window), QColor(245, 245, 245));
    expectIdle();
}

TEST_F(SerienStacksTest, CreateProjectSubfolderCopiesTheSelectionAndOpensIt) {
    start();
    const fs::path dir = serie("projekt");
    // Only rows 0 and 2 are selected, so f1.tif must not be copied.
    selectRows({0, 2});
    ProtokollRichEd().Clear();
    klicken("Button_CreateProjectFolder");
    EXPECT_NE(ProtokollRichEd().PlainText().find("Copy Files"), std::string::npos);
    EXPECT_EQ(ProtokollRichEd().PlainText().find("Operation completed"), std::string::npos);
    const fs::path ziel = dir / "brivelproject";
    ASSERT_TRUE(fs::is_directory(ziel));
    EXPECT_TRUE(fs::exists(ziel / "f0.tif"));
    EXPECT_FALSE(fs::exists(ziel / "f1.tif"));
    EXPECT_TRUE(fs::exists(ziel / "f2.tif"));
    std::string baum = form->baumOrdnerLinks();
    while (baum.size() > 1 && baum.back() == '/') baum.pop_back();
    EXPECT_EQ(fs::path(baum), ziel);
    auto* liste = form->dateienLinks.liste;
    // Waits up to 5000 ms for the left list to show the two copied files.
    ASSERT_TRUE(
        brivel_test::BisZu([&] { return liste->model()->rowCount(liste->rootIndex()) == 2; }, 5000));
    expectIdle();
}
