// Secondary windows and dialogs on small screens: each opens inside the screen's available area,
// frame included, at the size it asks for where that fits. The windows are opened in a child
// process of this test whose offscreen screen has the size under test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/Bildschirm.h"
#include "foundation/ui/Protokoll_Form.h"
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
        {"log", neu<TProtokoll_Form>, QSize(718, 710)},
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

void fensterPruefen(const QSize& bildschirm) {
    const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(flaeche.size(), bildschirm);
    for (const Fenster& f : alleFenster()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> w = f.machen();
        w->show();
        EXPECT_TRUE(flaeche.contains(w->frameGeometry()))
            << text(w->frameGeometry()) << " on " << text(flaeche);
        if (f.design.isValid()) {
            EXPECT_EQ(w->size(), f.design.boundedTo(flaeche.size().shrunkBy(rahmen(*w))));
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

QString bildschirmName(const QSize& s) { return QString("%1x%2").arg(s.width()).arg(s.height()); }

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
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString aus = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << aus.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << aus.toStdString();
    EXPECT_TRUE(aus.contains("[  PASSED  ]") && !aus.contains("[  SKIPPED ]")) << aus.toStdString();
}

class AufKleinemBildschirm : public ::testing::TestWithParam<QSize> {};

TEST_P(AufKleinemBildschirm, EveryWindowOpensInsideAndAtItsSizeWhereItFits) {
    const QSize bildschirm = GetParam();
    if (qEnvironmentVariable("BRIVEL_TEST_BILDSCHIRM") == bildschirmName(bildschirm))
        fensterPruefen(bildschirm);
    else
        imKindprozess(bildschirm);
}

INSTANTIATE_TEST_SUITE_P(Bildschirme, AufKleinemBildschirm,
                         ::testing::Values(QSize(1280, 720), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize>& i) {
                             return bildschirmName(i.param).toStdString();
                         });

}  // namespace
