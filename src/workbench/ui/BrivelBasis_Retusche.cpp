// Brush retouch: painting pixels of the left image into the right one with a soft brush.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>

#include "foundation/BrivelGlobals.h"
#include "imaging/filter/FilterKerne.h"
#include "imaging/point/Kacheln.h"
#include "imaging/ui/ImageView.h"
#include "workbench/Parameter.h"
#include "workbench/ui/BrivelBasis_Form.h"

namespace {

bool malbar(TIEPixelFormat f) { return f == ie24RGB || f == ie48RGB; }

// Sets both the Button and the Base role, so push buttons and the edit area of spin boxes both
// take the colour; the default look comes back by setting an empty QPalette.
void setFarbe(QWidget* w, const QColor& background, const QColor& text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Button, background);
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
}

// Resets the copy shift on a double click.
class CopyshiftReset : public QObject {
public:
    // The filter is parented to the form, so Qt deletes it with the form. Passing the event on to
    // the base filter lets the double click still reach the widget.
    CopyshiftReset(TBrivelBasis_Form* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) form_->resetRetuschePoints();
        return QObject::eventFilter(watched, event);
    }

private:
    TBrivelBasis_Form* form_;
};

}  // namespace

// Wires the brush controls, the copy shift and both views to the retouch handlers. It then reads
// the starting brush values from the controls and leaves retouch mode off.
void TBrivelBasis_Form::connectRetusche() {
    Button_RetuscheS_ = findChild<QAbstractButton*>("Button_RetuscheS");
    if (Button_RetuscheS_)
        connect(Button_RetuscheS_, &QAbstractButton::clicked, this,
                [this] { Button_RetuscheClick(); });
    connect(pinselFeld.radius, &QSpinBox::valueChanged, this, [this] { Spin_PinselSChange(); });
    for (QSlider* s : {pinselFeld.haerte, pinselFeld.opazitaet}) {
        connect(s, &QSlider::sliderReleased, this, [this] { Track_PinselMouseUp(); });
        // Clicks and keys move the slider without a drag.
        connect(s, &QSlider::actionTriggered, this, [this] {
            // actionTriggered fires before the slider's value is updated, so the queued call reads
            // the new value only after the move is done.
            QMetaObject::invokeMethod(
                this, [this] { Track_PinselMouseUp(); }, Qt::QueuedConnection);
        });
    }
    // A typed shift is written straight into ret_, so the next dab uses it at once.
    connect(pinselFeld.kopierX, &QSpinBox::valueChanged, this,
            [this](int v) { ret_.gb_copydiffx = v; });
    connect(pinselFeld.kopierY, &QSpinBox::valueChanged, this,
            [this](int v) { ret_.gb_copydiffy = v; });
    auto* reset = new CopyshiftReset(this);
    // A double click on any of these four spin boxes, or on the line edit inside them, resets the
    // copy shift to 0,0. The inner edit needs its own filter because the click lands there.
    for (QSpinBox* s : {pinselFeld.kopierX, pinselFeld.kopierY, seiteExpert.subStackGroesse,
                        seiteExpert.subStackUeberlappung}) {
        s->installEventFilter(reset);
        if (auto* edit = s->findChild<QLineEdit*>()) edit->installEventFilter(reset);
    }
    if (auto* l = findChild<QLabel*>("Label_Copyshift")) l->installEventFilter(reset);
    connect(pinselFeld.kopierpunkte, &QAbstractButton::clicked, this,
            [this] { Button_SelectShiftPointsClick(); });

    for (bool links : {true, false}) {
        ImageView* v = links ? links_->view : rechts_->view;
        connect(v, &ImageView::mousePressed, this,
                [this, links](int x, int y, Qt::MouseButton b) { View_MouseDown(links, x, y, b); });
        connect(v, &ImageView::mouseDragged, this,
                [this, links](int x, int y) { View_MouseMove(links, x, y, true); });
        connect(v, &ImageView::mouseReleased, this, [this] { View_MouseUp(); });
    }
    connect(rechts_->view, &ImageView::mouseLeft, this, [this] { View_RechtsMouseLeave(); });

    gb_Pinselradius = pinselFeld.radius->value();
    // The brush edge is the diameter: a radius of 15 gives an edge of 30.
    gb_Pinselkante = 2 * gb_Pinselradius;
    gb_Pinselhaerte = pinselFeld.haerte->value();
    gb_Pinselopazitaet = pinselFeld.opazitaet->value();
    // Opacity in percent becomes a peak on a 0..65535 scale with integer division; for example, 50
    // gives 3276750 / 100 = 32767.
    ret_.gb_Pinselmaximum = gb_Pinselopazitaet * 65535 / 100;
    setPinsel();
    setPinselRR(11, 10, 65535);
    gflag_retusche = false;
    switchRetuscheControls();
}

