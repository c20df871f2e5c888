/*
 * Skips setText when the label already shows that text.
 */
#include "foundation/ui/TextSetzen.h"

#include <QLabel>
#include <QString>

void textSetzen(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}
