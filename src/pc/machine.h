// The emulated PC: VGA (video memory, DAC, mode, retrace), keyboard controller, interrupt controller, the
// protected-mode vector table, and the emulated clock. Pure machine state and rules: no SDL, no OS calls, no
// wall clock. A host connects one machine to the world through MachineHost.
//
// The show reaches the machine only through the free functions in pc.h, which act on the current machine.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "pc/clock.h"
#include "pc/scan_codes.h"

namespace pc {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr std::size_t kFrameBytes = 64'000;
constexpr std::size_t kPaletteBytes = 768;

constexpr std::uint8_t kModeText = 0x03;
constexpr std::uint8_t kMode13h = 0x13;

// What the machine models of each device, and what it leaves out. A program that relies on something left
// out reads what an unmodelled port reads: 0xFF, as an open ISA bus does; writes there are ignored.
//
// VGA, mode 13h and text mode 3 (video BIOS interrupt 10h function 00h):
//   - 64,000 bytes of video memory at 0xA0000, written through the bus functions (each charges its cost
//     first, then stores); a mode set clears them and loads the default palette. No planes, no other modes,
//     no CRTC, sequencer, graphics or attribute controller ports; text mode has no text memory.
//   - DAC: write index 0x3C8 (the entry, 0-255) and data 0x3C9 (red, green, blue, then the next entry).
//     Values keep their low 6 bits; the index wraps from entry 255 to entry 0. There is no read index
//     (0x3C7): a read of 0x3C9 gives 0xFF. No pixel mask (0x3C6).
//   - Input status 1 (0x3DA): only bit 3, vertical retrace, for the first 2 lines of each 70.086 Hz frame
//     (clock.h); bit 0 (display disabled) is never set, the other bits read 0. No attribute flip-flop.
// Keyboard controller (8042): 0x60 reads the scan code of the last key event; each event raises IRQ 1.
//   No status port (0x64), no commands, no LEDs, no typematic repeat: the host sends what the keys do.
// Interrupt controller (8259A master): only IRQ 1, held in service until a non-specific end of interrupt
//   (OCW2, 0x20 written to 0x20); no mask register (0x21), no priorities, no other lines, no slave.
// Protected-mode vectors (DPMI 0204h and 0205h): a table of 256 selector:offset pairs; only vector 9 is
//   ever raised, and only a handler registered with the machine can run.
//
// Ports the show uses.
namespace port {
constexpr std::uint16_t pic_command = 0x20;   // 8259A master: write 0x20 = non-specific end of interrupt
constexpr std::uint16_t kbd_data = 0x60;      // 8042 output buffer: the scan code of the last event (scan_codes.h)
constexpr std::uint16_t dac_write_index = 0x3C8;
constexpr std::uint16_t dac_data = 0x3C9;
constexpr std::uint16_t input_status_1 = 0x3DA;  // bit 3: vertical retrace in progress
}  // namespace port

// What the display showed during one frame period, latched at the start of the next retrace.
struct DisplayedFrame {
  std::int64_t number = 0;  // frame period that was scanned out (the retrace of period number + 1 latched it)
  Nanos time = 0;           // emulated time of the latch
  std::uint8_t mode = kModeText;
  std::array<std::uint8_t, kFrameBytes> vram{};
  std::array<std::uint8_t, kPaletteBytes> dac{};  // 6-bit values
  // The machine's marks: what of the frame is as in the frame it latched before this one (both false on
  // the first frame it latches). It saw every write, so of video memory it compares only the bytes
  // written since, and the DAC and the mode only when they were written since; a host or sink that sees
  // every frame reads these instead of keeping a copy of the last one.
  bool vram_repeats = false;    // the video memory
  bool colours_repeat = false;  // the DAC and the mode
  // The whole picture is the last frame's.
  bool repeats() const { return vram_repeats && colours_repeat; }
};

// A protected-mode interrupt vector: selector and offset. In our machine the offset names a handler that
// was registered with the machine (see Machine::register_handler).
struct Vector {
  std::uint16_t selector = 0;
  std::uint32_t offset = 0;
  bool operator==(const Vector&) const = default;
};

constexpr std::uint16_t kCodeSelector = 0x0008;  // the program's flat code selector
constexpr std::uint16_t kBiosSelector = 0x00F0;  // the default handler's selector

class Machine;

// The host side of one machine. All calls come on the thread that runs the show.
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // A frame was latched at the start of a retrace.
  virtual void frame_latched(const DisplayedFrame&) {}
  // The video BIOS set a mode.
  virtual void mode_set(std::uint8_t /*mode*/) {}
  // Called at the show's safe points, at most once per host_period of emulated time and after every skip:
  // deliver due key presses (Machine::press_key), pace against the wall clock, watch for signals.
  virtual void service(Machine&) {}
};

