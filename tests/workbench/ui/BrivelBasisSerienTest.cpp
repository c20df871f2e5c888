// The series buttons in the real window.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <iterator>
#include <map>

#include "foundation/Farben.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "foundation/ui/UiConvert.h"
#include "imaging/io/BildDatei.h"
#include "windows/MonoForm_Form.h"
#include "workbench/SerieAusrichten.h"
#include "workbench/UmbenennenJournal.h"
#include "workbench/ui/BasisFormFixture.h"
#include "workbench/ui/BrivelBasis_Serienoperationen.h"
#include "workbench/ui/MRename_Form.h"

namespace {

class SerienTest : public BasisFormTest {
protected:
    // Three small PNG files in the left list, all selected.
    fs::path pngSerie(bool mitKaputtem = false) {
        const fs::path dir = tmp / "serie";
        fs::create_directories(dir);
        for (const char* n : {"a.png", "b.png", "c.png"}) {
            TIEBitmap b(4, 2, ie8g);
            b.ScanLine(0)[0] = 200;
            std::string fehler;
            SaveImageFile(dir / n, b, fehler);
        }
        if (mitKaputtem) std::ofstream(dir / "b.png") << "broken";
        openLeft(dir, 3);
        form->alleAuswaehlen();
        return dir;
    }

    // Three 4 x 3 RGB PNG files whose red sample is 10 x + y, all selected.
    fs::path rgbSerie() {
        const fs::path dir = tmp / "rgb";
        fs::create_directories(dir);
        TIEBitmap b(4, 3, ie24RGB);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) b.ScanLine(y)[3 * x] = static_cast<uint8_t>(10 * x + y);
        for (const char* n : {"a.png", "b.png", "c.png"}) {
            std::string fehler;
            EXPECT_TRUE(SaveImageFile(dir / n, b, fehler)) << fehler;
        }
        openLeft(dir, 3);
        form->alleAuswaehlen();
        return dir;
    }

    static TIEBitmap laden(const fs::path& f) {
        TIEBitmap b;
        std::string fehler;
        EXPECT_TRUE(LoadImageFile(f, b, fehler)) << fehler;
        return b;
    }

    void TearDown() override {
        setBeschneidenAuswahlFrage({});
        BasisFormTest::TearDown();
    }

    void klicken(const char* name) {
        auto* b = form->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
        QCoreApplication::processEvents();
    }

    // The folder a numbered backwards rename of pre001 .. pre006 (every target held by another
    // file of the run; "content N" in preN) leaves when it is killed, written as the run writes
    // it: the journal of every holder, then `bewegt` of them under their temporary names; in
    // the second phase all six moved, the journal of the moved ones, and `umbenannt` of them
    // under their new names. A note in the log folder lets the program start find it.
    fs::path unterbrochen(UmbenennenPhase phase, int bewegt, int umbenannt = 0) {
        const fs::path dir = tmp / "unterbrochen";
        fs::create_directories(dir);
        std::vector<UmbenennenEintrag> halter;
        for (int i = 1; i <= 6; ++i) {
            const std::string alt = "pre00" + std::to_string(i) + ".jpg";
            std::ofstream(dir / alt) << "content " << i;
            halter.push_back({alt + "~rename", alt, "pre00" + std::to_string(7 - i) + ".jpg"});
        }
        gb_ProtokollOrdner = (tmp / "Documents" / "brivel").string() + "/";
        std::string grund;
        EXPECT_TRUE(UmbenennenJournalSchreiben(dir, UmbenennenPhase::Freimachen, halter, grund))
            << grund;
        if (phase == UmbenennenPhase::Umbenennen) bewegt = 6;
        for (int i = 0; i < bewegt; ++i) fs::rename(dir / halter[i].alt, dir / halter[i].temp);
        if (phase == UmbenennenPhase::Umbenennen) {
            EXPECT_TRUE(UmbenennenJournalSchreiben(dir, phase, halter, grund)) << grund;
            for (int i = 0; i < umbenannt; ++i)
                fs::rename(dir / halter[i].temp, dir / halter[i].neu);
        }
        gb_ProtokollOrdner.clear();
        return dir;
    }

