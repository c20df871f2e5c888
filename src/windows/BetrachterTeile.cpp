/*
 * Builds the widgets the viewer windows share, plus helpers that fill them. wertLabel pairs a
 * caption with a named value label, and zeigePixelAnzeige fills or empties such labels from a
 * PixelAnzeige. StatistikGrid lays out a 4×3 grid of labels that setzen fills from a TStat12.
 * WerkzeugPanel emits werkzeug with a tool's id when its button is clicked, and anwenden runs that
 * tool on a bitmap using the panel's current spin values. Window geometry is stored in QSettings
 * under keys the caller names; each missing key leaves the current value in place.
 */
#include "windows/BetrachterTeile.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ui/Bildschirm.h"
#include "foundation/ui/TextSetzen.h"
#include "imaging/filter/FilterGauss.h"
#include "imaging/point/AutoVerbessern.h"
#include "imaging/point/Tonwerte.h"

// The caption label gets no object name and the value label starts empty. Both are appended in
// that order, so in a horizontal layout the caption sits to the left.
QLabel* wertLabel(QWidget* parent, QLayout* layout, const char* name, const QString& caption) {
    auto* cap = new QLabel(caption, parent);
    auto* v = new QLabel(parent);
    v->setObjectName(name);
    v->setMinimumWidth(40);
    // A value is never cut: the label keeps at least the width of its text.
    v->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    layout->addWidget(cap);
    layout->addWidget(v);
    return v;
}

void zeigePixelAnzeige(const PixelAnzeige& a, const AnzeigeLabels& l) {
    auto set = [](QLabel* lab, const std::string& t) {
        if (lab) textSetzen(lab, QString::fromStdString(t));
    };
    // Outside the bounds every non-null label is set to an empty text. This includes h1, which is
    // never filled inside the bounds.
    if (!a.innen) {
        for (QLabel* lab : {l.x, l.y, l.r, l.g, l.b, l.h, l.h1, l.hf})
            if (lab) textSetzen(lab, {});
        return;
    }
    set(l.x, a.x);
    set(l.y, a.y);
    // When a flag is off, that label keeps its previous text. For example, with farbe false the r,
    // g and b texts stay as they were.
    if (a.farbe) {
        set(l.r, a.r);
        set(l.g, a.g);
        set(l.b, a.b);
    }
    if (a.helligkeit) set(l.h, a.h);
    if (a.hfWert) set(l.hf, a.hf);
}

StatistikGrid::StatistikGrid(const QString& title, const QString& kopf, QWidget* parent)
    : QGroupBox(title, parent) {
    setObjectName("Statistik");
    auto* g = new QGridLayout(this);
    g->setHorizontalSpacing(8);
    auto* head = new QLabel(kopf, this);
    // Row 0 holds the heading across columns 1–3. Column 0 holds the channel captions, so value
    // [k][s] sits at row k+1, column s+1.
    g->addWidget(head, 0, 1, 1, 3);
    static const char* const kanal[] = {"r", "g", "b", "h"};
    static const char* const spalte[] = {"min", "max", "med"};
    for (int k = 0; k < 4; ++k) {
        g->addWidget(new QLabel(QString(kanal[k]) + ":", this), k + 1, 0);
        for (int s = 0; s < 3; ++s) {
            auto* l = new QLabel(this);
            // Object names join channel and column. For example, k=2, s=1 gives "Label_bmax".
            l->setObjectName(QString("Label_%1%2").arg(kanal[k], spalte[s]));
            l->setMinimumWidth(30);
            g->addWidget(l, k + 1, s + 1);
            // Every one of the 4×3 slots is filled, so wert is valid for kanal 0..3 and spalte
            // 0..2.
            labels_[k][s] = l;
        }
    }
}

void StatistikGrid::setzen(const TStat12& s) {
    // TStat12: min R, G, B, L, max R, G, B, L, mean R, G, B, L.
    for (int k = 0; k < 4; ++k)
        for (int sp = 0; sp < 3; ++sp) labels_[k][sp]->setText(QString::number(s[sp * 4 + k]));
}

namespace {

QPushButton* knopf(QWidget* parent, QLayout* lay, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    lay->addWidget(b);
    return b;
}

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int v, const QString& hint) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(v);
    s->setToolTip(hint);
    return s;
}

}  // namespace