class Machine {
 public:
  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void set_host(MachineHost* host) { host_ = host; }
  MachineHost* host() const { return host_; }

  // ---- the clock ----
  Nanos now() const { return now_; }
  // Charge the cost of an operation: time moves on, retraces that start on the way latch their frames.
  void charge(Nanos cost) { advance_to(now_ + cost); }
  // Move time on to t (no-op if t is not later). Latches frames and runs the host's service on the way.
  // Inline: most charges reach no retrace, and then time only moves on.
  void advance_to(Nanos t) {
    if (t <= now_) return;
    if (t >= next_latch_) latch_until(t);
    now_ = t;
  }
  // A busy-wait that can observe nothing before t goes straight there, but never past the next frame
  // latch: the host is serviced at the next safe point (the window host sleeps off the difference there),
  // so every frame is latched when its time has come on the wall clock too.
  void skip_to(Nanos t) {
    const Nanos before_latch = next_latch_ - 1;
    advance_to(t < before_latch ? t : before_latch);
    next_service_ = now_;
  }
  // Counts the operations the show has made on the machine (port accesses, video memory writes, mode
  // sets): a caller that sees it unchanged between two of its own calls knows it is spinning.
  std::uint64_t operations() const { return operations_; }
  // How often (in emulated time) the host's service runs at safe points.
  static constexpr Nanos host_period = 1 * kMilli;

  // ---- ports ----
  std::uint8_t inb(std::uint16_t port);
  void outb(std::uint16_t port, std::uint8_t value);
  // n writes of the DAC's data port (port::dac_data) in turn, each as outb makes it: its safe point, its
  // charge (and the latches on the way), its store. One call for a palette's 768, whose calls one by one
  // took longer than the stores: where a write's safe point has nothing to do and its charge reaches no
  // retrace, it is only counted, charged and stored.
  void outb_dac_data(const std::uint8_t* values, std::size_t n);

  // ---- video memory, through the bus: each write charges its cost, then stores ----
  void vram_copy(const std::uint8_t* src);  // all 64,000 bytes
  void vram_fill(std::uint8_t value);       // all 64,000 bytes
  // Inline, as the charge is: a scene may write a frame in hundreds of pieces.
  void vram_write(std::size_t offset, const std::uint8_t* src, std::size_t n) {
    if (!begin_vram_store(offset, n)) return;
    if (vram_behind_) catch_up_vram();
    std::memcpy(vram_ + offset, src, n);
    written(offset, n);  // after the charge: a frame latched during it was latched before this store
  }
  // Out of line: its stores are few bytes, where an inlined fill is slower than the library's.
  void vram_set(std::size_t offset, std::uint8_t value, std::size_t n);
  // All 200 rows, row r of src moved shift[r] pixels sideways (right when positive, |shift| below 320)
  // and the pixels it uncovers set to fill: for each row in turn a vram_set of the uncovered pixels and a
  // vram_write of the rest, the set first when the row moves right and last when it moves left (none when
  // it stays), with those calls' charges, latches and count of operations. One call, where the 400 took
  // longer in their bookkeeping than in their stores.
  void vram_shifted_rows(const std::uint8_t* src, const int* shift, std::uint8_t fill);
  // Reads are for hosts and tests (the show never reads video memory back).
  const std::uint8_t* vram() const {
    if (vram_behind_) catch_up_vram();
    return vram_;
  }

  // ---- DAC (as the hardware holds it; 6-bit values) ----
  const std::uint8_t* dac() const { return dac_.data(); }
  std::uint8_t mode() const { return mode_; }

  // ---- video BIOS, interrupt 10h function 00h ----
  void bios_set_mode(std::uint8_t mode);

  // ---- CPU interrupt flag ----
  void cli() { interrupts_enabled_ = false; }
  void sti();
  bool interrupts_enabled() const { return interrupts_enabled_; }

  // ---- DPMI 0204h / 0205h: protected-mode interrupt vectors ----
  Vector get_pm_vector(std::uint8_t number) const;
  void set_pm_vector(std::uint8_t number, Vector v);
  // Registers a handler function and returns its offset under kCodeSelector.
  std::uint32_t register_handler(void (*handler)());

  // ---- keyboard (host side) ----
  // Queue a scan code from the keyboard; it is delivered as an interrupt at the show's next safe point.
  // Safe to call from any thread.
  void press_key(std::uint8_t scan_code);
  bool keyboard_irq_in_service() const { return irq1_in_service_; }
  // Whether a key is queued and not yet delivered. Safe from any thread.
  bool keys_pending() const { return keys_pending_.load(); }

