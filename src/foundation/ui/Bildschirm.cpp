#include "foundation/ui/Bildschirm.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

QRect aufFlaeche(const QRect& rahmen, const QRect& flaeche) {
    const int b = std::min(rahmen.width(), flaeche.width());
    const int h = std::min(rahmen.height(), flaeche.height());
    return {std::clamp(rahmen.x(), flaeche.left(), flaeche.right() - b + 1),
            std::clamp(rahmen.y(), flaeche.top(), flaeche.bottom() - h + 1), b, h};
}

namespace {

RahmenLeser& ersatzLeser() {
    static RahmenLeser l;
    return l;
}

// Read from the platform window each time: the widget's own frame geometry follows only at its
// next move and can miss a frame the window manager has reported meanwhile.
QMargins raender(const QWidget* w) {
    if (ersatzLeser()) return ersatzLeser()(w);
    if (!w->testAttribute(Qt::WA_WState_Created) || !w->isVisible() || !w->windowHandle())
        return {};
    return w->windowHandle()->frameMargins();
}

bool hatRahmen(const QMargins& m) { return m.top() > 0 || m.left() > 0; }

bool eigenerRahmen(const QWidget* w) { return hatRahmen(raender(w)); }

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

QRect verfuegbar(const QRect& rahmen) {
    QScreen* scr = QGuiApplication::screenAt(rahmen.center());
    if (!scr) scr = QGuiApplication::primaryScreen();
    return scr ? scr->availableGeometry() : QRect();
}

// Places the window so that its frame, for the margins m, asks for `wunsch` (the frame's
// top-left corner and the client size) and lies on the screen's available area. The client
// rectangle is set, framed or not: a window system that has not framed the window yet puts
// the client where a frame position was asked for (the title bar above the screen), and a
// window hidden before the window manager reports where it went keeps the rectangle set here.
void klemmen(QWidget* w, const QRect& wunsch, const QMargins& m) {
    const QRect rahmen(wunsch.topLeft(), wunsch.size().grownBy(m));
    const QRect flaeche = verfuegbar(rahmen);
    if (flaeche.isEmpty()) return;
    const QRect innen = aufFlaeche(rahmen, flaeche).marginsRemoved(m);
    if (innen != w->geometry()) w->setGeometry(innen);
}

// Until the window system frames a window its frame is an estimate. Once the shown window has
// its frame, the rectangle that was asked for is placed again with the real frame, unless the
// size was changed meanwhile. A window manager reports the frame with the first exposure or
// shortly after, so it is looked for at the exposure and then every 20 ms for two seconds; a
// frame that comes later still (a busy machine) is taken at the move, resize, exposure or state
// change that comes with it. The first frame reported can be one read while the window manager
// was still moving or resizing the window, and the window manager may move or resize it after
// the placement: for two seconds after the placement, a frame reported anew places the window
// again, and a frame off the available area is brought back onto it. A window closed or hidden
// before that ran is placed at once, so that the rectangle it keeps (and stores) is one with
// its frame on the screen. A window that is never framed (no window manager) keeps its place.
class NachDemRahmen : public QObject {
public:
    static constexpr const char* kName = "aufBildschirmNachDemRahmen";

    NachDemRahmen(QWidget* w, const QRect& wunsch)
        : QObject(w), w_(w), wunsch_(wunsch), gesetzt_(w->size()) {
        setObjectName(kName);
        w->installEventFilter(this);  // its closing; the show creates the window
        if (w->windowHandle()) w->windowHandle()->installEventFilter(this);
        uhr_.setInterval(20);
        connect(&uhr_, &QTimer::timeout, this, [this] {
            versuchen();
            if (!frist_.hasExpired()) return;
            uhr_.stop();
            if (rahmen_) ende();
        });
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!w_ || fertig_) return false;
        if (o == w_.data()) {
            if (e->type() == QEvent::Show && w_->windowHandle())
                w_->windowHandle()->installEventFilter(this);
            else if (e->type() == QEvent::Close)
                versuchen();
            return false;
        }
        switch (e->type()) {
            case QEvent::Hide:
                versuchen();
                break;
            case QEvent::Expose:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                if (w_->isVisible()) QTimer::singleShot(0, this, [this] { nachEreignis(); });
                break;
            default:
                break;
        }
        return false;
    }

private:
    static constexpr int kFristMs = 2000;

    void beobachten() {
        frist_.setRemainingTime(kFristMs);
        uhr_.start();
    }

    void ende() {
        fertig_ = true;
        uhr_.stop();
        deleteLater();
    }

    // After the event was handled, so that the window's geometry is that of the report.
    void nachEreignis() {
        if (!w_ || fertig_ || !w_->isVisible()) return;
        if (!gestartet_ && w_->windowHandle()->isExposed()) {
            gestartet_ = true;
            beobachten();
        }
        versuchen();
    }

    void versuchen() {
        if (!w_ || fertig_) return;
        const QMargins m = raender(w_);
        // Known once it has its title bar.
        if (m.top() <= 0 && !(w_->windowFlags() & Qt::FramelessWindowHint)) return;
        if (!hatRahmen(m) || !normalerZustand(w_)) {
            ende();
            return;
        }
        const QRect jetzt(w_->geometry().topLeft() - QPoint(m.left(), m.top()), w_->size());
        if (m != rahmen_) {
            if (!rahmen_) beobachten();
            rahmen_ = m;
            gesehenerRahmen() = m;
            klemmen(w_, w_->size() == gesetzt_ ? wunsch_ : jetzt, m);
        } else if (!verfuegbar(w_->geometry()).contains(w_->geometry().marginsAdded(m))) {
            klemmen(w_, jetzt, m);
        }
        gesetzt_ = w_->size();
    }

    QPointer<QWidget> w_;
    QRect wunsch_;
    QSize gesetzt_;
    std::optional<QMargins> rahmen_;  // the frame it was placed with
    QTimer uhr_;
    QDeadlineTimer frist_;
    bool gestartet_ = false;
    bool fertig_ = false;
};

}  // namespace

void setRahmenLeser(RahmenLeser leser) { ersatzLeser() = std::move(leser); }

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
