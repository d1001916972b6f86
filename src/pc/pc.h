// The show's view of the PC: the current machine and its run-time library, and the platform services as
// free functions, the way period code called them. Hosts and tests install one machine at a time with
// pc::Session.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine.h"
#include "pc/runtime.h"

namespace pc {

Machine& machine();
Runtime& runtime();
bool has_machine();

// Installs a machine and a run-time library as the current ones for its lifetime.
class Session {
 public:
  Session(Machine& m, Runtime& rt);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  Machine* prev_machine_;
  Runtime* prev_runtime_;
};

// Ends the program with a status, from anywhere in the show (the sound kit's error exit, the host's
// abort). The entry point catches it; tests catch it to read the status.
struct ProgramExit {
  int status;
};

// Thrown at a safe point when the host has asked the machine to stop (Machine::request_stop): the show is
// ended from outside, and the sequencer catches it to shut down in order.
struct HostStop {
  int status;
};

// ---- platform services, on the current machine ----
inline std::uint8_t inp(std::uint16_t port) { return machine().inb(port); }
inline void outp(std::uint16_t port, std::uint8_t value) { machine().outb(port, value); }
// n values to the DAC's data port in turn, as n outp calls would write them.
inline void outp_dac_data(const std::uint8_t* values, std::size_t n) { machine().outb_dac_data(values, n); }
inline void disable_interrupts() { machine().cli(); }
inline void enable_interrupts() { machine().sti(); }
// Video BIOS interrupt 10h, function 00h.
inline void set_video_mode(std::uint8_t mode) { machine().bios_set_mode(mode); }
// Video memory at 0xA0000, through the bus.
inline void vram_copy(const std::uint8_t* frame) { machine().vram_copy(frame); }
inline void vram_fill(std::uint8_t value) { machine().vram_fill(value); }
inline void vram_write(std::size_t offset, const std::uint8_t* src, std::size_t n) {
  machine().vram_write(offset, src, n);
}
inline void vram_set(std::size_t offset, std::uint8_t value, std::size_t n) {
  machine().vram_set(offset, value, n);
}
inline void vram_shifted_rows(const std::uint8_t* src, const int* shift, std::uint8_t fill) {
  machine().vram_shifted_rows(src, shift, fill);
}
// DPMI 0204h and 0205h.
inline Vector dpmi_get_pm_vector(std::uint8_t n) { return machine().get_pm_vector(n); }
inline void dpmi_set_pm_vector(std::uint8_t n, Vector v) { machine().set_pm_vector(n, v); }

}  // namespace pc
