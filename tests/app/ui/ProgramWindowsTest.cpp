/*
 * Checks that CreateProgramWindows returns twelve windows in a fixed order, each stored in its
 * global, of its own type, hidden and top-level. It then checks that closing the main window ends
 * the event loop with 0 while the log window stays open. Last, it checks that
 * DestroyProgramWindows resets the globals to null.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <typeinfo>

#include "app/ProgramWindows.h"
#include "foundation/ui/Protokoll_Form.h"
#include "stacking/ui/BrivelFinish_Form.h"
#include "support/TestSupport.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "windows/BildbetrachterS_Form.h"
#include "windows/Bildbetrachter_Form.h"
#include "windows/BrivelOptionen_Form.h"
#include "windows/Brivelinfo_Form.h"
#include "windows/MonoForm_Form.h"
#include "windows/VierBild_Form.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/MRename_Form.h"
#include "workbench/ui/MetaData_Form.h"

namespace {

TEST(ProgramWindows, CreatedInOrderHiddenAndClosingTheMainWindowEndsTheLoop) {
    // Keep the main window's start-up work away from the user's own folders and settings.
    brivel_test::TempDir dir;
    // QSettings on Linux follows XDG_CONFIG_HOME, so the windows' stored settings land in the
    // temporary folder.
    const QString home = QString::fromStdString(dir.path().string());
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());

    const std::vector<QWidget*> windows = CreateProgramWindows();
    const std::vector<std::pair<QWidget*, const std::type_info*>> expected = {
        {BrivelBasis_Form, &typeid(TBrivelBasis_Form)},
        {BrivelOptionen_Form, &typeid(TBrivelOptionen_Form)},
        {MRename_Form, &typeid(TMRename_Form)},
        {Protokoll_Form, &typeid(TProtokoll_Form)},
        {Bildbetrachter_Form, &typeid(TBildbetrachter_Form)},
        {BildbetrachterS_Form, &typeid(TBildbetrachterS_Form)},
        {VierBild_Form, &typeid(TVierBild_Form)},
        {BildbetrachterHisto_Form, &typeid(TBildbetrachterHisto_Form)},
        {Brivelinfo_Form, &typeid(TBrivelinfo_Form)},
        {BrivelFinish_Form, &typeid(TBrivelFinish_Form)},
        {MetaData_Form, &typeid(TMetaData_Form)},
        {MonoForm_Form, &typeid(TMonoForm_Form)},
    };
    ASSERT_EQ(windows.size(), expected.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        ASSERT_NE(windows[i], nullptr) << i;
        EXPECT_EQ(windows[i], expected[i].first) << "window " << i + 1 << " is not in its global";
        // typeid of a dereferenced polymorphic pointer gives the object's dynamic type, so a
        // base-class instance would fail here.
        EXPECT_EQ(typeid(*windows[i]), *expected[i].second) << "window " << i + 1;
        EXPECT_FALSE(windows[i]->isVisible()) << i;
        EXPECT_TRUE(windows[i]->isWindow()) << i;
    }

    // Closing the main window ends the loop even while another window is open.
    BrivelBasis_Form->show();
    Protokoll_Form->show();
    // Protokoll_Form is still visible, so a result of 0 shows that it is the main window's close
    // itself that ends the loop.
    QApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(0, [] { BrivelBasis_Form->close(); });
    // If the loop hangs, it ends after 20 s with 99, which fails the check below.
    QTimer::singleShot(20000, [] { QApplication::exit(99); });  // guard against a hang
    EXPECT_EQ(QApplication::exec(), 0);

    // Checks three of the globals, the first, the fourth and the last in the order above, for
    // being reset to null.
    DestroyProgramWindows();
    EXPECT_EQ(BrivelBasis_Form, nullptr);
    EXPECT_EQ(Protokoll_Form, nullptr);
    EXPECT_EQ(MonoForm_Form, nullptr);
}

}  // namespace
