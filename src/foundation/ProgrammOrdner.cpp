/*
 * Fills the global folder and file-name strings and opens or closes the log files named by them.
 * Folder strings always end in '/', so file names are appended to them directly. RunLogOeffnen and
 * RunLogSchliessen bracket one stack's run: the first opens log.txt and clears the run-log mirror,
 * the second saves the mirror as log.rtf, drops log.txt and saves the program log.
 */
#include "foundation/ProgrammOrdner.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "foundation/SystemUtils.h"

namespace fs = std::filesystem;

namespace {
std::string mitTrenner(const fs::path& p) {
    std::string s = p.string();
    // Adds a separator only when the string does not already end in one, so appended file names
    // never get a doubled '/'.
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}
}  // namespace

void ProgrammPfadSetzen(const std::string& programPath) {
    gb_ProgrammName = programPath;
    gb_AppOrdner = mitTrenner(fs::path(programPath).parent_path());
}

void ProtokollOrdnerEinrichten(const std::string& documents) {
    std::string base = documents;
    if (base.empty()) base = getPfadSys(SysOrdner::Heim);
    const std::string ordner = mitTrenner(fs::path(base) / "brivel");
    std::error_code ec;
    // An error while creating the folder is not reported here.
    fs::create_directories(ordner, ec);
    gb_ProtokollOrdner = ordner;
    gb_CommandProtokollOrdner = ordner;
    gb_CommandOrdner = ordner;
    gb_LogDateiNameRTF = gb_ProtokollOrdner + "log.rtf";
    gb_CommandLogDateiNameTXT = gb_CommandProtokollOrdner + "Commandlog.txt";
    // The old command log is released first, so it is closed before a new file of the same name is
    // created.
    gb_CommandLogDatei.reset();
    gb_CommandLogDatei = TextWriter::CreateNew(gb_CommandLogDateiNameTXT);
}

void ProgrammProtokollSpeichern() {
    if (gb_LogDateiNameRTF.empty()) return;
    ProtokollRichEd().SaveToRtf(gb_LogDateiNameRTF);
}

void RunLogOeffnen(const std::string& folder) {
    gb_LogDatei.reset();
    gb_LogDatei = TextWriter::CreateNew(fs::path(folder) / "log.txt");
    RichEd0Dokument().Clear();
}

void RunLogSchliessen(const std::string& folder) {
    if (gb_LogDatei) {
        // gb_LogDatei becomes null before Close, so the log sink no longer writes to this file.
        std::unique_ptr<TextWriter> w = std::move(gb_LogDatei);
        w->Close();
    }
    // log.txt goes only once log.rtf holds the run: a failed save keeps it.
    RichEd0Dokument().SaveToRtf(fs::path(folder) / "log.rtf");
    std::error_code ec;
    fs::remove(fs::path(folder) / "log.txt", ec);
    // Reached only after log.rtf was saved; when that save throws, neither log.txt is removed nor
    // the program log saved.
    ProgrammProtokollSpeichern();
}
