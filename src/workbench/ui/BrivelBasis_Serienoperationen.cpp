#include "workbench/ui/BrivelBasis_Serienoperationen.h"

#include <QAbstractButton>
#include <QFileSystemModel>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/Farben.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "stacking/Dateienbeschneiden.h"
#include "windows/MonoForm_Form.h"
#include "workbench/SerieAusrichten.h"
#include "workbench/SerieGeometrie.h"
#include "workbench/SerieMetadaten.h"
#include "workbench/Umbenennen.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/MRename_Form.h"
#include "workbench/ui/MetaData_Form.h"

#include <QButtonGroup>
#include <QPlainTextEdit>

namespace {

using SerienOperation = std::function<bool(const std::vector<std::string>&, const std::string&)>;

// The series button frame: start line, the operation, its closing block (the run frame writes
// the second one), the error box after a false result. An operation that writes its own
// closing block (eigenerAbschluss) takes the place of the frame's first one, so that the log
// shows the block twice in every case.
void SerieStarten(TBrivelBasis_Form& f, const std::string& wort, const std::string& startZeile,
                  const SerienOperation& operation, bool eigenerAbschluss = false) {
    f.setInfoLinksText("");
    f.setInfoLinksColor(RGBFarbe(245, 245, 245));
    f.oben.info->repaint();
    LaufArt art;
    art.operation = wort;
    f.LaufStarten(art, [&](LaufKontext& k) {
        if (!startZeile.empty()) Protokoll(startZeile);
        f.setInfoLinksColor(RGBFarbe(250, 251, 187));
        f.processMessages();
        const bool ergebnis = operation(k.dateien, gb_aktFolderLinks);
        if (!eigenerAbschluss) EndeProtokoll_infolinks(flagb_abbruch);
        if (!ergebnis) {
            f.messageBox(BrivelHost::MessageKind::Error, "Error", ERR_PROTOKOLLPRUEFENS, true);
            k.fehlgeschlagen = true;
            k.boxGezeigt = true;
        }
        f.setProgress(0);
    });
}

void verbinde(TBrivelBasis_Form& f, const char* name, std::function<void()> handler) {
    if (auto* b = f.findChild<QAbstractButton*>(name))
        QObject::connect(b, &QAbstractButton::clicked, &f, [handler] { handler(); });
}

int geometrieCode(const std::string& button) {
    if (button == "Button_AlleHKippen") return 1;
    if (button == "Button_AlleVKippen") return 2;
    if (button == "Button_AlleRechtsDrehen") return 3;
    if (button == "Button_AlleLinksDrehen") return 4;
    return 5;
}

// The selection in the order the list shows it (the order buttons do not apply).
std::vector<std::string> listenReihenfolge(TBrivelBasis_Form& f,
                                           const std::vector<std::string>& dateien) {
    std::vector<std::string> v = dateien;
    if (f.steuerung.obenUnten && !f.steuerung.obenUnten->isChecked())
        std::reverse(v.begin(), v.end());
    return v;
}

// A rename moves each file of its folder once or twice. A file model that watches the folder
// reads it whole again after every change the window's events pass on, so a run over
// thousands of files that lets the window repaint would crawl. While the run works no file
// model of the window watches; afterwards each reads again the folders it shows (the list its
// root, the tree its root and every open folder) and watches them again.
class OrdnerOhneWache {
public:
    explicit OrdnerOhneWache(TBrivelBasis_Form& f)
        : seiten_{{{f.dateienLinks.dateiModell, nullptr},
                   {f.dateienRechts.dateiModell, nullptr},
                   {f.dateienLinks.ordnerModell, f.dateienLinks.baum},
                   {f.dateienRechts.ordnerModell, f.dateienRechts.baum}}} {
        for (const auto& [m, baum] : seiten_)
            if (m) m->setOption(QFileSystemModel::DontWatchForChanges, true);
    }
    ~OrdnerOhneWache() {
        for (const auto& [m, baum] : seiten_) {
            if (!m) continue;
            m->setOption(QFileSystemModel::DontWatchForChanges, false);
            // A model reads a folder again when it is fetched after it was its root.
            const QString wurzel = m->rootPath();
            QStringList offen;
            if (baum) offenSammeln(*baum, baum->rootIndex(), offen);
            for (const QString& o : offen) m->setRootPath(o);
            m->setRootPath(QString());
            m->setRootPath(wurzel);
            for (const QString& o : offen) {
                const QModelIndex i = m->index(o);
                if (m->canFetchMore(i)) m->fetchMore(i);
            }
        }
    }
    OrdnerOhneWache(const OrdnerOhneWache&) = delete;
    OrdnerOhneWache& operator=(const OrdnerOhneWache&) = delete;

private:
    // The folders open in a tree.
    static void offenSammeln(const QTreeView& baum, const QModelIndex& eltern, QStringList& out) {
        auto* m = static_cast<QFileSystemModel*>(baum.model());
        for (int r = 0; r < m->rowCount(eltern); ++r) {
            const QModelIndex i = m->index(r, 0, eltern);
            if (!baum.isExpanded(i)) continue;
            out << m->filePath(i);
            offenSammeln(baum, i, out);
        }
    }

