/*
 * Mirrors the log document into a read-only text edit. The constructor fills the edit from all
 * runs and then registers a listener, so each later change appends one run, removes the last
 * non-empty line, or rebuilds everything. The destructor removes that listener. Geometry is read
 * on each non-spontaneous show and written on close, on deactivation and on resizes while visible.
 * reading_ stops the resizes made by Reglesen from writing values it has not yet applied.
 */
#include "foundation/ui/Protokoll_Form.h"

#include <QCloseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/Protokoll.h"
#include "foundation/ui/Bildschirm.h"
#include "foundation/ui/UiConvert.h"

// Starts null; nothing in this file assigns it.
TProtokoll_Form* Protokoll_Form = nullptr;

namespace {

// Reglesen reads and Regschreiben writes these same four keys in the group "Protokoll".
const char* const kX = "ProtokollFormX";
const char* const kY = "ProtokollFormY";
const char* const kBreite = "ProtokollFormBreite";
const char* const kHoehe = "ProtokollFormHoehe";

// Lone CRs are dropped rather than turned into breaks: "a\r\nb\rc" becomes "a\nbc".
QString lineText(const std::string& text) {
    QString s = ToQString(text);
    s.replace("\r\n", "\n");
    s.remove('\r');
    return s;
}

// Ten tab stops, 30 apart, the first at 30, on the first block of an empty document; every
// block split off it inherits them.
void tabStopsSetzen(QTextDocument* doc) {
    QList<QTextOption::Tab> tabs;
    for (int i = 0; i < 10; ++i)
        tabs.append(QTextOption::Tab(30.0 * (i + 1), QTextOption::LeftTab));
    QTextBlockFormat format;
    format.setTabPositions(tabs);
    // The clear() in rebuild leaves a fresh first block, so rebuild calls this after every clear.
    QTextCursor(doc).setBlockFormat(format);
}

}  // namespace