void TBrivelBasis_Form::setPinsel() {
    // Hardness is passed as a fraction, so a slider value of 80 becomes 0.8.
    getPlattKegelMap(ret_.PinselKegel, gb_Pinselkante, static_cast<float>(gb_Pinselhaerte) / 100.0f,
                     ret_.gb_Pinselmaximum);
}

void TBrivelBasis_Form::setPinselRR(int side, int factor, int peak) {
    getPlattKegelMap(ret_.PinselKegelRR, side, static_cast<float>(factor), peak);
}

// All three controls are read again, so a change to the radius alone still leaves the edge,
// hardness and peak consistent. The brush circles are only redrawn while retouching is on.
void TBrivelBasis_Form::Spin_PinselSChange() {
    gb_Pinselradius = pinselFeld.radius->value();
    gb_Pinselkante = 2 * gb_Pinselradius;
    gb_Pinselhaerte = pinselFeld.haerte->value();
    gb_Pinselopazitaet = pinselFeld.opazitaet->value();
    ret_.gb_Pinselmaximum = gb_Pinselopazitaet * 65535 / 100;
    if (gflag_retusche) {
        links_->view->setBrushCircle(gb_Pinselkante);
        rechts_->view->setBrushCircle(gb_Pinselkante);
    }
    setPinsel();
}

// Only hardness and opacity can change here, so the edge and the brush circles stay as they are.
void TBrivelBasis_Form::Track_PinselMouseUp() {
    gb_Pinselhaerte = pinselFeld.haerte->value();
    gb_Pinselopazitaet = pinselFeld.opazitaet->value();
    ret_.gb_Pinselmaximum = gb_Pinselopazitaet * 65535 / 100;
    setPinsel();
}

// RBild is a copy of the right image, and KontrollMaske is a zeroed 16-bit grey mask of the same
// size. The source bounds come from the left image and the target bounds from the right one.
void TBrivelBasis_Form::setRetusche() {
    const TIEBitmap& r = rechts_->model.IEBitmap();
    const TIEBitmap& l = links_->model.IEBitmap();
    ret_.RBild.Assign(r);
    ret_.KontrollMaske.Allocate(r.Width(), r.Height(), ie16g);
    ret_.KontrollMaske.Fill(0);
    ret_.gb_xGrenzeq = l.Width();
    ret_.gb_yGrenzeq = l.Height();
    ret_.gb_xGrenzez = ret_.RBild.Width();
    ret_.gb_yGrenzez = ret_.RBild.Height();
    ret_.gb_RechtsBreite = r.Width();
    ret_.gb_RechtsHoehe = r.Height();
}

void TBrivelBasis_Form::resetRetuschePoints() {
    pinselFeld.kopierX->setValue(0);
    pinselFeld.kopierY->setValue(0);
}

// Turning on brings both images to a common paintable format. Turning off only clears the flag, so
// converted images keep their new format.
void TBrivelBasis_Form::Button_RetuscheClick() {
    setBrivelParameters();
    if (!gflag_retusche) {
        gflag_retusche = true;
        Spin_PinselSChange();
        TIEBitmap& r = rechts_->model.IEBitmap();
        TIEBitmap& l = links_->model.IEBitmap();
        // A right image in any format other than ie24RGB or ie48RGB becomes ie24RGB. A left
        // ie48RGB image would then become ie24RGB as well.
        if (!r.IsEmpty() && !malbar(r.PixelFormat())) r.SetPixelFormat(ie24RGB);
        if (!l.IsEmpty() && !r.IsEmpty() && l.PixelFormat() != r.PixelFormat())
            l.SetPixelFormat(r.PixelFormat());
        rechts_->model.Update();
        links_->model.Update();
        setRetusche();
        setInfoLinks();
        setInfoRechts();
    } else {
        gflag_retusche = false;
    }
    switchRetuscheControls();
}

