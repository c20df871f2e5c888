#pragma once
// Reads rich-text (RTF) documents: their formatted text runs or just their plain text.
// Paragraph and line breaks become CR LF.
//
// The reader trusts no number of the document: font and colour tables keep at most 4096
// entries (by index, whatever the numbers), font names are cut to 255 bytes, and \u outside
// Unicode gives U+FFFD. A document is refused, with a reason, when its groups nest deeper
// than 1000 levels or its runs would take more than 16 bytes per input byte plus 1 MB.
#include <string>
#include <vector>

#include "foundation/LogRun.h"

// True when content starts like a rich-text document ("{\rtf").
bool IsRtf(const std::string& content);

// The runs or the plain text of a document; false with the reason for a refused one.
bool RtfLesen(const std::string& rtf, std::vector<LogRun>& runs, std::string& reason);
bool RtfTextLesen(const std::string& rtf, std::string& text, std::string& reason);
// Plain text of a file's content: RTF is converted, anything else is taken unchanged.
bool RtfOderTextZuText(const std::string& content, std::string& text, std::string& reason);

// As above for trusted documents; a refused one throws std::runtime_error with the reason.
std::vector<LogRun> RtfToRuns(const std::string& rtf);
std::string RtfToPlainText(const std::string& rtf);
