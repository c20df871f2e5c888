#pragma once
// Process-wide globals of a program run: log writers and indentation, folders and file names,
// the run parameters copied from the main window, and the run-state flags.
// Read and written on the GUI thread only (the cancel flag is atomic so that it may be polled
// anywhere).
#include <atomic>
#include <memory>
#include <string>

#include "foundation/TextWriter.h"

// Log files and folders.
extern std::unique_ptr<TextWriter> gb_LogDatei;         // "log.txt" of the running stack, or null
extern std::unique_ptr<TextWriter> gb_CommandLogDatei;  // "Commandlog.txt", or null
extern std::string gb_Einzug;                           // gb_Einzugnum TAB characters
extern int gb_Einzugnum;                                // indentation level, never below 0
extern std::string gb_Autor;
extern std::string gb_Copyright;
extern std::string gb_AppOrdner;  // program folder with a trailing separator
extern std::string gb_ProgrammName;
extern std::string gb_ProtokollOrdner;
extern std::string gb_CommandProtokollOrdner;
extern std::string gb_CommandOrdner;
extern std::string gb_LogDateiNameRTF;
extern std::string gb_CommandLogDateiNameTXT;
extern std::string gb_aktFolderLinks;
extern std::string gb_aktFolderRechts;
extern std::string gb_defaultCommand;  // "pyramid " until the main window sets it

// Run parameters.
extern int gb_StackSchaerfe;
extern int gb_StackStruktur;
extern int gb_StackRauschRed;
extern bool gflag_StackScaleSE;
extern bool gflag_StackScaleSI;
extern bool gflag_StackShiftSI;
extern int gb_FocusSubStackSize;
extern int gb_FocusSubStackOverlap;
extern bool gflag_16BitRGB;
extern bool gflag_AutomaticBackup;
extern bool gflag_DateTimeFiles;
extern bool gflag_InitialEinpassen;

// Run-state flags.
extern std::atomic<bool> flagb_abbruch;  // cancel request (Esc)
extern bool gflag_aktion;                // a long operation or a Commander run is in progress
extern bool flagb_commander;             // a Commander run is in progress
extern bool flagb_HDRaktiv;              // a Commander line runs the HDR stack
extern bool gflag_retusche;              // retouch mode of the main window's views
extern bool gb_ctrldown;                 // Ctrl held: drag and drop copies
