#include "foundation/ui/Bildschirm.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

QRect aufFlaeche(const QRect& rahmen, const QRect& flaeche) {
    const int b = std::min(rahmen.width(), flaeche.width());
    const int h = std::min(rahmen.height(), flaeche.height());
    return {std::clamp(rahmen.x(), flaeche.left(), flaeche.right() - b + 1),
            std::clamp(rahmen.y(), flaeche.top(), flaeche.bottom() - h + 1), b, h};
}

namespace {

QMargins raender(const QWidget* w) {
    const QRect innen = w->geometry(), aussen = w->frameGeometry();
    return {innen.left() - aussen.left(), innen.top() - aussen.top(),
            aussen.right() - innen.right(), aussen.bottom() - innen.bottom()};
}

bool hatRahmen(const QMargins& m) { return m.top() > 0 || m.left() > 0; }

bool eigenerRahmen(const QWidget* w) {
    return w->testAttribute(Qt::WA_WState_Created) && w->isVisible() && hatRahmen(raender(w));
}

// A maximised or full-screen window has no side and bottom borders: its frame is no model for
// another window's.
bool normalerZustand(const QWidget* w) {
    return !(w->windowState() &
             (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The last frame the window system gave a window in its normal state.
std::optional<QMargins>& gesehenerRahmen() {
    static std::optional<QMargins> m;
    return m;
}

// Places the window so that its frame, for the margins m, asks for `wunsch` (the frame's
// top-left corner and the client size) and lies on the screen's available area.
void klemmen(QWidget* w, const QRect& wunsch, const QMargins& m) {
    const QRect rahmen(wunsch.topLeft(), wunsch.size().grownBy(m));
    QScreen* scr = QGuiApplication::screenAt(rahmen.center());
    if (!scr) scr = QGuiApplication::primaryScreen();
    if (!scr) return;
    const QRect neu = aufFlaeche(rahmen, scr->availableGeometry());
    const QSize innen = neu.size().shrunkBy(m);
    if (innen != w->size()) w->resize(innen);
    if (neu.topLeft() != w->pos()) w->move(neu.topLeft());
}

// Until the window system frames a window its frame is an estimate, and a move places the
// client where the frame was meant to go (the title bar of a window asked for at the top edge
// ends above the screen). Once the shown window has its frame (a window manager reports it
// shortly after the first exposure), the rectangle that was asked for is placed again with the
// real frame, unless the size was changed meanwhile.
class NachDemRahmen : public QObject {
public:
    static constexpr const char* kName = "aufBildschirmNachDemRahmen";

    NachDemRahmen(QWidget* w, const QRect& wunsch)
        : QObject(w), w_(w), wunsch_(wunsch), gesetzt_(w->size()) {
        setObjectName(kName);
        if (w->windowHandle())
            w->windowHandle()->installEventFilter(this);
        else
            w->installEventFilter(this);  // the show creates the window
        uhr_.setInterval(20);
        connect(&uhr_, &QTimer::timeout, this, [this] { versuchen(); });
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!w_ || fertig_) return false;
        if (o == w_.data()) {
            if (e->type() == QEvent::Show && w_->windowHandle()) {
                w_->removeEventFilter(this);
                w_->windowHandle()->installEventFilter(this);
            }
        } else if (e->type() == QEvent::Expose && w_->isVisible() &&
                   w_->windowHandle()->isExposed() && !uhr_.isActive()) {
            versuchen();
            if (!fertig_) uhr_.start();
        }
        return false;
    }

private:
    // The frame comes with the exposure or a little later; a window that gets none (no window
    // manager, a frameless window) is left as placed after two seconds.
    void versuchen() {
        if (!w_ || fertig_) return;
        // Known once it has its title bar.
        const QMargins m = raender(w_);
        const bool ohne = (w_->windowFlags() & Qt::FramelessWindowHint) || ++versuche_ > 100;
        if (m.top() <= 0 && !ohne) return;
        fertig_ = true;
        uhr_.stop();
        deleteLater();
        if (!hatRahmen(m) || !normalerZustand(w_)) return;
        gesehenerRahmen() = m;
        klemmen(w_, w_->size() == gesetzt_ ? wunsch_ : QRect(w_->pos(), w_->size()), m);
    }

    QPointer<QWidget> w_;
    QRect wunsch_;
    QSize gesetzt_;
    QTimer uhr_;
    int versuche_ = 0;
    bool fertig_ = false;
};

}  // namespace

QMargins rahmenRaender(const QWidget* w) {
    if (eigenerRahmen(w)) return raender(w);
    for (const QWidget* t : QApplication::topLevelWidgets()) {
        if (t == w || !t->isVisible() || !t->isWindow() || !normalerZustand(t)) continue;
        const QMargins m = raender(t);
        // Implausible frames (an embedded or still undecorated window) do not count.
        if (hatRahmen(m) && m.top() < 80 && m.left() < 20) return m;
    }
    if (gesehenerRahmen()) return *gesehenerRahmen();
    return {10, 40, 10, 10};
}

void aufBildschirm(QWidget* w) {
    const QRect wunsch(w->pos(), w->size());
    klemmen(w, wunsch, rahmenRaender(w));
    delete w->findChild<NachDemRahmen*>(NachDemRahmen::kName, Qt::FindDirectChildrenOnly);
    if (!eigenerRahmen(w)) new NachDemRahmen(w, wunsch);
}