  // A safe point: a place between two operations of the show where an interrupt may run. Port accesses
  // and kit calls are safe points.
  void safe_point();

  // ---- frames ----
  std::int64_t frames_latched() const { return next_frame_ - 1; }

  // ---- the host's way out ----
  // Ends the show from outside (a window closed, a signal, a time limit) when the show itself would not
  // end: at the next safe point outside an interrupt handler, the show's code stops where it is with
  // pc::HostStop{status}, and the sequencer shuts down in order. Safe to call from any thread; only the
  // first request counts, and none once stops are held.
  void request_stop(int status);
  // The show is on its way out by itself (or already being ended): a stop now would only cut its
  // shut-down short, so later requests are ignored.
  void hold_stops() { stops_held_ = true; }
  bool stops_held() const { return stops_held_; }

 private:
  void latch_frame(std::int64_t period);
  // Latches every frame whose retrace starts at or before t, each at its own time.
  void latch_until(Nanos t);
  void deliver_key();
  void run_vector(std::uint8_t number);
  std::uint8_t read_status();

  MachineHost* host_ = nullptr;
  Nanos now_ = 0;
  Nanos next_service_ = 0;
  std::uint64_t operations_ = 0;
  std::int64_t next_frame_ = 1;  // the next retrace start that will latch a frame
  Nanos next_latch_ = vga_timing::frame_start(1);  // its time, kept: every charge looks at it

  // Video memory is the video memory of whichever of the two frames is not the one latched last: a latch
  // after a write of the whole frame trades the two instead of copying it (the show's scenes write whole
  // frames, most of them). After a trade video memory is behind: where nothing was written since, the
  // latched frame holds its bytes, and vram_ those of the frame before. Whole-frame writes go on
  // regardless (what they store is all there is); any other write, and a read, first brings the rest of
  // video memory up from the latched frame.
  DisplayedFrame frames_[2];
  DisplayedFrame* latch_ = &frames_[0];
  std::uint8_t* vram_ = frames_[1].vram.data();
  mutable bool vram_behind_ = false;
  // Since the last latch, a write stored every byte of the frame, none of them before a latch.
  bool whole_written_ = false;
  // Video memory where nothing was written since the last latch, from the latched frame.
  void catch_up_vram() const;
  // After a write of the whole frame that began when the next latch was to latch frame_before.
  void wrote_whole_frame(std::int64_t frame_before);
  std::array<std::uint8_t, kPaletteBytes> dac_{};
  std::uint8_t mode_ = kModeText;
  std::uint16_t dac_index_ = 0;  // entry * 3 + component
  // latch_: the last frame latched (the next one's marks are against it); and what was written since.
  bool latched_ = false;
  // The bytes of video memory written since (none: first at or past last): only they can differ from the
  // frame latched before, so the next latch compares, and copies, only them.
  std::size_t written_first_ = kFrameBytes, written_last_ = 0;
  // A write's bookkeeping on the bus before its store: counted, clipped to the frame (n), and charged;
  // false where it falls past the frame and nothing is stored. vram_write and vram_set share it.
  bool begin_vram_store(std::size_t offset, std::size_t& n) {
    status_spin_ = false;
    ++operations_;
    if (offset >= kFrameBytes) return false;
    n = std::min(n, kFrameBytes - offset);
    charge(static_cast<Nanos>(n) * cost::vram_byte);
    return true;
  }
  void written(std::size_t offset, std::size_t n) {
    written_first_ = std::min(written_first_, offset);
    written_last_ = std::max(written_last_, offset + n);
  }
  bool colours_written_ = false;

  // The last read of input status 1 and whether nothing has happened since: a spin on the bit.
  bool status_spin_ = false;
  std::uint8_t last_status_ = 0;

  bool interrupts_enabled_ = true;
  bool in_interrupt_ = false;
  bool irq1_in_service_ = false;
  std::uint8_t kbd_latch_ = 0;
  std::mutex key_mutex_;
  std::deque<std::uint8_t> pending_keys_;
  std::atomic<bool> keys_pending_{false};  // a cheap test before taking key_mutex_

  std::atomic<int> stop_status_{0};  // 0: no stop asked for
  bool stops_held_ = false;

  std::array<Vector, 256> vectors_{};
  std::vector<void (*)()> handlers_;

  friend class MachineTestAccess;
};

// The default palette that the BIOS loads with mode 13h (6-bit values).
const std::array<std::uint8_t, kPaletteBytes>& default_palette();

}  // namespace pc
