// The recorder's log: one JSON object a line, in the order things happened. A displayed frame:
//   {"frame":12,"t":171220000,"mode":"13h","sync":-1,"vram":"<16 hex digits>","dac":"<16 hex digits>"}
// with t the emulated time of the latch in nanoseconds, sync the value of the kit's last information
// record, and the FNV-1a 64-bit hashes of the 64,000 bytes of video memory and the 768 bytes of the DAC.
// An event: {"event":"open","file":"tonvex.001","t":...}, {"event":"mark","value":2,"t":...} (t: when the
// mark was heard), {"event":"esc","t":...}, {"event":"limit","t":...}, {"event":"mode",
// "mode":"13h","t":...}, {"event":"play","t":...}, {"event":"banner","t":...}, {"event":"exit","status":0,
// "t":...}. Lines come in the order the recorder learns of things; a mark's line is written when the
// show's poll takes it, so its t (when it was heard) may be earlier than the line before it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/capture/log_writer.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace host {

std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t n);
// The hashes of four blocks of n bytes each, as fnv1a64 gives them one by one. Each hash is a chain of
// dependent multiplications; four chains side by side keep the multiplier busy, about four times as fast.
void fnv1a64_four(const std::uint8_t* const data[4], std::size_t n, std::uint64_t out[4]);
// 16 lower-case hex digits.
std::string hash_hex(std::uint64_t h);
// "13h", "03h": a video mode as the BIOS numbers it.
std::string mode_name(std::uint8_t mode);

class CaptureLog {
 public:
  CaptureLog() = default;
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;

  bool open(const std::string& path, std::string& error);
  void frame(const pc::DisplayedFrame& frame, std::int32_t sync);
  void event(const pc::ShowEvent& e, pc::Nanos t);
  void mark(std::int32_t value, pc::Nanos heard);
  void mode(std::uint8_t mode, pc::Nanos t);
  bool close(std::string& error);
  // The first write that failed, as "FILE: reason", or empty.
  std::string error() const { return writer_.error(); }

 private:
  // The DAC's hash, worked out again only when the colours changed.
  std::string_view dac_hash(const pc::DisplayedFrame& frame);

  LogWriter writer_;
  bool have_last_ = false;
  std::array<char, 16> last_dac_hash_{};
  std::string head_, tail_;  // a frame's line around its hash
};

// A decimal integer, optionally negative, that fits 64 bits with room to spare (what the log writes as a
// number: at most 18 characters).
bool is_integer_text(const std::string& s);

// An event's line, without its newline; exposed for tests.
std::string event_json(const pc::ShowEvent& e, pc::Nanos t);

}  // namespace host
