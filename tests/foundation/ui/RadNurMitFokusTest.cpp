/*
 * Tests radNurMitFokus on a scroll area. A wheel notch over a slider, spin box or combo box that
 * lacks focus must scroll the area and leave the control's value and focus alone. Once the control
 * has focus, the same notch changes its value while the area stays put. Each case builds a fresh
 * column, shows and activates it, then sends the wheel events straight to the control.
 */
#include "foundation/ui/RadNurMitFokus.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <functional>

namespace {

// One notch down over the widget's middle. (Over a spin box's text the window system's event
// reaches the spin box, as its line edit passes it on.)
void radRunter(QWidget* w) {
    // The event's position is local to w, and its global position is mapped from it.
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent rad(p, w->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so its effect can be checked right after.
    QApplication::sendEvent(w, &rad);
}

// A column of controls, far taller than the area that scrolls it.
struct Spalte {
    QScrollArea area;
    QSlider* slider = nullptr;
    QSpinBox* spin = nullptr;
    QComboBox* combo = nullptr;

    Spalte() {
        // The controls become children of inhalt through the layout, and setWidget hands inhalt to
        // the area, which deletes them all with it.
        auto* inhalt = new QWidget;
        auto* v = new QVBoxLayout(inhalt);
        auto abstand = [v] {
            auto* l = new QLineEdit;
            l->setFixedHeight(120);
            v->addWidget(l);
        };
        // One 120-pixel line edit above the controls and six below make the content far taller
        // than the 300-pixel area, so the area can scroll.
        abstand();
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        v->addWidget(slider);
        spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        v->addWidget(spin);
        combo = new QComboBox;
        combo->addItems({"a", "b", "c"});
        // Middle values leave room to move either way, so a wheel step always shows in the value.
        combo->setCurrentIndex(1);
        v->addWidget(combo);
        for (int i = 0; i < 6; ++i) abstand();
        area.setWidget(inhalt);
        area.setWidgetResizable(true);
        area.resize(200, 300);
    }
};

struct Fall {
    const char* name;
    // The widget the pointer is over, the value it shows.
    std::function<QWidget*(Spalte&)> unter;
    std::function<int(Spalte&)> wert;
};

TEST(RadNurMitFokus, TheWheelScrollsThePanelUnlessTheControlHasTheFocus) {
    const Fall faelle[] = {
        {"slider", [](Spalte& s) -> QWidget* { return s.slider; },
         [](Spalte& s) { return s.slider->value(); }},
        {"spin box", [](Spalte& s) -> QWidget* { return s.spin; },
         [](Spalte& s) { return s.spin->value(); }},
        {"combo box", [](Spalte& s) -> QWidget* { return s.combo; },
         [](Spalte& s) { return s.combo->currentIndex(); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Spalte s;
        radNurMitFokus(&s.area);
        s.area.show();
        // Focus can only be given in an active window, so the test waits for activation.
        s.area.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.area));
        QScrollBar* bar = s.area.verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        QWidget* w = f.unter(s);
        const int vorher = f.wert(s);

        radRunter(w);
        EXPECT_EQ(f.wert(s), vorher) << "without the focus";
        // The area has moved down from the top.
        EXPECT_GT(bar->value(), 0) << "the panel scrolls";
        EXPECT_FALSE(w->hasFocus()) << "the wheel gives no focus";

        // The scroll position before the focused wheel step, which must not change.
        const int oben = bar->value();
        w->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(w->hasFocus());
        radRunter(w);
        EXPECT_NE(f.wert(s), vorher) << "with the focus";
        EXPECT_EQ(bar->value(), oben);
    }
}

}  // namespace
