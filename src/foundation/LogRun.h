#pragma once
// One stretch of equally formatted text of a log document.
#include <string>

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;

struct LogRun {
    std::string text;  // UTF-8; lines end in CR LF
    TFontStyles styles = 0;
    unsigned color = 0;  // 0x00BBGGRR
    std::string fontName;
    int height = 0;  // negative: pixels; positive: points; 0: default

    bool SameFormat(const LogRun& o) const {
        return styles == o.styles && color == o.color && fontName == o.fontName &&
               height == o.height;
    }
    bool operator==(const LogRun& o) const { return text == o.text && SameFormat(o); }
};
