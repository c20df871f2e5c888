// The Commander page: the two run buttons over the core run.
#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QSlider>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "workbench/Commander.h"
#include "workbench/ui/BrivelBasis_Form.h"

namespace {

QColor alsQColor(unsigned c) { return QColor(FarbeRot(c), FarbeGruen(c), FarbeBlau(c)); }

}  // namespace

void TBrivelBasis_Form::connectCommander() {
    for (const char* name : {"Button_CheckAllCommands", "Button_ProcessAllCommands"}) {
        auto* b = findChild<QAbstractButton*>(name);
        if (!b) continue;
        connect(b, &QAbstractButton::clicked, this, [this, b] { Button_AllCommandsClick(b); });
    }
}

void TBrivelBasis_Form::Button_AllCommandsClick(QObject* sender) {
    setBrivelParameters();
    disenableControls(false);
    const std::string folder = baumOrdnerLinks();
    gflag_retusche = false;
    switchRetuscheControls();

    // The lines as they stand now; edits during the run do not reach it.
    std::vector<std::string> lines;
    const QTextDocument* doc = Commander->document();
    if (!Commander->toPlainText().isEmpty())
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            lines.push_back(b.text().toStdString());

    CommanderUmgebung env;
    env.infoText = [this] { return Label_Commanderinfo->text().toStdString(); };
    env.setInfoText = [this](const std::string& t) {
        Label_Commanderinfo->setText(QString::fromStdString(t));
        Label_Commanderinfo->repaint();
    };
    env.setInfoFarbe = [this](unsigned c) {
        QPalette p = Label_Commanderinfo->palette();
        p.setColor(QPalette::Window, alsQColor(c));
        Label_Commanderinfo->setPalette(p);
        Label_Commanderinfo->repaint();
    };
    env.setStruktur = [this](int v) { Track_StackStruktur->setValue(v); };
    env.setSchaerfe = [this](int v) { Track_StackSchaerfe->setValue(v); };
    env.trackMaximum = [this] { return Track_StackStruktur->maximum(); };
    env.parameterKopieren = [this] { setBrivelParameters(); };
    env.hdrWerte = [this](int& fak, int& max, int& structure) {
        fak = Track_HDRfak->value();
        max = Track_HDRfak->maximum();
        structure = Track_HDRStructure->value();
    };
    env.protokollZeigen = [this] { MainMenu_ProtokollFensterClick(); };
    env.steuerungFreigeben = [this](bool on) { disenableControls(on); };
    env.nameRechtsLoeschen = [this] { setNameRechts("", 0); };

    const bool process = sender && sender->objectName() == "Button_ProcessAllCommands";
    try {
        doAllCommands(lines, process, env, CommanderStandardOperationen());
    } catch (...) {
        // The run logged what it could; the window must come back usable.
    }
    if (!folder.empty()) oeffneOrdnerLinks(folder);
    disenableControls(true);
}
