// The program left alone makes no work for itself: in every state a user may leave it in,
// once the event loop has settled no widget of any window is painted or laid out again until
// something changes. Events are counted, not time, so a slow machine only makes the test slower.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QStyleHints>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/ProgramWindows.h"
#include "foundation/BrivelGlobals.h"
#include "imaging/io/BildDatei.h"
#include "stacking/ReworkEintritt.h"
#include "stacking/ReworkTestHilfen.h"
#include "stacking/ui/BrivelFinish_Form.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"
#include "support/ui/QtWarten.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "windows/Bildbetrachter_Form.h"
#include "windows/BrivelOptionen_Form.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/MRename_Form.h"

namespace {

namespace fs = std::filesystem;

// Paints and layout requests of every widget, by widget.
class Zaehler : public QObject {
public:
    int summe = 0;
    std::map<std::string, int> je;

    void zuruecksetzen() {
        summe = 0;
        je.clear();
    }
    std::string bericht() const {
        std::vector<std::pair<int, std::string>> v;
        for (const auto& [name, n] : je) v.emplace_back(n, name);
        std::sort(v.rbegin(), v.rend());
        std::string s;
        for (size_t i = 0; i < v.size() && i < 8; ++i)
            s += "  " + v[i].second + ": " + std::to_string(v[i].first) + "\n";
        return s;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if ((e->type() == QEvent::Paint || e->type() == QEvent::LayoutRequest) &&
            o->isWidgetType()) {
            ++summe;
            const QObject* fenster = static_cast<QWidget*>(o)->window();
            QString name = o->objectName();
            for (const QObject* p = o->parent(); p && p != fenster; p = p->parent())
                name = p->objectName() + "." + name;
            ++je[(fenster->objectName() + "/" + o->metaObject()->className() + " " + name +
                  (e->type() == QEvent::Paint ? " paint" : " layout"))
                     .toStdString()];
        }
        return false;
    }
};

class ProgrammInRuhe;

// A state of the program, made by its step; where the step opens a modal window, it runs
// pruefen from inside that window's loop.
struct Zustand {
    const char* name;
    std::function<void(ProgrammInRuhe&, const std::function<void()>& pruefen)> herstellen;
};

void PrintTo(const Zustand& z, std::ostream* os) { *os << z.name; }

class ProgrammInRuhe : public ::testing::TestWithParam<Zustand> {
public:
    brivel_test::TempDir tmp;
    fs::path serie;
    TBrivelBasis_Form* form = nullptr;

    // Three small colour images with detail, all selected in the left list.
    void serieZeigen() {
        auto* liste = form->dateienLinks.liste;
        form->oeffneOrdnerLinks(serie.string());
        ASSERT_TRUE(brivel_test::BisZu(
            [&] { return liste->model()->rowCount(liste->rootIndex()) == 3; }, 10000));
        liste->setCurrentIndex(liste->model()->index(0, 0, liste->rootIndex()));
        form->alleAuswaehlen();
    }
    std::string bild() const { return (serie / "a.png").string(); }

    void klicken(const char* name) {
        auto* b = form->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }

    // Runs modal (a step that ends in exec) and, once the window it opens shows and is ready,
    // pruefen inside the window's loop; then closes the window.
    static void imFenster(QDialog* fenster, const std::function<bool()>& bereit,
                          const std::function<void()>& modal,
                          const std::function<void()>& pruefen) {
        bool geprueft = false;
        const QDeadlineTimer frist(30000);
        QTimer uhr;
        uhr.setInterval(20);
        QObject::connect(&uhr, &QTimer::timeout, [&] {
            if (!fenster->isVisible()) return;
            if (!bereit() && !frist.hasExpired()) return;
            uhr.stop();
            if (!frist.hasExpired()) {
                pruefen();
                geprueft = true;
            }
            fenster->reject();
        });
        uhr.start();
        modal();
        EXPECT_TRUE(geprueft) << fenster->objectName().toStdString() << " never came up";
    }

protected:
    void SetUp() override {
        qputenv("HOME", QByteArray::fromStdString(tmp.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((tmp / "config").string()));
        TBrivelBasis_Form::s_headlessMessages = true;
        brivel_test::LaufzustandZuruecksetzen();
        serie = tmp / "serie";
        fs::create_directories(serie);
        TIEBitmap b(64, 48, ie24RGB);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < 3 * b.Width(); ++x) b.ScanLine(y)[x] = uint8_t(3 * x + 5 * y);
        for (const char* n : {"a.png", "b.png", "c.png"}) {
            std::string fehler;
            ASSERT_TRUE(SaveImageFile(serie / n, b, fehler)) << fehler;
        }
        // What is counted is the program's own work: a blinking text cursor repaints by design,
        // and the file browsers repaint when other programs write into the folders they show
        // (the temporary folder above the test's own).
        blinken_ = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        CreateProgramWindows();
        for (QWidget* w : QApplication::topLevelWidgets())
            for (QFileSystemModel* m : w->findChildren<QFileSystemModel*>())
                m->setOption(QFileSystemModel::DontWatchForChanges);
        form = BrivelBasis_Form;
        form->show();
        ASSERT_TRUE(brivel_test::BisZu([&] { return form->startupDone(); }, 20000));
        qApp->installEventFilter(&zaehler_);
    }

