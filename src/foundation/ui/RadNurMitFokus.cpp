/*
 * Wheel events over value controls in a scroll area go to its viewport unless the control, or a
 * child of it, has focus. One filter owned by the area serves every control found at call time.
 */
#include "foundation/ui/RadNurMitFokus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class RadFilter : public QObject {
public:
    explicit RadFilter(QScrollArea* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Wheel) return false;
        auto* w = static_cast<QWidget*>(o);
        // A spin box's focus sits in its line edit, a combo box's may too.
        const QWidget* fokus = QApplication::focusWidget();
        // Returning false lets the focused control take the wheel.
        if (fokus && (fokus == w || w->isAncestorOf(fokus))) return false;
        // The viewport scrolls the area; returning true keeps the control's value unchanged.
        QApplication::sendEvent(area_->viewport(), e);
        return true;
    }

private:
    QScrollArea* area_;
};

}  // namespace

void radNurMitFokus(QScrollArea* area) {
    if (!area->widget()) return;
    auto* filter = new RadFilter(area);
    for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
        // Scroll bars are sliders too but keep their wheel.
        const bool stellt = (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w)) ||
                            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w);
        if (!stellt) continue;
        if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(filter);
    }
}