WerkzeugPanel::WerkzeugPanel(const WerkzeugTexte& t, QWidget* parent) : QWidget(parent) {
    setObjectName("Werkzeuge");
    layout_ = new QVBoxLayout(this);
    // The panel has zero margins so it sits flush in the window that holds it. The buttons and
    // spin rows stack in creation order in layout_, which layout() exposes.
    layout_->setContentsMargins(0, 0, 0, 0);
    Button_SchaerfeAutomatik = knopf(this, layout_, "Button_SchaerfeAutomatik", t.schaerfe);
    Button_Brillianzautomatik = knopf(this, layout_, "Button_Brillianzautomatik", t.brillianz);
    Button_Farbautomatik = knopf(this, layout_, "Button_Farbautomatik", t.farbe);
    Button_Kontrastverstaerkung = knopf(this, layout_, "Button_Kontrastverstaerkung", t.kontrast);
    auto* k = new QHBoxLayout;
    Spin_ContrastChange = spin(this, "Spin_ContrastChange", -255, 255, 30, t.hintKontrast);
    Spin_ContrastMidpoint = spin(this, "Spin_ContrastMidpoint", -100, 100, 20, t.hintMitte);
    k->addWidget(Spin_ContrastChange);
    k->addWidget(Spin_ContrastMidpoint);
    layout_->addLayout(k);
    Button_vollerKontrast = knopf(this, layout_, "Button_vollerKontrast", t.vollerKontrast);
    auto* g = new QHBoxLayout;
    Button_Gauss = new QPushButton(t.gauss, this);
    Button_Gauss->setObjectName("Button_Gauss");
    // Starting from 3, the arrows give odd lengths 3, 5, ... 17.
    Spin_Gausskante = spin(this, "Spin_Gausskante", 3, 17, 3, t.hintGauss);
    Spin_Gausskante->setSingleStep(2);
    g->addWidget(Button_Gauss);
    g->addWidget(Spin_Gausskante);
    layout_->addLayout(g);
    const std::pair<QPushButton*, Werkzeug> map[] = {
        {Button_SchaerfeAutomatik, Schaerfe},    {Button_Brillianzautomatik, Brillianz},
        {Button_Farbautomatik, Farbe},           {Button_Kontrastverstaerkung, Kontrast},
        {Button_vollerKontrast, VollerKontrast}, {Button_Gauss, Gauss}};
    for (const auto& [b, w] : map)
        connect(b, &QPushButton::clicked, this, [this, w = w] { Q_EMIT werkzeug(w); });
}

// The spin values are read at the moment of the call, not when the button was clicked. Schaerfe,
// Brillianz, Farbe and VollerKontrast take no panel values.
void WerkzeugPanel::anwenden(Werkzeug w, TIEBitmap& bitmap) const {
    switch (w) {
        case Schaerfe:
            BitmapAutoSharp(bitmap, 68, 0.035);
            break;
        case Brillianz:
            BitmapAutoImageEnhance3(bitmap, 0.35, 80);
            break;
        case Farbe:
            BitmapAdjustGainOffset(bitmap);
            break;
        case Kontrast:
            BitmapContrast3S(bitmap, Spin_ContrastChange->value(), Spin_ContrastMidpoint->value());
            break;
        case VollerKontrast:
            BitmapContrastS(bitmap);
            break;
        case Gauss:
            BitmapFilterGaussS(bitmap, Spin_Gausskante->value());
            break;
    }
}

namespace {

// This returns false and leaves out untouched when the key is absent or its value is not an
// integer. For example, a stored "abc" keeps the previous number.
bool zahl(QSettings& s, const char* key, int& out) {
    if (!s.contains(key)) return false;
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    if (ok) out = v;
    return ok;
}

}  // namespace

void geometrieLesen(QWidget* w, QSettings& s, const char* x, const char* y, const char* breite,
                    const char* hoehe) {
    // Every key falls back to the widget's current geometry, so a partial set still moves or
    // resizes what it names.
    int nx = w->x(), ny = w->y(), nw = w->width(), nh = w->height();
    zahl(s, x, nx);
    zahl(s, y, ny);
    zahl(s, breite, nw);
    zahl(s, hoehe, nh);
    w->move(nx, ny);
    // The size is raised to the widget's minimum. For example, a stored width of 50 with a minimum
    // width of 200 gives 200.
    w->resize(std::max(nw, w->minimumWidth()), std::max(nh, w->minimumHeight()));
    aufBildschirm(w);
}

void geometrieSchreiben(const QWidget* w, QSettings& s, const char* x, const char* y,
                        const char* breite, const char* hoehe) {
    // x and y are the frame position, while width and height are the client size. These are the
    // same quantities geometrieLesen passes to move and resize.
    s.setValue(x, w->x());
    s.setValue(y, w->y());
    s.setValue(breite, w->width());
    s.setValue(hoehe, w->height());
}

// The zoom is truncated toward zero. For example, 149.9 shows "149" and 0.7 shows "0".
QString zoomText(double zoom) { return QString::number(static_cast<int>(zoom)); }