    // Content -> name of every file in dir but the journal.
    static std::map<std::string, std::string> inhalte(const fs::path& dir) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename() == ".brivel-rename.journal") continue;
            std::ifstream in(e.path());
            out[std::string(std::istreambuf_iterator<char>(in), {})] = e.path().filename().string();
        }
        return out;
    }

    // preN holds "content N" (old names) or "content 7-N" (new names).
    static std::map<std::string, std::string> namen(bool neu) {
        std::map<std::string, std::string> out;
        for (int i = 1; i <= 6; ++i)
            out["content " + std::to_string(i)] =
                "pre00" + std::to_string(neu ? 7 - i : i) + ".jpg";
        return out;
    }

    static int vorkommen(const std::string& text, const std::string& was) {
        int n = 0;
        for (size_t p = text.find(was); p != std::string::npos; p = text.find(was, p + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(SerienTest, GeometryButtonTurnsTheSelectionAndClosesTwice) {
    start();
    const fs::path dir = pngSerie();
    ProtokollRichEd().Clear();
    form->letzteMeldung.clear();
    klicken("Button_AlleRechtsDrehen");
    for (const char* n : {"a.png", "b.png", "c.png"}) {
        TIEBitmap b;
        std::string fehler;
        ASSERT_TRUE(LoadImageFile(dir / n, b, fehler));
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.ScanLine(0)[1], 200);  // the top-left pixel is now top-right
    }
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_NE(log.find("modifying image geometry"), std::string::npos);
    // The operation's own block stands in for the frame's first: the block shows twice.
    EXPECT_EQ(vorkommen(log, "Operation completed"), 2);
    // The emptied left view names no image any more.
    EXPECT_FALSE(form->paneLinks().model.HasImage());
    EXPECT_EQ(form->paneLinks().name->text(), "");
    for (QLabel* l : {form->paneLinks().breite, form->paneLinks().hoehe, form->paneLinks().format})
        EXPECT_EQ(l->text(), "") << l->objectName().toStdString();
    EXPECT_TRUE(form->letzteMeldung.empty());
    EXPECT_FALSE(gflag_aktion);
    EXPECT_TRUE(form->steuerung.panel->isEnabled());
    EXPECT_TRUE(form->dateienLinks.panel->isEnabled());
}

TEST_F(SerienTest, FalseResultShowsTheErrorBox) {
    start();
    pngSerie(true);
    form->letzteMeldung.clear();
    ProtokollRichEd().Clear();
    klicken("Button_Alle180Drehen");
    EXPECT_EQ(form->letzteMeldung, ERR_PROTOKOLLPRUEFENS);
    EXPECT_FALSE(gflag_aktion);
    EXPECT_TRUE(form->steuerung.panel->isEnabled());
    // The label names the failure; the summary keeps its count and adds the refused file.
    EXPECT_EQ(form->oben.info->text().trimmed(), "Operation completed with errors - see the log");
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_EQ(vorkommen(log, "Number of processed images: 3"), 1) << log;
    EXPECT_EQ(vorkommen(log, "Number of refused images: 1"), 1) << log;
    EXPECT_EQ(vorkommen(log, "Operation completed"), 2) << log;
}

TEST_F(SerienTest, AlignmentButtonWritesItsStartLine) {
    start();
    const fs::path dir = pngSerie();
    ASSERT_TRUE(form->BildLadenRechts((dir / "c.png").string()));
    ProtokollRichEd().Clear();
    klicken("Button_SerieShiftSI");
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_NE(log.find("Start SI shifting images"), std::string::npos);
    EXPECT_NE(log.find("Shift SI - time of start: "), std::string::npos);
    EXPECT_FALSE(gflag_aktion);
    // The run empties both views: neither names a file any more.
    for (const BrivelBildPane* p : {&form->paneLinks(), &form->paneRechts()}) {
        EXPECT_FALSE(p->model.HasImage());
        EXPECT_EQ(p->name->text(), "");
    }
}

TEST_F(SerienTest, AlignmentsGiveBothViewsEqualWidth) {
    start();
    form->resize(1400, 900);
    QCoreApplication::processEvents();
    pngSerie();
    auto ungleich = [&] {
        const QList<int> s = form->seiteBilder.splitter->sizes();
        form->seiteBilder.splitter->setSizes({200, s.value(0) + s.value(1) - 200});
        QCoreApplication::processEvents();
        ASSERT_GT(form->paneRechts().panel->width() - form->paneLinks().panel->width(), 100);
    };
    auto gleich = [&](const char* wer) {
        EXPECT_NEAR(form->paneLinks().panel->width(), form->paneRechts().panel->width(), 1) << wer;
    };
    for (const char* b : {"Button_SerieScaleSE", "Button_SerieScaleSI", "Button_SerieShiftSE",
                          "Button_SerieShiftSI"}) {
        ungleich();
        klicken(b);
        gleich(b);
    }
    ungleich();
    AlleVergroessern(form->ausgewaehlteDateien(true), form->ordnerLinks());
    QCoreApplication::processEvents();
    gleich("AlleVergroessern");
}

TEST_F(SerienTest, RenameWindowKeepsItsFieldsAlsoOnCancel) {
    start();
    {
        TMRename_Form w;
        w.show();
        w.Edit_Alt->setText("img");
        w.SpinEd_EinfuegenStelle->setValue(7);
        w.CheckBox_EinfuegenStelle->setChecked(false);
        w.CheckBox_Reverse->setChecked(true);
        w.SpeedButton_Cancel->click();
    }
    TMRename_Form w;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Edit_Alt->text(), "img");
    EXPECT_EQ(w.SpinEd_EinfuegenStelle->value(), 7);
    EXPECT_FALSE(w.CheckBox_EinfuegenStelle->isChecked());
    EXPECT_TRUE(w.CheckBox_Reverse->isChecked());
    const UmbenennenRegel r = w.Regel();
    EXPECT_EQ(r.alt, "img");
    EXPECT_EQ(r.einfuegenStelle, 7);
    EXPECT_FALSE(r.anhaengen);
    w.close();
}

// Choosing an action enables every control of its box, also the insert position that
// "Append" had disabled; the other boxes are disabled whole.
TEST_F(SerienTest, RenameActionEnablesItsWholeBox) {
    start();
    TMRename_Form w;
    w.AktionswahlGruppe->button(1)->click();
    w.CheckBox_EinfuegenStelle->setChecked(true);
    w.CheckBox_EinfuegenStelleClick();
    EXPECT_FALSE(w.SpinEd_EinfuegenStelle->isEnabled());
    w.AktionswahlGruppe->button(0)->click();
    EXPECT_FALSE(w.SpinEd_EinfuegenStelle->isEnabled());
    EXPECT_TRUE(w.Edit_Alt->isEnabled());
    w.AktionswahlGruppe->button(1)->click();
    EXPECT_TRUE(w.SpinEd_EinfuegenStelle->isEnabled());
    EXPECT_TRUE(w.Edit_Einfuegen->isEnabled());
    EXPECT_FALSE(w.Edit_Alt->isEnabled());
}

// A rename killed in some folder is finished when the program starts (the folder is found
// through its note in the log folder), and the status label says what became of it, in the
// colour of a plain line: undone in the first phase, finished in the second.
TEST_F(SerienTest, StartFinishesAKilledRenameAndSaysSo) {
    struct Fall {
        const char* was;
        UmbenennenPhase phase;
        int bewegt, umbenannt;
        bool neu;           // every file under its new name afterwards (else its old one)
        std::string label;  // after the folder
    };
    const Fall faelle[] = {
        {"first phase", UmbenennenPhase::Freimachen, 4, 0, false,
         " was undone: 4 files have their old names"},
        {"second phase", UmbenennenPhase::Umbenennen, 6, 2, true, " finished: 4 files renamed"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const fs::path dir = unterbrochen(f.phase, f.bewegt, f.umbenannt);
        ProtokollRichEd().Clear();
        restart();
        EXPECT_EQ(inhalte(dir), namen(f.neu));
        EXPECT_FALSE(fs::exists(dir / ".brivel-rename.journal"));
        const std::string label = (f.neu ? "Interrupted rename in " : "An interrupted rename in ") +
                                  dir.string() + f.label;
        EXPECT_EQ(form->oben.info->text().trimmed().toStdString(), label);
        EXPECT_NE(form->oben.info->palette().color(QPalette::Window), ToQColor(clRed));
        bool schwarz = false;
        for (const LogRun& r : ProtokollRichEd().Runs())
            if (r.text.find(label) != std::string::npos) schwarz = r.color == clBlack;
        EXPECT_TRUE(schwarz) << ProtokollRichEd().PlainText();
        fs::remove_all(dir);
    }
}

// A stuck rename found at the start turns the label red, and its text says what to do.
TEST_F(SerienTest, StartSaysHowToFinishAStuckRename) {
    const fs::path dir = tmp / "anderswo";
    fs::create_directories(dir);
    std::ofstream(dir / "a.jpg~rename") << "moved";
    std::ofstream(dir / "a.jpg") << "other a";
    std::ofstream(dir / "b.jpg") << "other b";
    std::ofstream(dir / "c.jpg~rename") << "moved c";  // one that can be finished
    gb_ProtokollOrdner = (tmp / "Documents" / "brivel").string() + "/";
    std::string grund;
    ASSERT_TRUE(UmbenennenJournalSchreiben(
        dir, UmbenennenPhase::Umbenennen,
        {{"a.jpg~rename", "a.jpg", "b.jpg"}, {"c.jpg~rename", "c.jpg", "d.jpg"}}, grund))
        << grund;
    gb_ProtokollOrdner.clear();
    ProtokollRichEd().Clear();
    start();
    EXPECT_TRUE(fs::exists(dir / "a.jpg~rename"));
    EXPECT_TRUE(fs::exists(dir / "d.jpg"));
    EXPECT_EQ(form->oben.info->text().trimmed().toStdString(),
              "Move b.jpg out of " + dir.string() +
                  ", then rename again to finish the interrupted rename");
    EXPECT_EQ(form->oben.info->palette().color(QPalette::Window), ToQColor(clRed));
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_NE(log.find("Interrupted rename in " + dir.string() +
                       " could not be finished: 1 file keeps its temporary name"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(dir.string() + " finished:"), std::string::npos) << log;
}

// Following the red line: after a kill the user selects what the list shows and renames
// again with the same rule. The run finishes the interrupted rename, renames nothing else
// there and says so in one line; it ends as a plain run (no red label, no error box).
TEST_F(SerienTest, RenamingAgainAfterAKillEndsWithoutErrors) {
    start();
    struct Fall {
        const char* was;
        UmbenennenPhase phase;
        int bewegt, umbenannt, gezeigt;  // gezeigt: files the list shows
        bool neu;
        std::string zeile;  // after the folder
    };
    const Fall faelle[] = {
        {"first phase", UmbenennenPhase::Freimachen, 3, 0, 3, false,
         " was undone: 3 files have their old names"},
        {"second phase", UmbenennenPhase::Umbenennen, 6, 2, 2, true, " finished: 4 files renamed"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const fs::path dir = unterbrochen(f.phase, f.bewegt, f.umbenannt);
        openLeft(dir, f.gezeigt);
        form->alleAuswaehlen();
        form->ansichtLinks().IEBitmap().Allocate(4, 3, ie24RGB);
        form->ansichtLinks().Update();
        TMRename_Form fenster;
        MRename_Form = &fenster;
        QTimer antwort;  // the rule of the killed run, then Ok
        QObject::connect(&antwort, &QTimer::timeout, &fenster, [&] {
            if (!fenster.isVisible()) return;
            fenster.AktionswahlGruppe->button(4)->setChecked(true);
            fenster.Edit_NummListenPrefix->setText("pre");
            fenster.Edit_NummListenSuffix->setText("");
            fenster.SpinEd_NummStellen->setValue(3);
            fenster.SpinEd_NummStart->setValue(1);
            fenster.SpinEd_NummSchrittweite->setValue(1);
            fenster.CheckBox_Reverse->setChecked(true);
            fenster.SpeedButton_Ok->click();
        });
        antwort.start(10);
        form->letzteMeldung.clear();
        ProtokollRichEd().Clear();
        klicken("Button_Umbenennen");
        MRename_Form = nullptr;
        EXPECT_EQ(inhalte(dir), namen(f.neu));
        const std::string log = ProtokollRichEd().PlainText();
        EXPECT_EQ(vorkommen(log, (f.neu ? "Interrupted rename in " : "An interrupted rename in ") +
                                     dir.string() + f.zeile +
                                     "; nothing else was renamed there. Select the files again "
                                     "to rename them."),
                  1)
            << log;
        EXPECT_EQ(vorkommen(log, "Error"), 0) << log;
        EXPECT_EQ(vorkommen(log, "Old name:"), 0) << log;
        EXPECT_EQ(form->letzteMeldung, "");
        EXPECT_EQ(form->oben.info->text().trimmed().toStdString(), "Operation completed");
        EXPECT_NE(form->oben.info->palette().color(QPalette::Window), ToQColor(clRed));
        // Files took other names: the view may show one that is gone.
        EXPECT_FALSE(form->ansichtLinks().HasImage());
        EXPECT_FALSE(gflag_aktion);
        // The list and the tree, which did not watch the folders while the run worked, watch
        // them again: the list shows all six files, the tree a folder made beside the series.
        auto* liste = form->dateienLinks.liste;
        EXPECT_TRUE(
            brivel_test::BisZu([&] { return liste->model()->rowCount(liste->rootIndex()) == 6; }));
        const fs::path neu = tmp / (std::string("neu-") + (f.neu ? "2" : "1"));
        fs::create_directory(neu);
        QFileSystemModel* baum = form->dateienLinks.ordnerModell;
        EXPECT_TRUE(brivel_test::BisZu([&] {
            const QModelIndex eltern = baum->index(ToQString(tmp.path().string()));
            for (int r = 0; r < baum->rowCount(eltern); ++r)
                if (baum->fileName(baum->index(r, 0, eltern)) == ToQString(neu.filename().string()))
                    return true;
            return false;
        }));
        fs::remove_all(dir);
    }
}

// A rename with a refused file ends as a failed series operation: the red label names the
// failure and the error box follows; a rename without one does neither.
TEST_F(SerienTest, ARefusedRenameEndsWithTheErrorBox) {
    start();
    struct Fall {
        const char* was;
        const char* ersatz;  // the complete new name of every file
        bool fehler;
    };
    const Fall faelle[] = {
        {"every file renamed", nullptr, false},
        {"names taken by other files", "a", true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const fs::path dir = tmp / (std::string("serie-") + (f.fehler ? "x" : "y"));
        fs::create_directories(dir);
        for (const char* n : {"a.png", "b.png", "c.png"}) {
            TIEBitmap b(4, 2, ie8g);
            std::string fehler;
            SaveImageFile(dir / n, b, fehler);
        }
        openLeft(dir, 3);
        form->alleAuswaehlen();
        form->ansichtLinks().IEBitmap().Allocate(4, 3, ie24RGB);
        form->ansichtLinks().Update();
        TMRename_Form fenster;
        MRename_Form = &fenster;
        QTimer antwort;
        QObject::connect(&antwort, &QTimer::timeout, &fenster, [&] {
            if (!fenster.isVisible()) return;
            if (f.ersatz) {
                fenster.AktionswahlGruppe->button(3)->setChecked(true);
                fenster.CheckBox_Namekomplett->setChecked(true);
                fenster.Edit_AnfangErsetzen->setText(f.ersatz);
            } else {
                fenster.AktionswahlGruppe->button(1)->setChecked(true);
                fenster.CheckBox_EinfuegenStelle->setChecked(true);
                fenster.Edit_Einfuegen->setText("_x");
            }
            fenster.SpeedButton_Ok->click();
        });
        antwort.start(10);
        form->letzteMeldung.clear();
        ProtokollRichEd().Clear();
        klicken("Button_Umbenennen");
        MRename_Form = nullptr;
        EXPECT_EQ(fs::exists(dir / "a_x.png"), !f.fehler);
        EXPECT_EQ(form->letzteMeldung, f.fehler ? ERR_PROTOKOLLPRUEFENS : "");
        EXPECT_EQ(
            form->oben.info->text().trimmed().toStdString(),
            f.fehler ? "Operation completed with errors - see the log" : "Operation completed");
        EXPECT_EQ(form->oben.info->palette().color(QPalette::Window) == ToQColor(clRed), f.fehler);
        const std::string log = ProtokollRichEd().PlainText();
        EXPECT_EQ(vorkommen(log, "Error - renaming impossible!!!"), f.fehler ? 2 : 0) << log;
        EXPECT_NE(log.find("rename files completed at"), std::string::npos);
        // Nothing was renamed: the view keeps its image.
        EXPECT_EQ(form->ansichtLinks().HasImage(), f.fehler);
        EXPECT_FALSE(gflag_aktion);
        EXPECT_TRUE(form->steuerung.panel->isEnabled());
    }
}

TEST_F(SerienTest, RenameButtonRenamesAfterOk) {
    start();
    const fs::path dir = pngSerie();
    TMRename_Form fenster;
    MRename_Form = &fenster;
    fenster.AktionswahlGruppe->button(1)->setChecked(true);
    fenster.CheckBox_EinfuegenStelle->setChecked(true);
    fenster.Edit_Einfuegen->setText("_x");
    QTimer ok;  // "Ok" once the window is shown
    QObject::connect(&ok, &QTimer::timeout, &fenster, [&] {
        if (fenster.isVisible()) fenster.SpeedButton_Ok->click();
    });
    ok.start(10);
    ProtokollRichEd().Clear();
    klicken("Button_Umbenennen");
    MRename_Form = nullptr;
    for (const char* n : {"a_x.png", "b_x.png", "c_x.png"}) EXPECT_TRUE(fs::exists(dir / n)) << n;
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_LT(log.find("a_x.png"), log.find("b_x.png"));
    EXPECT_NE(log.find("rename files completed at"), std::string::npos);
    EXPECT_NE(log.find("Aktion beendet"), std::string::npos);
    EXPECT_FALSE(gflag_aktion);
}

// The views show images whose files a rename may take away: a run that renamed a file clears
// them, Cancel and a run that renamed nothing keep them.
TEST_F(SerienTest, RenameButtonClearsTheViewsOnlyAfterARename) {
    start();
    const fs::path dir = pngSerie();
    struct Fall {
        const char* was;
        bool ok;
        const char* einfuegen;  // appended to each name
        bool geleert;
    };
    const Fall faelle[] = {
        {"cancel", false, "_x", false},
        {"ok, empty phrase", true, "", false},
        {"ok, renamed", true, "_x", true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        for (BildAnsicht* v : {&form->ansichtLinks(), &form->ansichtRechts()}) {
            v->IEBitmap().Allocate(4, 3, ie24RGB);
            v->IEBitmap().Fill(90);
            v->Update();
        }
        openLeft(dir, 3);
        form->alleAuswaehlen();
        TMRename_Form fenster;
        MRename_Form = &fenster;
        QTimer antwort;  // the rule, then Ok or Cancel, once the window shows its stored fields
        QObject::connect(&antwort, &QTimer::timeout, &fenster, [&] {
            if (!fenster.isVisible()) return;
            fenster.AktionswahlGruppe->button(1)->setChecked(true);
            fenster.CheckBox_EinfuegenStelle->setChecked(true);
            fenster.Edit_Einfuegen->setText(f.einfuegen);
            (f.ok ? fenster.SpeedButton_Ok : fenster.SpeedButton_Cancel)->click();
        });
        antwort.start(10);
        klicken("Button_Umbenennen");
        MRename_Form = nullptr;
        EXPECT_EQ(fs::exists(dir / "a_x.png"), f.geleert);
        EXPECT_EQ(form->ansichtLinks().HasImage(), !f.geleert);
        EXPECT_EQ(form->ansichtRechts().HasImage(), !f.geleert);
        EXPECT_FALSE(gflag_aktion);
    }
}

TEST_F(SerienTest, CropButtonHandsTheWindowsRectangleToTheCropOrCancels) {
    start();
    struct Fall {
        int ergebnis;
        int breite, hoehe, rot00;  // every file afterwards
        const char* infoLinks;
    };
    for (const Fall& fall : {Fall{1, 2, 2, 10, "Operation completed"},
                             Fall{2, 4, 3, 0, "Operation completed (canceled by user)"}}) {
        SCOPED_TRACE(fall.ergebnis);
        const fs::path dir = rgbSerie();
        std::vector<std::string> gefragt;
        setBeschneidenAuswahlFrage([&](const std::string& datei) {
            gefragt.push_back(datei);
            EXPECT_TRUE(gflag_aktion);  // the window is already busy while the user selects
            BeschneidenAuswahl a;
            a.ergebnis = fall.ergebnis;
            a.links = 1;
            a.oben = 0;
            a.rechts = 2;
            a.unten = 1;
            return a;
        });
        ProtokollRichEd().Clear();
        form->letzteMeldung.clear();
        klicken("Button_Beschneiden");

        ASSERT_EQ(gefragt.size(), 1u);
        EXPECT_EQ(fs::path(gefragt[0]).filename(), "a.png");
        for (const char* n : {"a.png", "b.png", "c.png"}) {
            const TIEBitmap b = laden(dir / n);
            EXPECT_EQ(b.Width(), fall.breite) << n;
            EXPECT_EQ(b.Height(), fall.hoehe) << n;
            EXPECT_EQ(b.ScanLine(0)[0], fall.rot00) << n;
        }
        const std::string log = ProtokollRichEd().PlainText();
        EXPECT_NE(log.find("cropping image"), std::string::npos);
        EXPECT_EQ(log.find("Cropping parameters x1: 1, y1: 0, x2: 2, y2: 1") != std::string::npos,
                  fall.ergebnis == 1);
        EXPECT_EQ(form->oben.info->text().trimmed().toStdString(), fall.infoLinks);
        EXPECT_TRUE(form->letzteMeldung.empty());
        EXPECT_FALSE(gflag_aktion);
        EXPECT_TRUE(form->steuerung.panel->isEnabled());
        fs::remove_all(dir);
    }
}

TEST_F(SerienTest, CropButtonShowsTheErrorBoxWhenAFileFails) {
    start();
    const fs::path dir = rgbSerie();
    std::ofstream(dir / "b.png") << "broken";
    setBeschneidenAuswahlFrage([](const std::string&) {
        BeschneidenAuswahl a;
        a.ergebnis = 1;
        a.rechts = 1;
        a.unten = 2;
        return a;
    });
    form->letzteMeldung.clear();
    klicken("Button_Beschneiden");
    EXPECT_EQ(form->letzteMeldung, ERR_PROTOKOLLPRUEFENS);
    EXPECT_EQ(laden(dir / "c.png").Width(), 2);
    EXPECT_FALSE(gflag_aktion);
    EXPECT_TRUE(form->steuerung.panel->isEnabled());
}

TEST_F(SerienTest, CropButtonUsesTheSingleImageWindowsSelection) {
    start();
    const fs::path dir = rgbSerie();
    TMonoForm_Form fenster;
    MonoForm_Form = &fenster;
    QTimer nutzer;  // narrows the initial whole-image selection by one column, then accepts
    QObject::connect(&nutzer, &QTimer::timeout, &fenster, [&] {
        if (!fenster.isVisible() || fenster.getSelBreite() != 4) return;
        fenster.Spin_SelBreiteDown->click();
        fenster.SpeedButton_uebernehmen->click();
    });
    nutzer.start(10);
    klicken("Button_Beschneiden");
    nutzer.stop();
    MonoForm_Form = nullptr;
    for (const char* n : {"a.png", "b.png", "c.png"}) {
        const TIEBitmap b = laden(dir / n);
        EXPECT_EQ(b.Width(), 3) << n;
        EXPECT_EQ(b.Height(), 3) << n;
        EXPECT_EQ(b.ScanLine(2)[3 * 2], 22) << n;
    }
    EXPECT_TRUE(form->letzteMeldung.empty());
    EXPECT_FALSE(gflag_aktion);
}

// An operation that throws still gets the closing steps: busy flag, areas and cursor come
// back, no file is touched and the next series button runs.
TEST_F(SerienTest, AThrowingOperationLeavesTheWindowUsable) {
    start();
    const fs::path dir = rgbSerie();
    setBeschneidenAuswahlFrage([](const std::string&) -> BeschneidenAuswahl {
        EXPECT_TRUE(gflag_aktion);
        EXPECT_FALSE(BrivelBasis_Form->steuerung.panel->isEnabled());
        throw std::runtime_error("selection failed");
    });
    form->letzteMeldung.clear();
    EXPECT_NO_THROW(form->findChild<QAbstractButton*>("Button_Beschneiden")->click());
    EXPECT_EQ(form->letzteMeldung, ERR_PROTOKOLLPRUEFENS + ascii_NL + ascii_NL +
                                       "Error: an exception occured (selection failed)");
    EXPECT_FALSE(gflag_aktion);
    EXPECT_TRUE(form->steuerung.panel->isEnabled());
    EXPECT_TRUE(form->dateienLinks.panel->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(laden(dir / "a.png").Width(), 4);

    klicken("Button_AlleRechtsDrehen");
    for (const char* n : {"a.png", "b.png", "c.png"}) EXPECT_EQ(laden(dir / n).Width(), 3) << n;
    EXPECT_FALSE(gflag_aktion);
}
