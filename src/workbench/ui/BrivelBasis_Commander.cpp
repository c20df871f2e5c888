// The Commander page: the two run buttons over the core run.
#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QSlider>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>

#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "workbench/CommandDatei.h"
#include "workbench/Commander.h"
#include "workbench/ui/BrivelBasis_Form.h"

namespace {

// Splits the packed colour value into its red, green and blue parts. The alpha stays at QColor's
// opaque default.
QColor alsQColor(unsigned c) { return QColor(FarbeRot(c), FarbeGruen(c), FarbeBlau(c)); }

// Passes the editor's mouse releases to the form.
class MausLos : public QObject {
public:
    MausLos(QObject* parent, TBrivelBasis_Form* form) : QObject(parent), form_(form) {}

protected:
    // Returns false so that the editor still receives the release itself. Only right-button
    // releases lead to an action in CommanderMouseUp.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease)
            form_->CommanderMouseUp(static_cast<QMouseEvent*>(e)->button());
        return false;
    }

private:
    TBrivelBasis_Form* form_;
};

}  // namespace

// Buttons are looked up by object name, and names with no matching child are skipped. Both run
// buttons share one slot, which gets the button so it can tell a check run from a processing run.
void TBrivelBasis_Form::connectCommander() {
    for (const char* name : {"Button_CheckAllCommands", "Button_ProcessAllCommands"}) {
        auto* b = findChild<QAbstractButton*>(name);
        if (!b) continue;
        connect(b, &QAbstractButton::clicked, this, [this, b] { Button_AllCommandsClick(b); });
    }
    const std::pair<const char*, void (TBrivelBasis_Form::*)()> dateiKnoepfe[] = {
        {"Button_LoadCommand", &TBrivelBasis_Form::Button_LoadCommandClick},
        {"Button_LoadCommandplus", &TBrivelBasis_Form::Button_LoadCommandplusClick},
        {"Button_SaveCommand", &TBrivelBasis_Form::Button_SaveCommandClick}};
    for (auto [name, slot] : dateiKnoepfe)
        if (auto* b = findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, slot);
    // The context menu is switched off so that a right-click release reaches CommanderMouseUp
    // without a menu opening. The filter sits on the viewport because QTextEdit receives its mouse
    // events there.
    seiteCommander.editor->setContextMenuPolicy(Qt::NoContextMenu);
    seiteCommander.editor->viewport()->installEventFilter(new MausLos(seiteCommander.editor, this));
}

// Prepares the form, runs every line in the editor, and then restores the state. The parameters
// are copied and the controls disabled before the run. The left folder is remembered, reopened
// afterwards, and the controls are enabled again even if the run throws.
void TBrivelBasis_Form::Button_AllCommandsClick(QObject* sender) {
    setBrivelParameters();
    disenableControls(false);
    const std::string folder = baumOrdnerLinks();
    gflag_retusche = false;
    switchRetuscheControls();

    // The lines as they stand now; edits during the run do not reach it.
    std::vector<std::string> lines;
    // A QTextDocument always has at least one block, so an empty editor would yield one empty
    // line. The check turns that case into an empty list.
    if (!seiteCommander.editor->toPlainText().isEmpty()) lines = commanderZeilen();

    // The run reaches the page only through these callbacks. The repaint() calls paint at once,
    // because the run holds the GUI thread and no event-loop pass would show the text or colour in
    // time.
    CommanderUmgebung env;
    env.infoText = [this] { return seiteCommander.info->text().toStdString(); };
    env.setInfoText = [this](const std::string& t) {
        seiteCommander.info->setText(QString::fromStdString(t));
        seiteCommander.info->repaint();
    };
    env.setInfoFarbe = [this](unsigned c) {
        QPalette p = seiteCommander.info->palette();
        p.setColor(QPalette::Window, alsQColor(c));
        seiteCommander.info->setPalette(p);
        seiteCommander.info->repaint();
    };
    env.setStruktur = [this](int v) { seiteExpert.struktur->setValue(v); };
    env.setSchaerfe = [this](int v) { seiteExpert.schaerfe->setValue(v); };
    env.trackMaximum = [this] { return seiteExpert.struktur->maximum(); };
    env.parameterKopieren = [this] { setBrivelParameters(); };
    env.hdrWerte = [this](int& fak, int& max, int& structure) {
        fak = seiteExpert.hdrFaktor->value();
        max = seiteExpert.hdrFaktor->maximum();
        structure = seiteExpert.hdrStruktur->value();
    };
    env.protokollZeigen = [this] { MainMenu_ProtokollFensterClick(); };
    env.steuerungFreigeben = [this](bool on) { disenableControls(on); };
    env.nameRechtsLoeschen = [this] { setNameRechts("", 0); };

    // A processing run happens only for the process button. Any other sender, or null, gives a
    // check run.
    const bool process = sender && sender->objectName() == "Button_ProcessAllCommands";
    try {
        doAllCommands(lines, process, env, CommanderStandardOperationen());
    } catch (...) {
        // The run logged what it could; the window must come back usable.
    }
    if (!folder.empty()) ordnerZurueckLinks(folder);
    disenableControls(true);
}

namespace {

// A folder is written as <folder> on a single command line, so angle brackets or line breaks
// inside the name would break the parsing of that line.
bool ordnerZulaessig(const std::string& f) {
    return f.find_first_of("<>\r\n") == std::string::npos;
}

}  // namespace

