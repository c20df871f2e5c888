// Secondary windows and dialogs on small screens: each opens inside the screen's available area,
// frame included, at the size it asks for where that fits. The windows are opened in a child
// process of this test whose offscreen screen has the size under test, and once more on a
// private X server under a real window manager, which frames a window only after its show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ui/Bildschirm.h"
#include "foundation/ui/Protokoll_Form.h"
#include "support/HeadlessHost.h"
#include "support/ui/QtWarten.h"
#include "stacking/ui/BrivelFinish_Form.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "windows/BildbetrachterS_Form.h"
#include "windows/Bildbetrachter_Form.h"
#include "windows/BrivelOptionen_Form.h"
#include "windows/Brivelinfo_Form.h"
#include "windows/MonoForm_Form.h"
#include "windows/VierBild_Form.h"
#include "workbench/ui/MRename_Form.h"
#include "workbench/ui/MetaData_Form.h"

namespace {

std::string text(const QRect& r) {
    return QString("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

TEST(AufFlaeche, ShrinksToTheAreaThenMovesInside) {
    struct Fall {
        const char* was;
        QRect rahmen, flaeche, soll;
    };
    const QRect hd(0, 0, 1280, 720);
    const QRect mitLeiste(0, 0, 1366, 728);   // a task bar below
    const QRect zweiter(1366, 0, 1280, 720);  // a second screen on the right
    const Fall faelle[] = {
        {"fits and stays", QRect(100, 50, 600, 620), hd, QRect(100, 50, 600, 620)},
        {"exactly the area", hd, hd, hd},
        {"below the bottom: moved up", QRect(100, 200, 600, 620), hd, QRect(100, 100, 600, 620)},
        {"taller: whole height", QRect(100, 100, 1010, 800), hd, QRect(100, 0, 1010, 720)},
        {"wider and taller", QRect(0, 20, 1308, 843), hd, hd},
        {"far left", QRect(-50000, 10, 400, 300), hd, QRect(0, 10, 400, 300)},
        {"past the right", QRect(1200, 10, 400, 300), hd, QRect(880, 10, 400, 300)},
        {"over the task bar", QRect(0, 500, 600, 300), mitLeiste, QRect(0, 428, 600, 300)},
        {"on the second screen", QRect(1000, -30, 800, 900), zweiter, QRect(1366, 0, 800, 720)},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(text(aufFlaeche(f.rahmen, f.flaeche)), text(f.soll)) << f.was;
}

struct Fenster {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> machen;
    QSize design;  // the client size it asks for; invalid where its layout decides
    std::optional<QPoint> ort = {};  // where its frame opens when nothing is stored
};

template <class T>
std::unique_ptr<QWidget> neu() {
    return std::make_unique<T>();
}

std::vector<Fenster> alleFenster() {
    return {
        {"rename", neu<TMRename_Form>, QSize(581, 580)},
        {"metadata", neu<TMetaData_Form>, QSize()},
        {"options", neu<TBrivelOptionen_Form>, QSize()},
        {"about", neu<TBrivelinfo_Form>, QSize(598, 290)},
        {"log", neu<TProtokoll_Form>, QSize(718, 710), QPoint(0, 0)},
        {"viewer", neu<TBildbetrachter_Form>, QSize(1045, 707)},
        {"small viewer", neu<TBildbetrachterS_Form>, QSize(1256, 699)},
        {"four images", neu<TVierBild_Form>, QSize(1000, 760)},
        {"image analyzer", neu<TBildbetrachterHisto_Form>, QSize(1298, 793)},
        {"mono", neu<TMonoForm_Form>, QSize(1000, 700)},
        {"rework", neu<TBrivelFinish_Form>, QSize(1000, 760)},
    };
}


QMargins rahmen(const QWidget& w) {
    const QRect i = w.geometry(), a = w.frameGeometry();
    return {i.left() - a.left(), i.top() - a.top(), a.right() - i.right(), a.bottom() - i.bottom()};
}

bool ganzDrin(const QWidget& fenster, const QWidget* kind) {
    return kind->isVisible() &&
           fenster.rect().contains(QRect(kind->mapTo(&fenster, QPoint(0, 0)), kind->size()));
}

// Framed by the window system: it has its title bar.
bool gerahmt(const QWidget& w) {
    const QMargins m = rahmen(w);
    return m.top() > 0;
}

bool amPlatz(const Fenster& f, const QWidget& w, const QRect& flaeche) {
    return flaeche.contains(w.frameGeometry()) &&
           (!f.design.isValid() ||
            w.size() == f.design.boundedTo(flaeche.size().shrunkBy(rahmen(w)))) &&
           (!f.ort || w.frameGeometry().topLeft() == *f.ort);
}

// The client rectangle and the frame reported for it as the window is closed (and stores its
// rectangle), after the window's own handling of its closing.
struct BeimSchliessen : QObject {
    QRect geometrie;
    QMargins rahmen;
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Close) {
            geometrie = w->geometry();
            rahmen = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
        }
        return false;
    }
};

// Opens each window and checks it; under a window manager once it has framed the window and
// the window has settled.
void jedesFensterPruefen(const QRect& flaeche, bool fenstermanager) {
    for (const Fenster& f : alleFenster()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> w = f.machen();
        BeimSchliessen zu;
        w->installEventFilter(&zu);  // before the placement's own, so called after it
        w->show();
        if (fenstermanager) {
            if (!brivel_test::BisZu([&] { return gerahmt(*w) || !w->isVisible(); }, 10000))
                GTEST_SKIP() << "the window manager did not frame " << f.name;
            // Settled, or not in time: the checks below say what is wrong.
            (void)brivel_test::BisZu([&] { return !w->isVisible() || amPlatz(f, *w, flaeche); },
                                     3000);
        }
        if (!w->isVisible()) {
            // Closed by itself (the rework window finds no project), maybe before it was framed,
            // after which the window's record of its frame is stale: what it had as it closed.
            const QRect r = zu.geometrie.marginsAdded(zu.rahmen);
            EXPECT_TRUE(flaeche.contains(r)) << text(r) << " on " << text(flaeche);
            if (f.design.isValid() && zu.rahmen.top() > 0) {
                EXPECT_EQ(zu.geometrie.size(),
                          f.design.boundedTo(flaeche.size().shrunkBy(zu.rahmen)));
            }
            continue;
        }
        EXPECT_TRUE(flaeche.contains(w->frameGeometry()))
            << text(w->frameGeometry()) << " on " << text(flaeche);
        if (f.design.isValid()) {
            EXPECT_EQ(w->size(), f.design.boundedTo(flaeche.size().shrunkBy(rahmen(*w))));
        }
        if (f.ort) {
            EXPECT_EQ(w->frameGeometry().topLeft(), *f.ort);
        }
        if (auto* r = dynamic_cast<TMRename_Form*>(w.get())) {
            // Ok and Cancel stay in view also in a window shrunk below what the rules need.
            for (const QSize& groesse : {r->size(), QSize(420, 320)}) {
                r->resize(groesse);
                EXPECT_EQ(r->size(), groesse);
                EXPECT_TRUE(ganzDrin(*r, r->SpeedButton_Ok));
                EXPECT_TRUE(ganzDrin(*r, r->SpeedButton_Cancel));
            }
        }
        w->hide();
    }
}

// fenstermanager: the windows open beside a maximised main window, whose frame lacks the side
// and bottom borders of the others.
void fensterPruefen(const QSize& bildschirm, bool fenstermanager = false) {
    const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(flaeche.size(), bildschirm);
    // Boxes (the rework window finds no project) are answered, not shown.
    HeadlessHost host;
    setBrivelHost(&host);
    struct HostZurueck {
        ~HostZurueck() { setBrivelHost(nullptr); }
    } hostZurueck;
    QWidget haupt;
    if (fenstermanager) {
        // Kept below the others, so that the window manager's focus rules never hide them.
        haupt.setWindowTitle("Brivel");
        haupt.setWindowFlag(Qt::WindowStaysOnBottomHint);
        haupt.showMaximized();
        if (!brivel_test::BisZu([&] { return haupt.isMaximized() && gerahmt(haupt); }, 10000))
            GTEST_SKIP() << "the window manager did not frame the main window";
    }
    jedesFensterPruefen(flaeche, fenstermanager);
}

QString bildschirmName(const QSize& s) { return QString("%1x%2").arg(s.width()).arg(s.height()); }

struct KindErgebnis {
    bool fertig = false;
    bool normal = false;
    int code = -1;
    QString aus;
};

// Runs the current test again in a process with the given environment.
KindErgebnis kindLaufen(const QProcessEnvironment& env) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    KindErgebnis e;
    e.fertig = p.waitForFinished(300000);
    if (!e.fertig) {
        p.kill();
        p.waitForFinished();
    }
    e.normal = p.exitStatus() == QProcess::NormalExit;
    e.code = p.exitCode();
    e.aus = QString::fromUtf8(p.readAll());
    return e;
}

void kindPruefen(const KindErgebnis& e) {
    const std::string aus = e.aus.toStdString();
    ASSERT_TRUE(e.fertig) << aus;
    EXPECT_TRUE(e.normal) << aus;
    EXPECT_EQ(e.code, 0) << aus;
    EXPECT_TRUE(e.aus.contains("[  PASSED  ]") && !e.aus.contains("[  SKIPPED ]")) << aus;
}

// Runs the current test again in a process whose only screen has the given size.
void imKindprozess(const QSize& bildschirm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString json = dir.filePath("screen.json");
    {
        QFile f(json);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QString(
                R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                .arg(bildschirm.width())
                .arg(bildschirm.height())
                .toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + json);
    env.insert("BRIVEL_TEST_BILDSCHIRM", bildschirmName(bildschirm));
    kindPruefen(kindLaufen(env));
}

class AufKleinemBildschirm : public ::testing::TestWithParam<QSize> {};

TEST_P(AufKleinemBildschirm, EveryWindowOpensInsideAndAtItsSizeWhereItFits) {
    const QSize bildschirm = GetParam();
    if (qEnvironmentVariable("BRIVEL_TEST_BILDSCHIRM") == bildschirmName(bildschirm))
        fensterPruefen(bildschirm);
    else
        imKindprozess(bildschirm);
}

// A private X server (Xvfb) of one screen with openbox as its window manager, each started
// here and stopped when this ends. ok() is false where either program is missing.
class XMitFenstermanager {
public:
    explicit XMitFenstermanager(const QSize& bildschirm) {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            grund_ = "Xvfb or openbox is not installed";
            return;
        }
        // The server picks a free display and writes its number once it takes connections.
        // What else the programs write is dropped.
        const QString nummerDatei = heim_.filePath("display");
        server_.setStandardOutputFile(nummerDatei);
        server_.setStandardErrorFile(QProcess::nullDevice());
        wm_.setStandardOutputFile(QProcess::nullDevice());
        wm_.setStandardErrorFile(QProcess::nullDevice());
        server_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                             QString("%1x%2x24").arg(bildschirm.width()).arg(bildschirm.height())});
        QByteArray nummer;
        const bool da = brivel_test::BisZu(
            [&] {
                QFile f(nummerDatei);
                if (f.open(QIODevice::ReadOnly)) nummer = f.readAll();
                return nummer.contains('\n');
            },
            10000);
        if (!da) {
            grund_ = "Xvfb did not start";
            return;
        }
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("DISPLAY", ":" + QString::fromLatin1(nummer.trimmed()));
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                              "XDG_RUNTIME_DIR"})
            env_.insert(v, heim_.path());
        const QString bereit = heim_.filePath("wm-bereit");
        wm_.setProcessEnvironment(env_);
        wm_.start(openbox, {"--sm-disable", "--startup", "touch " + bereit});
        if (!brivel_test::BisZu([&] { return QFile::exists(bereit); }, 20000)) {
            grund_ = "openbox did not start";
            return;
        }
        ok_ = true;
    }
    ~XMitFenstermanager() {
        for (QProcess* p : {&wm_, &server_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }
    bool ok() const { return ok_; }
    const std::string& grund() const { return grund_; }
    const QProcessEnvironment& env() const { return env_; }

private:
    QTemporaryDir heim_;
    QProcess server_, wm_;
    QProcessEnvironment env_;
    bool ok_ = false;
    std::string grund_;
};

// Runs the current test again in a process on its own X server of the given size under
// openbox, with BRIVEL_TEST_BILDSCHIRM set to name.
void unterOpenbox(const QSize& bildschirm, const QString& name) {
    // Now and then the window manager never frames a window (seen with openbox under Xvfb):
    // that says nothing about the program, so a fresh server gets another try.
    for (int versuch = 1;; ++versuch) {
        XMitFenstermanager x(bildschirm);
        if (!x.ok()) GTEST_SKIP() << x.grund();
        QProcessEnvironment env = x.env();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("BRIVEL_TEST_BILDSCHIRM", name);
        const KindErgebnis e = kindLaufen(env);
        const bool stockte = e.fertig && e.aus.contains("[  SKIPPED ]");
        if (stockte && versuch < 3) continue;
        if (stockte) GTEST_SKIP() << "the window manager stalled three times";
        kindPruefen(e);
        return;
    }
}

// Under a window manager a window's frame is known only once it is shown, and the maximised
// main window, the one framed window at hand, has no side or bottom borders.
TEST(UnterEinemFenstermanager, EveryWindowOpensInsideBesideAMaximisedMainWindow) {
    const QSize bildschirm(1280, 720);
    const QString name = bildschirmName(bildschirm) + "-fenstermanager";
    if (qEnvironmentVariable("BRIVEL_TEST_BILDSCHIRM") == name) {
        fensterPruefen(bildschirm, true);
        return;
    }
    unterOpenbox(bildschirm, name);
}

// The frame of a window comes late (a busy machine): the window system reports none for longer
// than the placement looks for it after the show, then reports it with a move of the client to
// the place its frame was asked for, the title bar above the screen. The window still ends with
// its frame at its place and on the screen. Without a window manager the report is made here,
// with a frame larger than the platform's own.
void spaetGerahmtPruefen(bool fenstermanager) {
    const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
    const Fenster log = alleFenster()[4];
    ASSERT_STREQ(log.name, "log");
    std::unique_ptr<QWidget> w = log.machen();
    bool gemeldet = false;
    const auto bericht = [&](const QWidget* f) {
        if (!f->isVisible() || !f->windowHandle()) return QMargins();
        if (f != w.get()) return f->windowHandle()->frameMargins();
        if (!gemeldet) return QMargins();
        return fenstermanager ? f->windowHandle()->frameMargins() : QMargins(10, 40, 10, 10);
    };
    setRahmenLeser(bericht);
    struct LeserZurueck {
        ~LeserZurueck() { setRahmenLeser({}); }
    } leserZurueck;
    w->show();
    ASSERT_TRUE(brivel_test::BisZu([&] { return w->windowHandle()->isExposed(); }, 10000));
    if (fenstermanager &&
        !brivel_test::BisZu([&] { return w->windowHandle()->frameMargins().top() > 0; }, 10000))
        GTEST_SKIP() << "the window manager did not frame the log window";
    // Elsewhere while no frame is reported; the report then moves the client to where the
    // frame was asked for.
    w->windowHandle()->setPosition(*log.ort + QPoint(40, 60));
    QTest::qWait(2500);
    gemeldet = true;
    w->windowHandle()->setPosition(*log.ort);
    const auto amPlatz = [&] {
        const QMargins m = bericht(w.get());
        const QRect rahmen = w->geometry().marginsAdded(m);
        return flaeche.contains(rahmen) && rahmen.topLeft() == *log.ort &&
               w->size() == log.design.boundedTo(flaeche.size().shrunkBy(m));
    };
    EXPECT_TRUE(brivel_test::BisZu(amPlatz, 3000))
        << text(w->geometry().marginsAdded(bericht(w.get()))) << " on " << text(flaeche);
}

TEST(SpaetGerahmt, TheWindowIsPlacedWithTheFrameReportedAfterTheWait) {
    spaetGerahmtPruefen(false);
}

TEST(UnterEinemFenstermanager, AWindowFramedLateIsPlacedWithItsFrame) {
    const QSize bildschirm(1280, 720);
    const QString name = bildschirmName(bildschirm) + "-spaet";
    if (qEnvironmentVariable("BRIVEL_TEST_BILDSCHIRM") == name) {
        spaetGerahmtPruefen(true);
        return;
    }
    unterOpenbox(bildschirm, name);
}

// A window closed as soon as its frame is known, before the window manager has reported where
// it put the window (the rework window without a project closes itself at once), is left with,
// and stores, a rectangle whose frame lies on the screen.
void sofortGeschlossenPruefen() {
    const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
    const Fenster log = alleFenster()[4];
    ASSERT_STREQ(log.name, "log");
    std::unique_ptr<QWidget> w = log.machen();
    struct BeimRahmenSchliessen : QObject {
        QWidget* w;
        bool zu = false;
        QRect rahmen;  // as it was closed
        bool eventFilter(QObject*, QEvent*) override {
            // The widget's own idea of its frame can lag behind the report.
            const QMargins m = w->windowHandle()->frameMargins();
            if (!zu && m.top() > 0) {
                zu = true;
                w->close();
                rahmen = w->geometry().marginsAdded(m);
            }
            return false;
        }
    } schliesser;
    schliesser.w = w.get();
    w->show();
    w->windowHandle()->installEventFilter(&schliesser);
    if (!brivel_test::BisZu([&] { return schliesser.zu; }, 10000))
        GTEST_SKIP() << "the window manager did not frame the log window";
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(flaeche.contains(schliesser.rahmen))
        << text(schliesser.rahmen) << " on " << text(flaeche);
}

TEST(UnterEinemFenstermanager, AWindowClosedAsSoonAsItIsFramedKeepsItsFrameOnTheScreen) {
    const QSize bildschirm(1280, 720);
    const QString name = bildschirmName(bildschirm) + "-sofort-zu";
    if (qEnvironmentVariable("BRIVEL_TEST_BILDSCHIRM") == name) {
        sofortGeschlossenPruefen();
        return;
    }
    unterOpenbox(bildschirm, name);
}

INSTANTIATE_TEST_SUITE_P(Bildschirme, AufKleinemBildschirm,
                         ::testing::Values(QSize(1280, 720), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize>& i) {
                             return bildschirmName(i.param).toStdString();
                         });

}  // namespace
