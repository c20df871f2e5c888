/*
 * Defines the storage for the process-wide globals declared in BrivelGlobals.h, each with its
 * start value. The log writers start null, the folder and file names empty, the run parameters at
 * 0 and every flag cleared.
 */
#include "foundation/BrivelGlobals.h"

std::unique_ptr<TextWriter> gb_LogDatei;
std::unique_ptr<TextWriter> gb_CommandLogDatei;
std::string gb_Einzug;
// Starts at 0 to match the empty gb_Einzug, so the indentation text and its level agree before any
// logging.
int gb_Einzugnum = 0;
std::string gb_Autor;
std::string gb_Copyright;
std::string gb_AppOrdner;
std::string gb_ProgrammName;
std::string gb_ProtokollOrdner;
std::string gb_CommandProtokollOrdner;
std::string gb_CommandOrdner;
std::string gb_LogDateiNameRTF;
std::string gb_CommandLogDateiNameTXT;
std::string gb_aktFolderLinks;
std::string gb_aktFolderRechts;
std::string gb_defaultCommand = "pyramid ";

int gb_StackSchaerfe = 0;
int gb_StackStruktur = 0;
int gb_StackRauschRed = 0;
bool gflag_StackScaleSE = false;
bool gflag_StackScaleSI = false;
bool gflag_StackShiftSI = false;
int gb_FocusSubStackSize = 0;
int gb_FocusSubStackOverlap = 0;
bool gflag_16BitRGB = false;
bool gflag_AutomaticBackup = false;
bool gflag_DateTimeFiles = false;
bool gflag_InitialEinpassen = false;

std::atomic<bool> flagb_abbruch{false};
bool gflag_aktion = false;
bool flagb_commander = false;
bool flagb_HDRaktiv = false;
bool gflag_retusche = false;
bool gb_ctrldown = false;
