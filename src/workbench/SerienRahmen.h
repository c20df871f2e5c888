#pragma once
// What the series file operations share: the backup folder and its copies, loading a file
// with what its rewrite keeps, writing it back, the working images, the log's end lines.
//
// Every operation reports through the installed BrivelHost (a NullHost when none is).
// A file is rewritten only when its backup is safe (automatic backup on) and the rewrite can
// carry it whole; otherwise it keeps its content and the run logs a red line and ends false.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "imaging/io/DateiAtomar.h"

// The backup folder of a series folder: folder/backup; a folder itself named backup (any
// letter case) is its own backup folder. One trailing separator is ignored.
std::filesystem::path SerienSicherungsOrdner(const std::string& folder);

// Status label colour while a series operation runs.
constexpr unsigned kSerienFarbeLaeuft = 0x00ABFAFC;  // RGB(252,250,171)

// Float text as the log writes durations: the shortest text that reads back exactly.
std::string SerienZahlText(double v);

// Contents stretched by (dx, dy) pixels and brought back to the image's size. A stretch of
// one axis alone is carried out (the library's stretch returns its source then).
void SerienStrecken(TIEBitmap& image, int dx, int dy);
// The same from a source into a destination, which gets the source's size and format (the
// source is not copied first); the two must be different bitmaps.
void SerienStrecken(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy);

class SerienLauf {
public:
    // Derives the backup folder of `folder` and creates it when automatic backup is on. A
    // folder that cannot be made is named, with its cause, at every file it then refuses.
    explicit SerienLauf(const std::string& folder);

    BrivelHost& host() { return *host_; }
    void pumpen() { host_->processMessages(); }
    // The working images: the main window's views, or images of the run without them.
    TIEBitmap& links();
    TIEBitmap& rechts();
    // Redraws a view after its image changed.
    void zeigen(BrivelHost::Ansicht a);
    void fitten(BrivelHost::Ansicht a) { host_->fitView(a); }
    // Empties both working images.
    void leeren();

    // Backup copy of file before it is changed. False (with a red line, and the run's error
    // flag set) when the file must not be rewritten: the copy failed, or the file lies in
    // the backup folder. Always true when automatic backup is off.
    bool sichern(const std::filesystem::path& file);

    // Loads file into dst with what a rewrite keeps. A failure logs "Error loading file " +
    // path in red, sets the error flag and leaves dst unchanged.
    bool laden(const std::filesystem::path& file, TIEBitmap& dst, BildDateiStand& stand);

    // "Unable to treat file ... because of file format" when the file holds what a rewrite
    // would lose. Red line, error flag.
    bool tragbar(const BildDateiStand& stand);

    // tragbar, then keinDng for the stand's path.
    bool schreibbar(const BildDateiStand& stand);

    // False with "Unable to save DNG files" (red line, error flag) for a .dng path.
    bool keinDng(const std::filesystem::path& file);

    // Writes image back under the stand's path (schreibbar is checked first). Red line with
    // the reason and the error flag on failure.
    bool schreiben(const BildDateiStand& stand, const TIEBitmap& image, bool aufrecht = false);

    // Red line and error flag; with a file, that file counts as refused.
    void fehler(const std::string& text);
    void fehler(const std::filesystem::path& file, const std::string& text);
    bool hatFehler() const { return fehler_; }
    // Files refused so far (each counted once, whatever it failed at).
    int abgelehnt() const { return static_cast<int>(abgelehnt_.size()); }

    // Seconds since the run started.
    double sekunden() const;
    const TDateTime& startZeit() const { return start_; }
    const std::filesystem::path& sicherungsOrdner() const { return sicherung_; }

private:
    TemporaereAufraeumRunde aufraeumen_;  // stale temporaries: once per folder and operation
    BrivelHost* host_;
    NullHost nullHost_;
    std::filesystem::path sicherung_;
    std::string sicherungFehler_;  // why the backup folder could not be made, or ""
    std::set<std::filesystem::path> abgelehnt_;
    TIEBitmap links_, rechts_;
    bool fehler_ = false;
    TDateTime start_;
    std::chrono::steady_clock::time_point start0_;
};

// "Number of refused images: " + the run's refused files, when there are any (after the count
// line, which counts the files visited).
void SerienAbgelehntZeile(const SerienLauf& lauf);

// End lines of an alignment run: rule, title + " completed at " + time, the count line
// and the refused line (when mitAnzahl), the duration, the per-image seconds (seconds / teiler
// when teiler > 0) and the memory line (when mitSpeicher).
void SerienEndzeilen(const SerienLauf& lauf, const std::string& titel, int anzahl, bool mitAnzahl,
                     int teiler, bool mitSpeicher);
