// Our own reading of an XM module's synchronisation marks. libxmp drops effect W (type 0x20) on load, so the
// kit reads the pattern data itself: for each (pattern, row), the W parameter of the highest-numbered
// channel that carries one. Every read is bounds-checked: a short or corrupt file is an error, never a read
// outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

constexpr std::uint8_t kSyncEffect = 0x20;  // 'W'
// 'L', set envelope position. libxmp 4.5 reads outside its instrument table when a channel that has no
// valid instrument (none played yet, or one the module does not have) meets it, so the kit removes it
// before the player sees the module (found by fuzz/; the tests replay the input).
constexpr std::uint8_t kEnvelopePositionEffect = 0x15;

struct SyncTable {
  // marks[pattern][row]: the parameter 0..255, or -1 where the row has none.
  std::vector<std::vector<std::int16_t>> marks;
  int channels = 0;
  std::uint16_t version = 0;
  // Offsets of the bytes (effect type, and parameter where present) of every envelope-position effect:
  // zeroed, they read as no effect.
  std::vector<std::size_t> unsafe_effect_bytes;

  int at(int pattern, int row) const {
    if (pattern < 0 || pattern >= static_cast<int>(marks.size())) return -1;
    const auto& rows = marks[pattern];
    if (row < 0 || row >= static_cast<int>(rows.size())) return -1;
    return rows[row];
  }
};

enum class ScanResult { ok, not_xm, old_version, corrupt };

ScanResult scan_sync_marks(const std::uint8_t* data, std::size_t size, SyncTable& table);

}  // namespace kit
