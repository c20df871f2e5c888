#pragma once
// Reads rich-text (RTF) documents: their formatted text runs or just their plain text.
// Paragraph and line breaks become CR LF.
#include <string>
#include <vector>

#include "foundation/LogRun.h"

// True when content starts like a rich-text document ("{\rtf").
bool IsRtf(const std::string& content);
std::vector<LogRun> RtfToRuns(const std::string& rtf);
std::string RtfToPlainText(const std::string& rtf);
// Plain text of a file's content: RTF is converted, anything else is returned unchanged.
std::string RtfOderTextZuText(const std::string& content);