void TBrivelBasis_Form::switchRetuscheControls() {
    const bool on = gflag_retusche;
    if (Button_RetuscheS_) {
        Button_RetuscheS_->setText(on ? "Stop Retouching" : "Retouch with brush");
        if (on)
            setFarbe(Button_RetuscheS_, QColor(242, 247, 168), Qt::red);
        else
            Button_RetuscheS_->setPalette(QPalette());
    }
    if (on)
        setFarbe(pinselFeld.radius, QColor(242, 247, 168), Qt::black);
    else
        pinselFeld.radius->setPalette(QPalette());
    for (ImageView* v : {links_->view, rechts_->view}) {
        // While retouching, the left button paints instead of panning, and each view shows a brush
        // circle of the edge size; a size of 0 is passed when retouching is off.
        v->setPanWithLeftButton(!on);
        v->setBrushCircle(on ? gb_Pinselkante : 0);
    }
    steuerung.seiten->setVisible(!on);
    if (Button_RetuscheS_) Button_RetuscheS_->repaint();
    links_->view->viewport()->update();
    rechts_->view->viewport()->update();
}

// Called before every dab, because either image may have been reloaded or converted in the
// meantime. It returns false when either image is empty. It converts formats again if needed and
// rebuilds the retouch state when any cached size or format no longer matches.
bool TBrivelBasis_Form::retuscheBereit() {
    TIEBitmap& r = rechts_->model.IEBitmap();
    TIEBitmap& l = links_->model.IEBitmap();
    if (r.IsEmpty() || l.IsEmpty()) return false;
    bool neu = false;
    if (!malbar(r.PixelFormat())) {
        r.SetPixelFormat(ie24RGB);
        rechts_->model.Update();
        setInfoRechts();
        neu = true;
    }
    if (l.PixelFormat() != r.PixelFormat()) {
        l.SetPixelFormat(r.PixelFormat());
        links_->model.Update();
        neu = true;
    }
    // A rebuild also takes a fresh copy of the right image and zeroes the mask.
    if (neu || ret_.RBild.Width() != r.Width() || ret_.RBild.Height() != r.Height() ||
        ret_.RBild.PixelFormat() != r.PixelFormat() || ret_.KontrollMaske.Width() != r.Width() ||
        ret_.KontrollMaske.Height() != r.Height() || ret_.gb_xGrenzeq != l.Width() ||
        ret_.gb_yGrenzeq != l.Height() || ret_.gb_RechtsBreite != r.Width() ||
        ret_.gb_RechtsHoehe != r.Height())
        setRetusche();
    return true;
}

void TBrivelBasis_Form::tupfen(bool links, int x, int y) {
    BildAnsicht& m = links ? links_->model : rechts_->model;
    const int c = m.XScr2Bmp(x), d = m.YScr2Bmp(y);
    // The point must lie strictly inside the right image's size, even on the left view; column 0
    // and row 0 are rejected too.
    if (!(c > 0 && c < ret_.gb_RechtsBreite && d > 0 && d < ret_.gb_RechtsHoehe)) return;
    int xs, ys, xt, yt;
    // On the left view the click is the source and the target is shifted by the copy shift. On the
    // right view it is the reverse. With a shift of (10,-5), a left click at (100,100) paints at
    // (110,95).
    if (links) {
        xs = c;
        ys = d;
        xt = c + ret_.gb_copydiffx;
        yt = d + ret_.gb_copydiffy;
    } else {
        xt = c;
        yt = d;
        xs = c - ret_.gb_copydiffx;
        ys = d - ret_.gb_copydiffy;
    }
    TIEBitmap& ziel = rechts_->model.IEBitmap();
    const TIEBitmap& quelle = links_->model.IEBitmap();
    // Bounds never beyond the images themselves.
    const int ws = std::min(ret_.gb_xGrenzeq, quelle.Width());
    const int hs = std::min(ret_.gb_yGrenzeq, quelle.Height());
    // The target bounds are the smallest of the cached size, the right image and the mask.
    const int wt = std::min({ret_.gb_xGrenzez, ziel.Width(), ret_.KontrollMaske.Width()});
    const int ht = std::min({ret_.gb_yGrenzez, ziel.Height(), ret_.KontrollMaske.Height()});
    CopyPicPartdiff(xs, ys, xt, yt, ws, hs, wt, ht, ret_.PinselKegel, ret_.RBild,
                    ret_.KontrollMaske, quelle, ziel);
    const int l = ret_.PinselKegel.Width() / 2;
    // Repaints a square centred on the target point; a kernel 30 wide gives l = 15 and a 31-pixel
    // square starting at xt-15.
    rechts_->view->updateImageRect(QRect(xt - l, yt - l, 2 * l + 1, 2 * l + 1));
    gb_RechtsVeraendert = true;
}

