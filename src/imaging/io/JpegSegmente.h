#pragma once
// Walking the marker segments of a JPEG file held in memory.
#include <cstddef>
#include <cstdint>

// Big-endian 16-bit value at p.
inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Whether the marker starts a frame header (SOF0 .. SOF15 without DHT, JPG and DAC).
inline bool istSof(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Calls fn(marker, segment, length) for every marker segment before the scan data, segment
// pointing behind the length field and length counting only the segment's own bytes; fn returns
// false to stop. Stops without a call at the scan, at the end marker, at a segment that does not
// fit into size, and at once when data does not start with SOI. Fill bytes are skipped.
template <class Fn>
void jpegSegmente(const uint8_t* data, size_t size, Fn fn) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return;
    size_t pos = 2;
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;
        const size_t len = be16(data + pos + 2);
        if (len < 2 || pos + 2 + len > size) return;
        if (!fn(marker, data + pos + 4, len - 2)) return;
        pos += 2 + len;
    }
}