    void TearDown() override {
        qApp->removeEventFilter(&zaehler_);
        gflag_aktion = false;
        if (form) form->close();
        DestroyProgramWindows();
        TBrivelBasis_Form::s_headlessMessages = false;
        QGuiApplication::styleHints()->setCursorFlashTime(blinken_);
    }

public:
    // Waits until no widget has been painted or laid out for a while (at most a few seconds),
    // then counts for one second more.
    void pruefen() {
        for (int i = 0; i < 20; ++i) {
            zaehler_.zuruecksetzen();
            QTest::qWait(300);
            if (zaehler_.summe == 0) break;
        }
        zaehler_.zuruecksetzen();
        QTest::qWait(1000);
        // A loop paints without end.
        EXPECT_LE(zaehler_.summe, 5) << "paints and layouts in one second at rest:\n"
                                     << zaehler_.bericht();
        infoLeisteRechtsPruefen();
        ++geprueft_;
    }

    int geprueft() const { return geprueft_; }

    // The right info bar shows its view: nothing while the view is empty (also after the left
    // view's zoom was taken over), else the image's size and the zoom.
    void infoLeisteRechtsPruefen() {
        const BrivelBildPane& p = form->paneRechts();
        const TIEBitmap& b = p.model.IEBitmap();
        if (b.IsEmpty()) {
            for (const QLabel* l :
                 {p.breite, p.hoehe, p.format, p.zoom, p.x, p.y, p.r, p.g, p.b, p.h})
                EXPECT_EQ(l->text().toStdString(), "") << l->objectName().toStdString();
            return;
        }
        EXPECT_EQ(p.breite->text(), QString("Width: %1").arg(b.Width()));
        EXPECT_EQ(p.hoehe->text(), QString("Height: %1").arg(b.Height()));
        EXPECT_TRUE(p.format->text().startsWith("Format: ")) << p.format->text().toStdString();
        EXPECT_EQ(p.zoom->text(), QString::number(static_cast<int>(p.model.Zoom())));
    }

private:
    Zaehler zaehler_;
    int geprueft_ = 0;
    int blinken_ = 0;
};

TEST_P(ProgrammInRuhe, PaintsNothingWhileLeftAlone) {
    GetParam().herstellen(*this, [this] { pruefen(); });
    if (!HasFatalFailure()) {
        // A state without a modal window is checked after its step.
        if (geprueft() == 0) pruefen();
        EXPECT_EQ(geprueft(), 1);
    }
}

using T = ProgrammInRuhe;
using P = const std::function<void()>&;

const Zustand zustaende[] = {
    {"JustStarted", [](T&, P) {}},
    {"ImageLeft", [](T& t, P) { ASSERT_TRUE(t.form->BildLadenLinks(t.bild())); }},
    {"ImageRight", [](T& t, P) { ASSERT_TRUE(t.form->BildLadenRechts(t.bild())); }},
    {"ImagesBoth", [](T& t, P) { ASSERT_TRUE(t.form->BildLaden(t.bild())); }},
    {"CommanderPage",
     [](T& t, P) {
         t.form->PageControl_BildCommand->setCurrentWidget(t.form->seiteCommander.seite);
     }},
    {"AfterASeriesOperation",
     [](T& t, P) {
         ASSERT_TRUE(t.form->BildLaden(t.bild()));
         t.serieZeigen();
         t.klicken("Button_SerieShiftSI");
         ASSERT_TRUE(brivel_test::BisZu([] { return !gflag_aktion; }, 20000));
         EXPECT_FALSE(t.form->paneLinks().model.HasImage());
         EXPECT_FALSE(t.form->paneRechts().model.HasImage());
     }},
    {"LogWindow", [](T& t, P) { t.form->MainMenu_ProtokollFensterClick(); }},
    {"Viewer",
     [](T& t, P pruefen) {
         t.serieZeigen();
         T::imFenster(
             Bildbetrachter_Form, [] { return true; },
             [&] { t.form->Button_BildbetrachterClick(); }, pruefen);
     }},
    {"ImageAnalyzer",
     [](T& t, P pruefen) {
         ASSERT_TRUE(t.form->BildLadenLinks(t.bild()));
         T::imFenster(
             BildbetrachterHisto_Form, [] { return true; },
             [&] { t.form->View_Menu_UntersuchenClick(true); }, pruefen);
     }},
    {"Rework",
     [](T& t, P pruefen) {
         rework_test::Projekt(t.serie, "P1");
         T::imFenster(
             BrivelFinish_Form,
             [] {
                 BrivelFinish_Form->warteAufJob();
                 return BrivelFinish_Form->komponiert();
             },
             [&] { ReworkP1(t.serie.string(), false); }, pruefen);
     }},
    {"Rename",
     [](T& t, P pruefen) {
         t.serieZeigen();
         T::imFenster(
             MRename_Form, [] { return true; }, [&] { t.klicken("Button_Umbenennen"); }, pruefen);
     }},
    {"Options",
     [](T& t, P pruefen) {
         T::imFenster(
             BrivelOptionen_Form, [] { return true; },
             [&] { t.form->MainMenuBasis_OptionenClick(); }, pruefen);
     }},
};

INSTANTIATE_TEST_SUITE_P(Zustaende, ProgrammInRuhe, ::testing::ValuesIn(zustaende),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
