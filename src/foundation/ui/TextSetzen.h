#pragma once
// Writing a label's text without making work: QLabel::clear() asks for a new layout and a
// repaint even when the label is already empty, and a relayout repaints the widgets around it.
// A label that a handler writes again and again (on every view change, every pointer move)
// takes its text through this.
class QLabel;
class QString;

// Sets the text only when it differs from the one the label shows (an empty text empties it).
void textSetzen(QLabel* label, const QString& text);
