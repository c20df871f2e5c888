#pragma once
// Helpers shared by the image file readers and writers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"

// Checks a header's size against the load limit (and the bitmap's int row length).
bool DateiGroesseErlaubt(int64_t width, int64_t height, std::string& reason);

// Reads a whole file; false with a reason when it cannot be opened or read.
bool DateiLesen(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                std::string& reason);

// Writes bytes to an existing (temporary) file, replacing its content.
bool DateiBytesSchreiben(const std::filesystem::path& file, const uint8_t* data, size_t size,
                         std::string& reason);

// An 8-bit copy for writers without 16-bit or 1-bit support: colour formats become ie24RGB,
// grey formats ie8g (16-bit samples keep their high byte, 1-bit pixels become 0 / 255).
// false for formats without an 8-bit form (ie32f and the rest).
bool DateiAls8Bit(const TIEBitmap& src, TIEBitmap& dst);

// Text of a pixel format for messages.
std::string DateiFormatName(TIEPixelFormat format);
