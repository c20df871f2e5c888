#pragma once
// Writing one EXIF or IPTC text field of every file of a series.
//
// Fields: 0 EXIF title (XPTitle), 1 EXIF description, 2 IPTC title (2:5), 3 IPTC description
// (2:120), 4 IPTC keywords (2:25), 5 IPTC author (2:80), 6 IPTC copyright (2:116). The keywords
// are read as their entries joined by LF and written as one entry, line breaks and empty lines
// kept. The metadata block is rewritten in place, atomically; the pixels are never
// encoded again. IPTC values get LF line breaks, EXIF values CR LF.
#include <string>
#include <vector>

enum class MetaErgebnis {
    Geschrieben,
    Uebersprungen,  // the file's format cannot hold the field's block
    Fehler,         // the block could not be read or written; see error
};

// Mode: 0 append (old + new), 1 prepend (new + old), 2 replace all (new).
MetaErgebnis MetaDataAppendPrependNeu(const std::string& path, int field, int mode,
                                      const std::string& text, std::string& error);

// Every occurrence of oldText in the field replaced by newText, letter case ignored.
MetaErgebnis MetaDataReplaceOld(const std::string& path, int field, const std::string& oldText,
                                const std::string& newText, std::string& error);

// The run after the dialog: header, each file (action 0..2 through MetaDataAppendPrependNeu,
// 3 through MetaDataReplaceOld), red lines for files that failed, the end lines. Returns
// false when a file failed.
bool MetaDatenAusfuehren(const std::vector<std::string>& files, int action, int field,
                         const std::string& neu, const std::string& alt);