    std::array<std::pair<QFileSystemModel*, QTreeView*>, 4> seiten_;
};

void UmbenennenClick(TBrivelBasis_Form& f) {
    f.setInfoLinksText("");
    f.setInfoLinksColor(RGBFarbe(245, 245, 245));
    f.oben.info->repaint();
    LaufArt art;
    art.operation = "rename";
    f.LaufStarten(art, [&](LaufKontext& k) {
        UmbenennenLaufBeginnen();
        UmbenennenErgebnis e;
        if (MRename_Form && MRename_Form->exec() == 1) {
            OrdnerOhneWache ohneWache(f);
            DateienUmbenennenAusfuehren(listenReihenfolge(f, k.dateien), MRename_Form->Regel(), &e);
        }
        // Only a file renamed (by the run or by the recovery it started with) may leave the
        // views showing a name that is gone.
        UmbenennenLaufBeenden(e.umbenannt + e.wiederhergestellt > 0);
        // A refused file ends the run as a failed series operation: red label, error box.
        k.fehlgeschlagen = e.fehler;
    });
}

void MetadatenClick(TBrivelBasis_Form& f) {
    if (f.anzahlAusgewaehlt() < 2) return;  // no message
    LaufArt art;
    art.operation = "change metadata";
    f.LaufStarten(art, [&](LaufKontext& k) {
        if (!MetaData_Form || MetaData_Form->exec() != 1) return;
        const bool ok =
            MetaDatenAusfuehren(k.dateien, MetaData_Form->Radio_ActionGruppe->checkedId(),
                                MetaData_Form->Radio_MetaDataGruppe->checkedId(),
                                MetaData_Form->Memo_MetaNeu->toPlainText().toStdString(),
                                MetaData_Form->Memo_MetaAlt->toPlainText().toStdString());
        if (!ok) f.messageBox(BrivelHost::MessageKind::Error, "Error", ERR_PROTOKOLLPRUEFENS, true);
    });
}

BeschneidenAuswahl fensterAuswahl(const std::string& datei) {
    BeschneidenAuswahl a;
    if (!MonoForm_Form) return a;
    MonoForm_Form->AuswahlVorbereiten(datei);
    a.ergebnis = MonoForm_Form->exec();
    a.oben = MonoForm_Form->getSelOben();
    a.links = MonoForm_Form->getSelLinks();
    a.unten = MonoForm_Form->getSelUnten();
    a.rechts = MonoForm_Form->getSelRechts();
    return a;
}

std::function<BeschneidenAuswahl(const std::string&)>& auswahlFrage() {
    static std::function<BeschneidenAuswahl(const std::string&)> frage = fensterAuswahl;
    return frage;
}

void BeschneidenClick(TBrivelBasis_Form& f) {
    SerieStarten(f, "image geometry", "cropping image",
                 [](const std::vector<std::string>& files, const std::string& ordner) {
                     if (files.empty()) return true;
                     const BeschneidenAuswahl a = auswahlFrage()(files.front());
                     if (a.ergebnis != 1) {
                         // A cancelled selection touches no file and is no error.
                         flagb_abbruch = true;
                         return true;
                     }
                     return Dateienbeschneiden(files, ordner, a.links, a.oben, a.rechts, a.unten);
                 });
}

}  // namespace

void setBeschneidenAuswahlFrage(std::function<BeschneidenAuswahl(const std::string&)> frage) {
    auswahlFrage() = frage ? std::move(frage) : fensterAuswahl;
}

void SerienKnoepfeVerbinden(TBrivelBasis_Form& form) {
    TBrivelBasis_Form* f = &form;
    struct Ausrichtung {
        const char* button;
        const char* wort;
        const char* start;
        bool (*operation)(const std::vector<std::string>&, const std::string&);
    };
    static const Ausrichtung kAusrichtungen[] = {
        {"Button_SerieScaleSE", "scaleSE", "Start SE scaling images", &AlleScaleSETask},
        {"Button_SerieScaleSI", "scaleSI", "Start SI scaling images", &AlleScaleSI},
        {"Button_SerieShiftSE", "shiftSE", "", &AlleShiftSETask},
        {"Button_SerieShiftSI", "shiftSI", "Start SI shifting images", &AlleShiftSI},
    };
    for (const Ausrichtung& a : kAusrichtungen)
        verbinde(form, a.button, [f, a] { SerieStarten(*f, a.wort, a.start, a.operation); });

    for (const char* name : {"Button_AlleHKippen", "Button_AlleVKippen", "Button_AlleRechtsDrehen",
                             "Button_AlleLinksDrehen", "Button_Alle180Drehen"}) {
        const int code = geometrieCode(name);
        verbinde(form, name, [f, code] {
            SerieStarten(
                *f, "image geometry", "modifying image geometry",
                [code](const std::vector<std::string>& files, const std::string& ordner) {
                    return AlleGeometrie(files, ordner, code);
                },
                true);
        });
    }
    verbinde(form, "Button_AlleSkalieren", [f] {
        const int v = f->seiteExpert.skalierung ? f->seiteExpert.skalierung->value() : 1998;
        const bool breite =
            !f->seiteExpert.skalierungHoehe || !f->seiteExpert.skalierungHoehe->isChecked();
        SerieStarten(
            *f, "image geometry", "modifying image size",
            [v, breite](const std::vector<std::string>& files, const std::string& ordner) {
                return AlleSkalieren(files, ordner, breite ? v : 0, breite ? 0 : v);
            },
            true);
    });
    verbinde(form, "Button_Beschneiden", [f] { BeschneidenClick(*f); });
    verbinde(form, "Button_Umbenennen", [f] { UmbenennenClick(*f); });
    verbinde(form, "Button_ChangeMetadata", [f] { MetadatenClick(*f); });
}
