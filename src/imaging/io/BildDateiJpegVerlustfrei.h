#pragma once
// Lossless JPEG rotation and flipping on the compressed data (TurboJPEG transforms).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class JpegTransform {
    FlipHorizontal,
    FlipVertical,
    Rotate90,
    Rotate180,
    Rotate270
};  // turns clockwise

// Transforms the JPEG file in place without re-encoding it; its metadata segments are kept.
// Edge blocks that cannot be transformed losslessly are trimmed. The file is replaced
// atomically; false with a message naming the file when it is no JPEG or cannot be changed.
bool JpegLosslessTransform(const std::filesystem::path& file, JpegTransform transform,
                           std::string& error);

// The transform on JPEG bytes in memory: out gets the transformed file. copyMarkers false leaves
// out the metadata segments (the caller splices them in). Any decoder warning counts as damaged
// data and fails. Safe to run on several files at once.
bool JpegLosslessTransformBytes(const std::vector<uint8_t>& bytes, JpegTransform transform,
                                bool copyMarkers, std::vector<uint8_t>& out, std::string& reason);
