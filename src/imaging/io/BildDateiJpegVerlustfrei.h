#pragma once
// Lossless JPEG rotation and flipping on the compressed data (TurboJPEG transforms).
#include <filesystem>
#include <string>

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
