// The recorder's log: one JSON object a line, in the order things happened. A displayed frame:
//   {"frame":12,"t":171220000,"mode":"13h","sync":-1,"vram":"<16 hex digits>","dac":"<16 hex digits>"}
// with t the emulated time of the latch in nanoseconds, sync the value of the kit's last information
// record, and the FNV-1a 64-bit hashes of the 64,000 bytes of video memory and the 768 bytes of the DAC.
// An event: {"event":"open","file":"tonvex.001","t":...}, {"event":"mark","value":2,"t":...} (t: when the
// mark was heard), {"event":"esc","t":...} ("cause":"limit" when --until pressed it), {"event":"mode",
// "mode":"13h","t":...}, {"event":"play","t":...}, {"event":"banner","t":...}, {"event":"exit","status":0,
// "t":...}.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/machine.h"

namespace host {

std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t n);
// 16 lower-case hex digits.
std::string hash_hex(std::uint64_t h);
// "13h", "03h": a video mode as the BIOS numbers it.
std::string mode_name(std::uint8_t mode);

class CaptureLog {
 public:
  CaptureLog() = default;
  ~CaptureLog();
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;

  bool open(const std::string& path, std::string& error);
  void frame(const pc::DisplayedFrame& frame, std::int32_t sync);
  // One of the run-time library's or the host's events, as its text ("open tonvex.001", "exit 0", ...).
  void event(const std::string& text, pc::Nanos t);
  void mark(std::int32_t value, pc::Nanos heard);
  void mode(std::uint8_t mode, pc::Nanos t);
  bool close(std::string& error);

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
};

// The JSON form of an event's text (without the closing brace's time field); exposed for tests.
std::string event_json(const std::string& text, pc::Nanos t);

}  // namespace host
