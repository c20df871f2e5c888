#pragma once
// "Save as ..." of the image views and viewer windows, and the dialogs the viewers ask
// (replaceable, so tests answer them without a user).
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

class QWidget;
class TIEBitmap;

struct BildDialoge {
    // Save dialog starting in folder with name preset; the chosen full path or "" (cancelled).
    std::function<QString(QWidget* parent, const QString& folder, const QString& name)>
        speichernDatei;
    // Warning box with Yes and No; true for Yes.
    std::function<bool(QWidget* parent, const QString& text)> frageJaNein;
    // Information box with OK.
    std::function<void(QWidget* parent, const QString& text)> info;
    // Error box with OK.
    std::function<void(QWidget* parent, const QString& text)> fehler;
};

// The dialogs in use (Qt's boxes and file dialog until replaced).
BildDialoge& bildDialoge();
// Puts the Qt dialogs back.
void bildDialogeZuruecksetzen();

// Writes the image to the file atomically; false with a message.
using BildSpeichern = std::function<bool(const std::filesystem::path& file, std::string& error)>;

// Saves through the file layer (format by the extension, atomic).
BildSpeichern bildSpeichern(const TIEBitmap& bitmap);

// "Save as": the save dialog (default extension "tif", appended to a name without one) starts
// in initialDir with initialName. An existing file needs a Yes to "File already exists -
// proceed anyway?". A failed save shows an error box and leaves the file as it was. A
// confirmed dialog moves initialDir to the chosen file's folder. Returns the saved path, or
// an empty string when nothing was saved.
QString SpeichernUnter(QWidget* parent, QString& initialDir, const QString& initialName,
                       const BildSpeichern& speichern);