// Handles two modes. First a two-click selection of copy points (gb_copyleftsel2, then
// gb_copyleftsel3). Otherwise a left-button dab when retouching is on.
void TBrivelBasis_Form::View_MouseDown(bool links, int x, int y, Qt::MouseButton button) {
    if (gflag_dontDisturb) return;
    BildAnsicht& m = links ? links_->model : rechts_->model;
    if (ret_.gb_copyleftsel2 || ret_.gb_copyleftsel3) {
        // A click on the wrong view for the current step is ignored but still ends handling, so it
        // never paints.
        if (button != Qt::LeftButton) return;
        if (ret_.gb_copyleftsel2 && links) {
            ret_.gb_copyselbxleft = m.XScr2Bmp(x);
            ret_.gb_copyselbyleft = m.YScr2Bmp(y);
            pinselFeld.kopierpunkte->setText("Select right point");
            ret_.gb_copyleftsel2 = false;
            ret_.gb_copyleftsel3 = true;
        } else if (ret_.gb_copyleftsel3 && !links) {
            ret_.gb_copyselbxright = m.XScr2Bmp(x);
            ret_.gb_copyselbyright = m.YScr2Bmp(y);
            pinselFeld.kopierpunkte->setText("Select copy points");
            // The shift is the right point minus the left point; left (40,50) and right (55,45)
            // give (15,-5).
            const int dx = ret_.gb_copyselbxright - ret_.gb_copyselbxleft;
            const int dy = ret_.gb_copyselbyright - ret_.gb_copyselbyleft;
            pinselFeld.kopierX->setValue(dx);
            pinselFeld.kopierY->setValue(dy);
            // Writing ret_ directly covers a spin box that already held the value, because it then
            // emits no change signal.
            ret_.gb_copydiffx = dx;
            ret_.gb_copydiffy = dy;
            ret_.gb_copyleftsel2 = ret_.gb_copyleftsel3 = false;
            pinselFeld.kopierpunkte->setPalette(QPalette());
            links_->view->viewport()->update();
            // Turns the other controls back on; they were turned off when the selection started.
            disenableControlsAllWithoutShiftLeftSel(true);
        }
        return;
    }
    if (!gflag_retusche || button != Qt::LeftButton) return;
    if (!retuscheBereit()) return;
    // The screen radius is the edge scaled by the left view's zoom in percent; for example, an
    // edge of 30 at 200 % gives 60.
    ret_.gb_PinselScreenRadius = static_cast<int>(gb_Pinselkante * links_->model.Zoom() / 100.0);
    // Undo is saved on the press only, not for each dab while moving, so a whole stroke undoes as
    // one step.
    rechts_->model.SaveUndo();
    tupfen(links, x, y);
    CheckUndoStatusrechts();
}

void TBrivelBasis_Form::View_MouseMove(bool links, int x, int y, bool leftHeld) {
    if (gflag_dontDisturb || ret_.gb_copyleftsel2 || ret_.gb_copyleftsel3) return;
    if (gflag_retusche && leftHeld) {
        if (!retuscheBereit()) return;
        tupfen(links, x, y);
    }
}

void TBrivelBasis_Form::View_MouseUp() {
    if (gflag_dontDisturb || !gflag_retusche) return;
    // The full repaint and the processing of pending events come before the undo state is
    // refreshed.
    repaintView(Ansicht::Rechts);
    processMessages();
    CheckUndoStatusrechts();
}

void TBrivelBasis_Form::View_RechtsMouseLeave() {
    if (gflag_dontDisturb || !gflag_retusche) return;
    rechts_->view->viewport()->update();
}

void TBrivelBasis_Form::Button_SelectShiftPointsClick() {
    // The button text doubles as the state: a new selection only starts from the idle text, and is
    // ignored while a selection is running.
    if (pinselFeld.kopierpunkte->text() != "Select copy points") return;
    pinselFeld.kopierpunkte->setText("Select left point");
    setFarbe(pinselFeld.kopierpunkte, Qt::yellow, Qt::black);
    pinselFeld.kopierpunkte->repaint();
    ret_.gb_copyleftsel2 = true;
    disenableControlsAllWithoutShiftLeftSel(false);
}
