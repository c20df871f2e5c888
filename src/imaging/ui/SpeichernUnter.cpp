/*
 * Runs the "Save as" flow through a replaceable set of dialog callbacks, which are Qt's file
 * dialog and message boxes by default. SpeichernUnter asks bildDialoge() for a path, completes and
 * checks it, then hands it to a BildSpeichern callable. bildSpeichern builds that callable around
 * the file layer's SaveImageFile for one bitmap.
 */
#include "imaging/ui/SpeichernUnter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "imaging/io/BildDatei.h"

namespace {

BildDialoge qtDialoge() {
    BildDialoge d;
    d.speichernDatei = [](QWidget* parent, const QString& folder, const QString& name) {
        QFileDialog dlg(parent, "Save as", folder);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix("tif");
        // The overwrite question is asked afterwards, in the program's own words.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        dlg.setNameFilters({"Images (*.tif *.tiff *.jpg *.jpeg *.png *.bmp)", "All files (*)"});
        if (!name.isEmpty()) dlg.selectFile(name);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
        return dlg.selectedFiles().first();
    };
    d.frageJaNein = [](QWidget* parent, const QString& text) {
        return QMessageBox::warning(parent, "Brivel", text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };
    d.info = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, "Brivel", text, QMessageBox::Ok);
    };
    d.fehler = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, "Brivel", text, QMessageBox::Ok);
    };
    return d;
}

}  // namespace

BildDialoge& bildDialoge() {
    // Built on first use. Tests may overwrite its members, and bildDialogeZuruecksetzen assigns a
    // fresh Qt set over this same object, so references already taken to it stay valid.
    static BildDialoge d = qtDialoge();
    return d;
}

void bildDialogeZuruecksetzen() { bildDialoge() = qtDialoge(); }

BildSpeichern bildSpeichern(const TIEBitmap& bitmap) {
    // The lambda keeps only a reference to bitmap, so the bitmap must outlive every call of the
    // returned function.
    return [&bitmap](const std::filesystem::path& file, std::string& error) {
        return SaveImageFile(file, bitmap, error);
    };
}

QString SpeichernUnter(QWidget* parent, QString& initialDir, const QString& initialName,
                       const BildSpeichern& speichern) {
    QString name = bildDialoge().speichernDatei(parent, initialDir, initialName);
    if (name.isEmpty()) return {};
    // Covers dialogs that return a name without an extension: "scan" becomes "scan.tif".
    if (QFileInfo(name).suffix().isEmpty()) name += ".tif";
    // The folder is remembered before the overwrite question, so it moves even when the user then
    // answers No.
    initialDir = QFileInfo(name).absolutePath();
    if (QFileInfo::exists(name) &&
        !bildDialoge().frageJaNein(parent, "File already exists - proceed anyway?"))
        return {};
    std::string error;
    if (!speichern(std::filesystem::path(name.toStdString()), error)) {
        bildDialoge().fehler(parent, QString::fromStdString(error));
        return {};
    }
    return name;
}
