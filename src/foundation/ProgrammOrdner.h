#pragma once
// Setting up and closing the program's log files: the program folder globals, the log folder
// "brivel" in the user's documents folder with the command log, and the run log of a stack.
#include <string>

// gb_ProgrammName = programPath, gb_AppOrdner = its folder with a trailing separator.
void ProgrammPfadSetzen(const std::string& programPath);

// gb_ProtokollOrdner, gb_CommandProtokollOrdner and gb_CommandOrdner = documents folder +
// "/brivel/" (the home folder when documents is empty), created when missing;
// gb_LogDateiNameRTF and gb_CommandLogDateiNameTXT in it; the command log is deleted and
// created anew in gb_CommandLogDatei. Throws std::runtime_error when it cannot be created.
void ProtokollOrdnerEinrichten(const std::string& documents);

// Saves the log window's whole content as rich text to gb_LogDateiNameRTF (nothing when that
// name is still empty). Throws std::runtime_error when the file cannot be written.
void ProgrammProtokollSpeichern();

// Start of a stack's run log in folder: an existing "log.txt" is deleted, a new one becomes
// gb_LogDatei, and the run-log mirror RichEd0 is cleared. Throws std::runtime_error when the
// file cannot be created.
void RunLogOeffnen(const std::string& folder);
// End of the run log: closes gb_LogDatei and sets it to null, saves RichEd0 as "log.rtf" in
// folder, deletes "log.txt" and saves the program log. When "log.rtf" cannot be saved,
// "log.txt" stays and std::runtime_error is thrown.
void RunLogSchliessen(const std::string& folder);
