// "Show log" in the real window.
#include <QAction>
#include <QApplication>

#include "foundation/ui/Protokoll_Form.h"
#include "workbench/ui/BasisFormFixture.h"

namespace {

class ProtokollFensterTest : public BasisFormTest {};

}  // namespace

// The first "Show log" opens the log window; once it is open but behind the main window,
// "Show log" brings it to the front instead of opening it again.
TEST_F(ProtokollFensterTest, ShowLogOpensTheLogWindowOrBringsItForward) {
    start();
    TProtokoll_Form log;
    int gezeigt = 0;
    struct Zaehler : QObject {
        int* n;
        explicit Zaehler(int* z) : n(z) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) ++*n;
            return false;
        }
    } zaehler(&gezeigt);
    log.installEventFilter(&zaehler);

    form->menue.protokoll->trigger();
    EXPECT_TRUE(log.isVisible());
    EXPECT_EQ(gezeigt, 1);

    form->activateWindow();
    ASSERT_TRUE(brivel_test::BisZu([&] { return QApplication::activeWindow() == form; }, 5000));
    form->menue.protokoll->trigger();
    EXPECT_TRUE(brivel_test::BisZu([&] { return QApplication::activeWindow() == &log; }, 5000));
    EXPECT_EQ(gezeigt, 1);
}