TProtokoll_Form::TProtokoll_Form(QWidget* parent) : QWidget(parent) {
    setObjectName("Protokoll_Form");
    setWindowTitle("Log");
    // The negative height is a pixel size in MakeFont: Tahoma at 11 pixels.
    setFont(MakeFont("Tahoma", -11));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_TextTab = new QWidget(this);
    Panel_TextTab->setObjectName("Panel_TextTab");
    Panel_TextTab->setFixedHeight(31);
    Button_LoginZW = new QToolButton(Panel_TextTab);
    Button_LoginZW->setObjectName("Button_LoginZW");
    Button_LoginZW->setGeometry(4, 1, 27, 27);
    Button_LoginZW->setAutoRaise(true);
    Button_LoginZW->setIcon(
        QIcon::fromTheme("edit-copy", style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    Button_LoginZW->setToolTip("Copy to clipboard");
    connect(Button_LoginZW, &QToolButton::clicked, this, [this] { Button_LoginZWClick(); });
    layout->addWidget(Panel_TextTab);

    RichEd = new QTextEdit(this);
    RichEd->setObjectName("RichEd");
    // 13-pixel Consolas is also the fallback appendRun uses for runs without a font name or
    // height.
    RichEd->setFont(MakeFont("Consolas", -13));
    RichEd->setLineWrapMode(QTextEdit::NoWrap);
    RichEd->setReadOnly(true);
    // Without this, every appended run would pile up undo history in the read-only edit.
    RichEd->setUndoRedoEnabled(false);
    layout->addWidget(RichEd);

    move(0, 0);
    resize(718, 710);

    // Runs logged before the form existed are shown first, before the listener reports later
    // changes.
    rebuild();
    listenerId_ =
        ProtokollRichEd().AddListener([this](LogDocument::Change change, const LogRun* run) {
            // An Appended change without a run, and any other change kind, falls through to a full
            // rebuild from Runs().
            if (change == LogDocument::Change::Appended && run)
                appendRun(*run);
            else if (change == LogDocument::Change::LastLineDeleted)
                deleteLastLine();
            else
                rebuild();
        });
}

// The listener captures this, so it must be removed before the widgets go away.
TProtokoll_Form::~TProtokoll_Form() { ProtokollRichEd().RemoveListener(listenerId_); }

// Text is inserted at the end exactly as given, so line breaks come only from the run's own text.
void TProtokoll_Form::appendRun(const LogRun& run) {
    QTextCharFormat fmt;
    fmt.setFont(MakeFont(run.fontName.empty() ? "Consolas" : run.fontName,
                         run.height == 0 ? -13 : run.height));
    fmt.setFontWeight((run.styles & fsBold) ? QFont::Bold : QFont::Normal);
    fmt.setFontItalic((run.styles & fsItalic) != 0);
    fmt.setFontUnderline((run.styles & fsUnderline) != 0);
    fmt.setForeground(ToQColor(run.color));
    QTextCursor cursor(RichEd->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(lineText(run.text), fmt);
    // While hidden, scrolling is skipped; showEvent scrolls once the form is shown.
    if (isVisible()) scrollToEnd();
}

void TProtokoll_Form::deleteLastLine() {
    QTextDocument* doc = RichEd->document();
    QTextBlock block = doc->lastBlock();
    while (block.isValid() && block.text().isEmpty()) block = block.previous();
    if (!block.isValid()) return;
    QTextCursor cursor(doc);
    cursor.setPosition(block.position());
    const int end =
        block.next().isValid() ? block.next().position() : block.position() + block.length() - 1;
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TProtokoll_Form::rebuild() {
    RichEd->clear();
    tabStopsSetzen(RichEd->document());
    for (const LogRun& run : ProtokollRichEd().Runs()) appendRun(run);
    if (isVisible()) scrollToEnd();
}

void TProtokoll_Form::scrollToEnd() {
    QScrollBar* bar = RichEd->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// Each value is applied on its own and only when present and numeric, so a bad width still lets
// the height through.
void TProtokoll_Form::Reglesen() {
    QSettings settings("TALVO", "Ostrafeld");
    settings.beginGroup("Protokoll");
    reading_ = true;
    bool ok = false;
    if (settings.contains(kX)) {
        const int v = settings.value(kX).toInt(&ok);
        if (ok) move(v, y());
    }
    if (settings.contains(kY)) {
        const int v = settings.value(kY).toInt(&ok);
        if (ok) move(x(), v);
    }
    if (settings.contains(kBreite)) {
        const int v = settings.value(kBreite).toInt(&ok);
        if (ok) resize(v, height());
    }
    if (settings.contains(kHoehe)) {
        const int v = settings.value(kHoehe).toInt(&ok);
        if (ok) resize(width(), v);
    }
    // Runs while reading_ is still set, so resizes it makes are not written back either.
    aufBildschirm(this);
    reading_ = false;
}

void TProtokoll_Form::Regschreiben() {
    QSettings settings("TALVO", "Ostrafeld");
    settings.beginGroup("Protokoll");
    settings.setValue(kX, x());
    settings.setValue(kY, y());
    settings.setValue(kBreite, width());
    settings.setValue(kHoehe, height());
}

void TProtokoll_Form::Button_LoginZWClick() {
    RichEd->selectAll();
    // Clearing the selection afterwards keeps the whole log from staying highlighted.
    RichEd->copy();
    QTextCursor cursor = RichEd->textCursor();
    cursor.clearSelection();
    RichEd->setTextCursor(cursor);
}

void TProtokoll_Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, not show(); only program shows reread
    // geometry.
    if (!event->spontaneous()) {
        Reglesen();
        scrollToEnd();
    }
}

void TProtokoll_Form::closeEvent(QCloseEvent* event) {
    Regschreiben();
    QWidget::closeEvent(event);
}

void TProtokoll_Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizes while hidden (pending ones arrive just before the show) or while the stored
    // geometry is being applied must not overwrite the stored values.
    if (isVisible() && !reading_) Regschreiben();
}

void TProtokoll_Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Moves trigger no resizeEvent, so losing activation is what stores a new position.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        Regschreiben();
}
