#pragma once
// UTF-8 texts of the series operations: code points and case-blind replacing.
#include <string>

std::u32string Utf8ZuU32(const std::string& s);
std::string U32ZuUtf8(const std::u32string& s);

// Every occurrence of alt replaced by neu, letter case ignored (per code point); an empty
// alt changes nothing.
std::u32string ErsetzenOhneFall(const std::u32string& s, const std::u32string& alt,
                                const std::u32string& neu);
std::string ErsetzenOhneFall(const std::string& s, const std::string& alt, const std::string& neu);

// Line breaks (CR LF, CR, LF) all made LF, or all made CR LF.
std::string ZeilenLF(const std::string& s);
std::string ZeilenCRLF(const std::string& s);
