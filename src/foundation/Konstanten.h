/*
 * Collects constants shared across the program: control-character strings, image-library error
 * codes and their messages, interface and log texts, and fixed pyramid and folder names. The
 * inline definitions give every translation unit the same single object.
 */
#pragma once
// Shared constant texts and error codes of the whole program.
#include <string>

// Control strings.
inline const std::string ascii_NL = "\r\n";
// ascii_Tab and ascii_TAB are two names for the same tab string.
inline const std::string ascii_Tab = "\t";
inline const std::string ascii_TAB = "\t";
// The string is built with an explicit length of 1, because a "\0" literal would stop at the NUL
// and give an empty string.
inline const std::string ascii_NUL = std::string(1, '\0');
inline const std::string ascii_ESC = "\x1b";

// Error codes of the image library (0 is success).
constexpr int ERR_BILDZUKLEIN = -200000;
// Each code is negative and distinct. The -2000… codes concern images and pixel formats; the
// -3000… codes concern masks and the filter array.
constexpr int ERR_PIXELFORMATDIFFERENT = -200001;
constexpr int ERR_DIMENSIONENDIFFERENT = -200002;
constexpr int ERR_PIXELFORMATFALSCH = -200013;
constexpr int ERR_QUELLPIXELFORMATFALSCH = -200014;
constexpr int ERR_ZIELPIXELFORMATFALSCH = -200015;
constexpr int ERR_HMAPPIXELFORMATFALSCH = -200016;
constexpr int ERR_ZUWENIGEBILDER = -2000120;
constexpr int ERR_MASKEFEHLT = -300000;
constexpr int ERR_MASKEPIXELFORMATFALSCH = -300001;
constexpr int ERR_QUELLMASKEPIXELFORMATFALSCH = -300002;
constexpr int ERR_ZIELMASKEPIXELFORMATFALSCH = -300003;
constexpr int ERR_MASKEDIMENSIONENDIFFERENT = -300004;
constexpr int ERR_FILTERARRAYDIMENSIONFALSCH = -300005;

// Their texts.
inline const std::string ERR_BILDZUKLEINS = "Image to small";
// Each text belongs to the code with the same name minus the final S. ERR_SONSTIGERFEHLERS has no
// matching code.
inline const std::string ERR_PIXELFORMATDIFFERENTS = "Pixel format differs";
inline const std::string ERR_DIMENSIONENDIFFERENTS = "Image sizes differs";
inline const std::string ERR_PIXELFORMATFALSCHS = "Cannot handle the pixel format.";
inline const std::string ERR_QUELLPIXELFORMATFALSCHS = "Cannot handle the source pixel format";
inline const std::string ERR_ZIELPIXELFORMATFALSCHS = "Cannot handle the target pixel format";
inline const std::string ERR_HMAPPIXELFORMATFALSCHS = "Wrong HMap pixel format";
inline const std::string ERR_ZUWENIGEBILDERS = "Not enough images selected";
inline const std::string ERR_MASKEFEHLTS = "Mask error";
inline const std::string ERR_MASKEPIXELFORMATFALSCHS = "Wrong mask pixel format (not ie16g)";
inline const std::string ERR_QUELLMASKEPIXELFORMATFALSCHS =
    "Wrong source mask pixel format (not ie16g)";
inline const std::string ERR_ZIELMASKEPIXELFORMATFALSCHS =
    "_Wrong target mask pixel format (not ie16g)";
inline const std::string ERR_MASKEDIMENSIONENDIFFERENTS = "Mask sizes differs";
inline const std::string ERR_FILTERARRAYDIMENSIONFALSCHS = "Wrong FilterArray format";
inline const std::string ERR_SONSTIGERFEHLERS = "Other error";

// Application texts.
inline const std::string FONT_PROTOKOLLS = "Courier New";
// Prompts shown while the user picks points.
inline const std::string TXT_KOPIERPUNKTES = "Select copy points";
inline const std::string TXT_LINKERPUNKTS = "Select left point";
inline const std::string TXT_RECHTERPUNKTS = "Select right point";
inline const std::string TXT_SYMBOLBILDS =
    "What you see here is a preliminary symbol image and not the final result!";
inline const std::string TXT_DAUERPROBILDS = " - Duration per image in seconds: ";
inline const std::string ERR_PROTOKOLLPRUEFENS = "Error occured! Please check the log.";
inline const std::string ERR_BILDLADENS = "Could not load image";
// Composed at start-up while the program folder is still unknown; the main window appends
// the folder when it shows the message.
inline const std::string ERR_DLLFEHLTS =
    "ielib64.DLL (64Bit Win) or ielib32.DLL (32Bit Win) not found. Please copy" + ascii_NL +
    "this file to working folder (in which brivel.exe is located)." + ascii_NL +
    "Without the DLL, some program functions are missing and errors can occur." +
    "Working folder is ";

// The P1 names include seven SUDiff bands, 0 to 6, matching the seven bands of the P1 rework mode.
inline const std::string PYR_MAPMITTEL1REDU1P1S = "Pyramid_MapMittel1redu1P1";
inline const std::string PYR_MAPMITTEL148P1S = "Pyramid_MapMittel148P1";
inline const std::string PYR_NNXWP1S = "Pyramid_nnXWP1";
inline const std::string PYR_SUDIFFSP1S = "PyramidSUDiffSP1";
inline const std::string PYR_SUDIFF0P1S = "PyramidSUDiff0P1";
inline const std::string PYR_SUDIFF1P1S = "PyramidSUDiff1P1";
inline const std::string PYR_SUDIFF2P1S = "PyramidSUDiff2P1";
inline const std::string PYR_SUDIFF3P1S = "PyramidSUDiff3P1";
inline const std::string PYR_SUDIFF4P1S = "PyramidSUDiff4P1";
inline const std::string PYR_SUDIFF5P1S = "PyramidSUDiff5P1";
inline const std::string PYR_SUDIFF6P1S = "PyramidSUDiff6P1";
// The S2 names include two SUDiff bands, 0 and 1, matching the two bands of the S2 rework mode.
inline const std::string PYR_MAPMITTEL1REDU1S2S = "Pyramid_MapMittel1redu1S2";
inline const std::string PYR_MAPMITTEL148S2S = "Pyramid_MapMittel148S2";
inline const std::string PYR_NNXWS2S = "Pyramid_nnXWS2";
inline const std::string PYR_SUDIFFSS2S = "PyramidSUDiffSS2";
inline const std::string PYR_SUDIFF0S2S = "PyramidSUDiff0S2";
inline const std::string PYR_SUDIFF1S2S = "PyramidSUDiff1S2";
// Plain folder names, with no separators, for joining onto a path.
inline const std::string ORDNER_WORKINGFILESS = "workingfiles";
inline const std::string ORDNER_PROJEKTS = "brivelproject";
inline const std::string ORDNER_SUBSTACKSS = "Substacks";
