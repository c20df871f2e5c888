#pragma once
// A one-line label whose text never widens its window: its width is what the layout gives it,
// a text too long for it is drawn shortened by an ellipsis, and the tooltip holds the whole
// text. text() stays the whole text. Plain text only.
#include <QLabel>

class KurzLabel : public QLabel {
public:
    explicit KurzLabel(QWidget* parent = nullptr, Qt::TextElideMode modus = Qt::ElideRight);

    // Sets the text and the tooltip to it (an empty text shows no tooltip). Called through a
    // QLabel pointer, QLabel::setText leaves the tooltip alone.
    void setText(const QString& text);
    // The text as it is drawn at the label's present width.
    QString gezeigterText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode modus_;
};
