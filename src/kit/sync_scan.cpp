/*
 * Walks the module's bytes once, pattern by pattern, storing one sync parameter per row and the
 * offsets of envelope-position effects. Each pattern header gives the place and length of its
 * packed events, which are decoded in order because only an event's first byte tells how long it
 * is. A failure returns at once and leaves what was already stored, so the table is complete only
 * on ok.
 */
#include "kit/sync_scan.h"

#include <cstring>

namespace kit {
namespace {

constexpr char kXmId[] = "Extended Module: ";  // 17 bytes, compared exactly
constexpr std::size_t kIdLength = 17;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  // Subtracts rather than adds, so that a huge offset or n cannot wrap round and pass.
  bool has(std::size_t offset, std::size_t n) const { return offset <= size && n <= size - offset; }
  std::uint16_t u16(std::size_t o) const { return static_cast<std::uint16_t>(data[o] | data[o + 1] << 8); }
  std::uint32_t u32(std::size_t o) const {
    return static_cast<std::uint32_t>(data[o]) | static_cast<std::uint32_t>(data[o + 1]) << 8 |
           static_cast<std::uint32_t>(data[o + 2]) << 16 | static_cast<std::uint32_t>(data[o + 3]) << 24;
  }
};

}  // namespace

ScanResult scan_sync_marks(const std::uint8_t* data, std::size_t size, SyncTable& table) {
  const Reader in{data, size};
  if (!in.has(0, 80) || std::memcmp(data, kXmId, kIdLength) != 0) return ScanResult::not_xm;
  table.version = in.u16(58);
  if (table.version < 0x0104) return ScanResult::old_version;
  const std::uint32_t header_size = in.u32(60);
  const int channels = in.u16(68);
  const int patterns = in.u16(70);
  if (channels < 1 || channels > 64 || patterns > 256) return ScanResult::corrupt;
  table.channels = channels;
  table.marks.assign(patterns, {});

  // The header size counts from its own field at byte 60: a size of 276 puts the first pattern at
  // 336.
  std::size_t offset = 60 + static_cast<std::size_t>(header_size);
  for (int p = 0; p < patterns; ++p) {
    if (!in.has(offset, 9)) return ScanResult::corrupt;
    const std::uint32_t pattern_header = in.u32(offset);
    const int rows = in.u16(offset + 5);
    const std::size_t packed = in.u16(offset + 7);
    if (pattern_header < 9 || rows < 1 || rows > 256) return ScanResult::corrupt;
    const std::size_t start = offset + pattern_header;
    if (!in.has(start, packed)) return ScanResult::corrupt;
    auto& marks = table.marks[p];
    marks.assign(rows, -1);

    // Decode rows x channels events from the packed bytes; an event needs every byte its mask names.
    std::size_t at = start;
    const std::size_t end = start + packed;
    // A pattern with no packed bytes is empty, and its rows keep -1.
    for (int row = 0; row < rows && packed > 0; ++row) {
      for (int ch = 0; ch < channels; ++ch) {
        if (at >= end) return ScanResult::corrupt;
        std::uint8_t mask = data[at];
        std::uint8_t fields[5] = {0, 0, 0, 0, 0};
        std::size_t where[5] = {0, 0, 0, 0, 0};
        // With the high bit set, bits 0 to 4 name the fields that follow: 0x88 then 0x20 is an
        // effect type alone, whose parameter stays 0. Otherwise this byte is the note itself, so
        // at must not move.
        if (mask & 0x80) {
          ++at;
        } else {
          mask = 0x1F;  // an unpacked event: five bytes, note first
        }
        for (int f = 0; f < 5; ++f) {
          if (!(mask & (1u << f))) continue;
          if (at >= end) return ScanResult::corrupt;
          where[f] = at;
          fields[f] = data[at++];
        }
        // Higher channels come later in the row and so win.
        if ((mask & 0x08) && fields[3] == kSyncEffect) marks[row] = fields[4];
        if ((mask & 0x08) && fields[3] == kEnvelopePositionEffect) {
          table.unsafe_effect_bytes.push_back(where[3]);
          if (mask & 0x10) table.unsafe_effect_bytes.push_back(where[4]);
        }
      }
    }
    // Goes by the declared size, so packed bytes left after the last event are skipped.
    offset = end;
  }
  return ScanResult::ok;
}

}  // namespace kit
