/*
 * Draws the label's text shortened to its present width on each paint, through the same
 * gezeigterText that callers can query.
 */
#include "workbench/ui/KurzLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

KurzLabel::KurzLabel(QWidget* parent, Qt::TextElideMode modus) : QLabel(parent), modus_(modus) {
    setTextFormat(Qt::PlainText);
    // An ignored horizontal policy lets the layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    setMinimumWidth(0);
}

void KurzLabel::setText(const QString& text) {
    QLabel::setText(text);
    setToolTip(text);
}

QString KurzLabel::gezeigterText() const {
    // A margin wider than the label gives a negative width, which is clamped to 0.
    const int breite = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(text(), modus_, std::max(0, breite));
}

void KurzLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawFrame(&p);
    const int m = margin();
    const QRect r = contentsRect().adjusted(m, m, -m, -m);
    style()->drawItemText(&p, r, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), gezeigterText(), foregroundRole());
}