// Returns one string per text block, which is one per editor line, including a trailing empty
// line.
std::vector<std::string> TBrivelBasis_Form::commanderZeilen() const {
    std::vector<std::string> lines;
    for (QTextBlock b = seiteCommander.editor->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

// If the last line already has text, a line break is inserted first so the new entry starts its
// own line. The entry always ends with a line break, so the caret is left on an empty last line.
void TBrivelBasis_Form::CommanderZeileHinzufuegen(const std::string& line) {
    QTextCursor c(seiteCommander.editor->document());
    c.movePosition(QTextCursor::End);
    if (!c.block().text().isEmpty()) c.insertText("\n");
    c.insertText(QString::fromStdString(line) + "\n");
    seiteCommander.editor->setTextCursor(c);
}

// Replaces the whole editor text with the loaded lines. If loading fails, an error box is shown
// and the editor is left unchanged.
bool TBrivelBasis_Form::CommanderLaden(const std::string& file) {
    std::vector<std::string> lines;
    std::string reason;
    if (!CommandDateiLaden(file, lines, reason)) {
        messageBox(MessageKind::Error, "", "Command file could not be read: " + reason, true);
        return false;
    }
    QStringList l;
    for (const auto& s : lines) l << QString::fromStdString(s);
    seiteCommander.editor->setPlainText(l.join("\n"));
    return true;
}

// Unlike CommanderLaden, this keeps the current text. It adds a line holding a single space as a
// separator and then appends the file's lines, each ending with a line break.
bool TBrivelBasis_Form::CommanderAnhaengen(const std::string& file) {
    std::vector<std::string> lines;
    std::string reason;
    if (!CommandDateiAnhaengenLesen(file, lines, reason)) {
        messageBox(MessageKind::Error, "", "Command file could not be read: " + reason, true);
        return false;
    }
    CommanderZeileHinzufuegen(" ");
    std::string block;
    for (const auto& s : lines) block += s + "\n";
    QTextCursor c(seiteCommander.editor->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString::fromStdString(block));
    return true;
}

bool TBrivelBasis_Form::CommanderSpeichern(const std::string& file) {
    std::string reason;
    if (!CommandDateiSpeichern(file, commanderZeilen(), reason)) {
        messageBox(MessageKind::Error, "", "Command file could not be saved: " + reason, true);
        return false;
    }
    return true;
}

void TBrivelBasis_Form::Button_LoadCommandClick() {
    const QString f = QFileDialog::getOpenFileName(
        this, QString(), QString::fromStdString(gb_CommandOrdner), "command files (*.cmf)");
    if (!f.isEmpty() && QFileInfo::exists(f)) CommanderLaden(f.toStdString());
}

void TBrivelBasis_Form::Button_LoadCommandplusClick() {
    const QString f = QFileDialog::getOpenFileName(
        this, QString(), QString::fromStdString(gb_CommandOrdner), "command files (*.cmf)");
    if (!f.isEmpty() && QFileInfo::exists(f)) CommanderAnhaengen(f.toStdString());
}

// The dialog's own overwrite question is disabled, and the warning below asks instead. The file is
// written only when that question is confirmed or the file does not exist yet.
void TBrivelBasis_Form::Button_SaveCommandClick() {
    QFileDialog d(this, QString(), QString::fromStdString(gb_CommandOrdner),
                  "command files (*.cmf)");
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix("cmf");
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
    const std::string f = d.selectedFiles().front().toStdString();
    if (QFileInfo::exists(QString::fromStdString(f)) &&
        !messageBox(MessageKind::Warning, "", "Command file already exists - proceed anyway?",
                    false))
        return;
    CommanderSpeichern(f);
}

// Drags are accepted only from the left file tree.
bool TBrivelBasis_Form::CommanderDragOver(QObject* source) const {
    return source && source == static_cast<QObject*>(dateienLinks.baum);
}

// Only the first dragged entry is used. The command word is the label's text, except for two
// labels: the substack label builds it from the expert page, so size 5 with overlap 2 adds
// "substack_5_2 <folder>", and the project-folder label uses a fixed word.
void TBrivelBasis_Form::CLabel_DragDrop(QObject* source, QLabel* label) {
    if (!CommanderDragOver(source) || DragDateiliste.empty() || !label) return;
    const std::string f = DragDateiliste.front();
    if (!ordnerZulaessig(f)) {
        messageBox(MessageKind::Error, "", "This folder name cannot be used in a command line",
                   true);
        return;
    }
    const QString n = label->objectName();
    std::string wort = label->text().toStdString();
    if (n == "CLabel_substack")
        wort = "substack_" + std::to_string(seiteExpert.subStackGroesse->value()) + "_" +
               std::to_string(seiteExpert.subStackUeberlappung->value());
    else if (n == "CLabel_createprojectfolder")
        wort = "create-project-subfolder";
    CommanderZeileHinzufuegen(wort + " <" + f + ">");
}

void TBrivelBasis_Form::CommanderDragDrop(QObject* source) {
    if (!CommanderDragOver(source) || DragDateiliste.empty()) return;
    const std::string f = DragDateiliste.front();
    if (!ordnerZulaessig(f)) {
        messageBox(MessageKind::Error, "", "This folder name cannot be used in a command line",
                   true);
        return;
    }
    // A default command that contains ';' adds nothing. No space is inserted here, so any
    // separator before "<" has to come from gb_defaultCommand itself.
    if (gb_defaultCommand.find(';') != std::string::npos) return;
    CommanderZeileHinzufuegen(gb_defaultCommand + "<" + f + ">");
}

// On a right-click release, the line under the caret is parsed and the selection is cleared. If
// the line names a folder, that folder is opened in the left tree.
void TBrivelBasis_Form::CommanderMouseUp(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    QTextCursor c = seiteCommander.editor->textCursor();
    const CommanderZeile z = CommanderZeileZerlegen(c.block().text().toStdString());
    c.clearSelection();
    seiteCommander.editor->setTextCursor(c);
    if (!z.ordner.empty()) oeffneOrdnerLinks(z.ordner);
}
