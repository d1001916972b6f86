#include "pc/machine.h"

#include <algorithm>
#include <cstring>

#include "pc/pc.h"

namespace pc {
namespace {

// The BIOS's own keyboard handler, in place until the program installs one: it takes the scan code from
// the controller and acknowledges the interrupt. (The BIOS would queue the key for DOS; nothing reads that
// queue while the show runs, so we drop it.)
void bios_keyboard_handler() {
  (void)inp(port::kbd_data);
  outp(port::pic_command, 0x20);
}

constexpr std::uint32_t kHandlerBase = 0x1000;
constexpr std::uint32_t kHandlerStride = 0x10;

}  // namespace

const std::array<std::uint8_t, kPaletteBytes>& default_palette() {
  static const std::array<std::uint8_t, kPaletteBytes> palette = [] {
    std::array<std::uint8_t, kPaletteBytes> p{};
    // 0-15: the 16 text colours.
    static const std::uint8_t text[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) p[i * 3 + c] = text[i][c];
    // 16-31: a grey ramp.
    static const std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) p[(16 + i) * 3 + c] = greys[i];
    // 32-247: three intensities, each with three saturations of 24 hues. A hue walk goes blue, magenta,
    // red, yellow, green, cyan and back to blue in four steps between neighbours; the step levels are the
    // group's low and high values and three between, rounded half down (as the BIOS table has them).
    struct Group {
      int lo, hi;
    };
    static const Group groups[9] = {{0, 63}, {31, 63}, {45, 63}, {0, 28}, {14, 28},
                                    {20, 28}, {0, 16},  {8, 16},  {11, 16}};
    int entry = 32;
    for (const Group& g : groups) {
      int level[5];
      for (int i = 0; i < 5; ++i) level[i] = g.lo + ((g.hi - g.lo) * i * 2 + 3) / 8;
      // Each of the six legs moves one component, up (u) or down (d), from level index 0 to 4.
      // state: r, g, b as level indices.
      int rgb[3] = {0, 0, 4};
      static const int leg_component[6] = {0, 2, 1, 0, 2, 1};
      static const int leg_dir[6] = {+1, -1, +1, -1, +1, -1};
      for (int leg = 0; leg < 6; ++leg) {
        for (int step = 0; step < 4; ++step) {
          for (int c = 0; c < 3; ++c) p[entry * 3 + c] = static_cast<std::uint8_t>(level[rgb[c]]);
          ++entry;
          rgb[leg_component[leg]] += leg_dir[leg];
        }
      }
    }
    // 248-255 stay black.
    return p;
  }();
  return palette;
}

Machine::Machine() {
  for (auto& v : vectors_) v = Vector{kBiosSelector, 0};
  vectors_[9] = Vector{kBiosSelector, register_handler(&bios_keyboard_handler)};
}

std::uint32_t Machine::register_handler(void (*handler)()) {
  for (std::size_t i = 0; i < handlers_.size(); ++i)
    if (handlers_[i] == handler) return kHandlerBase + static_cast<std::uint32_t>(i) * kHandlerStride;
  handlers_.push_back(handler);
  return kHandlerBase + static_cast<std::uint32_t>(handlers_.size() - 1) * kHandlerStride;
}

Vector Machine::get_pm_vector(std::uint8_t number) const { return vectors_[number]; }

void Machine::set_pm_vector(std::uint8_t number, Vector v) {
  // The DPMI host serves these calls; they cost about as much as a port access round trip.
  charge(cost::port_access);
  vectors_[number] = v;
}

void Machine::latch_until(Nanos t) {
  while (next_latch_ <= t) {
    now_ = next_latch_;
    latch_frame(next_frame_);
    ++next_frame_;
    next_latch_ = vga_timing::frame_start(next_frame_);
  }
}

void Machine::latch_frame(std::int64_t period) {
  if (!host_) return;
  // Unwritten since the last latch, a part repeats; written, it is compared, and copied only if it changed.
  // Of video memory only the bytes written since can differ: the rest is as it was at the last latch, and
  // the latched frame holds it so.
  const std::size_t first = written_first_, count = written_last_ > first ? written_last_ - first : 0;
  const bool vram_repeats =
      latched_ && (count == 0 || std::memcmp(latch_->vram.data() + first, vram_ + first, count) == 0);
  if (!vram_repeats) {
    if (whole_written_) {
      // Every byte written since: video memory's frame becomes the latched one (with the colours of the
      // frame before, which the marks below compare against), and the frame latched before becomes video
      // memory, behind.
      DisplayedFrame* const other = latch_ == &frames_[0] ? &frames_[1] : &frames_[0];
      other->mode = latch_->mode;
      other->dac = latch_->dac;
      vram_ = latch_->vram.data();
      latch_ = other;
      vram_behind_ = true;
    } else if (latched_) {
      std::memcpy(latch_->vram.data() + first, vram_ + first, count);
    } else {
      std::memcpy(latch_->vram.data(), vram_, kFrameBytes);
    }
  }
  latch_->number = period - 1;
  latch_->time = now_;
  latch_->vram_repeats = vram_repeats;
  latch_->colours_repeat = latched_ && (!colours_written_ || (latch_->mode == mode_ && latch_->dac == dac_));
  if (!latch_->colours_repeat) {
    latch_->mode = mode_;
    latch_->dac = dac_;
  }
  latched_ = true;
  written_first_ = kFrameBytes;
  written_last_ = 0;
  whole_written_ = false;
  colours_written_ = false;
  host_->frame_latched(*latch_);
}

void Machine::catch_up_vram() const {
  const std::uint8_t* const from = latch_->vram.data();
  if (written_last_ <= written_first_) {
    std::memcpy(vram_, from, kFrameBytes);
  } else {
    std::memcpy(vram_, from, written_first_);
    std::memcpy(vram_ + written_last_, from + written_last_, kFrameBytes - written_last_);
  }
  vram_behind_ = false;
}

void Machine::safe_point() {
  if (host_ && now_ >= next_service_) {
    next_service_ = now_ + host_period;
    host_->service(*this);
  }
  if (stop_status_.load(std::memory_order_relaxed) != 0 && !stops_held_ && !in_interrupt_) {
    stops_held_ = true;
    throw HostStop{stop_status_.load()};
  }
  if (keys_pending_.load(std::memory_order_relaxed) && interrupts_enabled_ && !in_interrupt_ &&
      !irq1_in_service_)
    deliver_key();
}

// The CPU takes a pending interrupt as soon as the flag is set again (after the next instruction), so a
// key that arrived while interrupts were masked is delivered here, before the code after the masked
// stretch runs: ESC during a fade's DAC load is seen by the test right after that step.
void Machine::sti() {
  interrupts_enabled_ = true;
  safe_point();
}

void Machine::request_stop(int status) {
  int none = 0;
  stop_status_.compare_exchange_strong(none, status != 0 ? status : 1);
}

void Machine::press_key(std::uint8_t scan_code) {
  std::lock_guard<std::mutex> lock(key_mutex_);
  pending_keys_.push_back(scan_code);
  keys_pending_.store(true, std::memory_order_relaxed);
}

void Machine::deliver_key() {
  {
    std::lock_guard<std::mutex> lock(key_mutex_);
    if (pending_keys_.empty()) return;
    kbd_latch_ = pending_keys_.front();
    pending_keys_.pop_front();
    keys_pending_.store(!pending_keys_.empty(), std::memory_order_relaxed);
  }
  // IRQ 1 is raised; the controller holds it in service until end of interrupt.
  irq1_in_service_ = true;
  run_vector(9);
}

void Machine::run_vector(std::uint8_t number) {
  const Vector v = vectors_[number];
  if (v.offset < kHandlerBase || (v.offset - kHandlerBase) % kHandlerStride != 0) return;
  const std::size_t index = (v.offset - kHandlerBase) / kHandlerStride;
  if (index >= handlers_.size()) return;
  // The CPU clears the interrupt flag on entry; the handler's IRET restores the caller's state.
  in_interrupt_ = true;
  handlers_[index]();
  in_interrupt_ = false;
}

std::uint8_t Machine::read_status() {
  const std::int64_t k = vga_timing::frame_at(now_);
  return now_ < vga_timing::retrace_end(k) ? 0x08 : 0x00;
}

std::uint8_t Machine::inb(std::uint16_t p) {
  safe_point();
  ++operations_;
  if (p == port::input_status_1) {
    if (status_spin_) {
      // The caller is spinning on the retrace bit, and this read would see the same value again: nothing
      // it can observe changes until the bit does, so move on to the last read before the change instead
      // of burning through the reads in between. Every read still returns the bit as it is at its time.
      const Nanos t = now_ + cost::port_access;
      const std::int64_t k = vga_timing::frame_at(t);
      const bool in_retrace = t < vga_timing::retrace_end(k);
      if (in_retrace == (last_status_ != 0)) {
        const Nanos edge = in_retrace ? vga_timing::retrace_end(k) : vga_timing::frame_start(k + 1);
        if (edge - 2 * cost::port_access > now_) skip_to(edge - 2 * cost::port_access);
      }
    }
    charge(cost::port_access);
    const std::uint8_t v = read_status();
    status_spin_ = true;
    last_status_ = v;
    return v;
  }
  charge(cost::port_access);
  status_spin_ = false;
  switch (p) {
    case port::kbd_data:
      return kbd_latch_;
    default:
      return 0xFF;  // an open bus reads as all ones
  }
}

void Machine::outb(std::uint16_t p, std::uint8_t value) {
  safe_point();
  ++operations_;
  charge(cost::port_access);
  status_spin_ = false;
  switch (p) {
    case port::pic_command:
      // OCW2 with EOI set (0x20): non-specific end of interrupt. Only IRQ 1 is ever in service here.
      if ((value & 0xE0) == 0x20) irq1_in_service_ = false;
      break;
    case port::dac_write_index:
      dac_index_ = static_cast<std::uint16_t>(value * 3);
      break;
    case port::dac_data:
      // Only the low six bits of each value count; after each blue the index moves on (and wraps at 256).
      dac_[dac_index_] = value & 0x3F;
      colours_written_ = true;
      dac_index_ = static_cast<std::uint16_t>((dac_index_ + 1) % kPaletteBytes);
      break;
    default:
      break;
  }
}

void Machine::outb_dac_data(const std::uint8_t* values, std::size_t n) {
  constexpr Nanos c = cost::port_access;
  std::size_t i = 0;
  while (i < n) {
    // The writes whose safe points have nothing to do (no service due, no stop asked for, no key waiting)
    // and whose charges reach no retrace, up to the DAC's last entry: as outb makes them, without the
    // calls. The first write that is not such goes through outb.
    std::size_t quiet = 0;
    if (now_ < next_service_ && stop_status_.load(std::memory_order_relaxed) == 0 &&
        !keys_pending_.load(std::memory_order_relaxed)) {
      const auto before_service = static_cast<std::size_t>((next_service_ - now_ + c - 1) / c);
      const auto before_latch = static_cast<std::size_t>((next_latch_ - now_ - 1) / c);
      quiet = std::min({n - i, before_service, before_latch, kPaletteBytes - dac_index_});
    }
    if (quiet == 0) {
      outb(port::dac_data, values[i++]);
      continue;
    }
    // Only the low six bits of each value count.
    for (std::size_t k = 0; k < quiet; ++k) dac_[dac_index_ + k] = values[i + k] & 0x3F;
    i += quiet;
    operations_ += quiet;
    now_ += static_cast<Nanos>(quiet) * c;
    status_spin_ = false;
    colours_written_ = true;
    dac_index_ = static_cast<std::uint16_t>((dac_index_ + quiet) % kPaletteBytes);
  }
}

void Machine::vram_set(std::size_t offset, std::uint8_t value, std::size_t n) {
  if (!begin_vram_store(offset, n)) return;
  if (vram_behind_) catch_up_vram();
  std::memset(vram_ + offset, value, n);
  written(offset, n);
}

// A write of the whole frame: if no retrace came during it, every byte since the last latch is its own,
// and video memory is all there (behind no more).
void Machine::wrote_whole_frame(std::int64_t frame_before) {
  if (next_frame_ != frame_before) return;
  whole_written_ = true;
  vram_behind_ = false;
}

// Whole-frame writes go a row at a time, so a retrace that starts during the copy latches the rows that
// have arrived and the old rows below them, as the real display would show the tear. Each row is charged,
// then stored, as vram_write does; the rows are stored together, in one copy, up to the row whose charge
// reaches the next retrace (and that one's store waits until after the latch).
void Machine::vram_copy(const std::uint8_t* src) {
  // Row after row from the top: what it stores is whole rows from the first one it stored since a latch,
  // so video memory behind (see machine.h) needs no catching up for it.
  const std::int64_t frame_before = next_frame_;
  status_spin_ = false;
  operations_ += kScreenHeight;  // a write a row
  constexpr Nanos row_cost = static_cast<Nanos>(kScreenWidth) * cost::vram_byte;
  const auto store = [&](int from, int to) {
    if (from == to) return;
    const auto at = static_cast<std::size_t>(from) * kScreenWidth;
    std::memcpy(vram_ + at, src + at, static_cast<std::size_t>(to - from) * kScreenWidth);
    written(at, static_cast<std::size_t>(to - from) * kScreenWidth);
  };
  int stored = 0;
  for (int row = 0; row < kScreenHeight;) {
    // Rows whose charges all end before the next retrace starts: time moves on and nothing latches.
    const auto quiet = static_cast<int>(std::min<Nanos>(kScreenHeight - row, (next_latch_ - now_ - 1) / row_cost));
    now_ += quiet * row_cost;
    row += quiet;
    if (row == kScreenHeight) break;
    store(stored, row);
    stored = row;
    advance_to(now_ + row_cost);  // latches; this row is stored after
    ++row;
  }
  store(stored, kScreenHeight);
  wrote_whole_frame(frame_before);
}

namespace {

constexpr std::size_t kPiece = 32;  // bytes a store moves in the shifted rows' quick path

// n bytes (n at least kPiece) in pieces of kPiece, the last one overlapping the one before: the library's
// copy for a few hundred bytes spent longer choosing its way than copying.
void copy_row_part(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  std::size_t k = 0;
  for (; k + kPiece < n; k += kPiece) std::memcpy(to + k, from + k, kPiece);
  std::memcpy(to + n - kPiece, from + n - kPiece, kPiece);
}

}  // namespace

void Machine::vram_shifted_rows(const std::uint8_t* src, const int* shift, std::uint8_t fill) {
  // Every row whole, from the top, as vram_copy's (no catching up for it).
  const std::int64_t frame_before = next_frame_;
  status_spin_ = false;
  constexpr Nanos row_cost = static_cast<Nanos>(kScreenWidth) * cost::vram_byte;
  std::uint8_t fills[kPiece];
  std::memset(fills, fill, kPiece);
  for (int r = 0; r < kScreenHeight; ++r) {
    const int s = shift[r];
    const auto uncovered = static_cast<std::size_t>(s < 0 ? -s : s);
    const std::size_t kept = kScreenWidth - uncovered;
    const std::size_t at = static_cast<std::size_t>(r) * kScreenWidth;
    // The part that stays, in src.
    const std::uint8_t* const from = src + at + (s < 0 ? uncovered : 0);
    operations_ += s == 0 ? 1 : 2;
    if (now_ + row_cost < next_latch_ && uncovered <= kPiece) {
      std::uint8_t* const row = vram_ + at;
      std::uint8_t* const to = row + (s > 0 ? uncovered : 0);
      // No retrace starts during the row's charges: its stores go together, the fill first (a whole piece
      // at the row's uncovered end), then the kept part over what of it is not uncovered.
      now_ += row_cost;
      std::memcpy(s > 0 ? row : row + kScreenWidth - kPiece, fills, kPiece);
      copy_row_part(to, from, kept);
      written(at, kScreenWidth);
      continue;
    }
    // As the two calls go, each charged and then stored (where video memory is after the charge: a latch
    // during it may have traded the frames).
    const auto fill_at = [&](std::size_t offset) {
      charge(static_cast<Nanos>(uncovered) * cost::vram_byte);
      std::memset(vram_ + offset, fill, uncovered);
      written(offset, uncovered);
    };
    if (s > 0) fill_at(at);
    charge(static_cast<Nanos>(kept) * cost::vram_byte);
    const std::size_t kept_at = at + (s > 0 ? uncovered : 0);
    std::memcpy(vram_ + kept_at, from, kept);
    written(kept_at, kept);
    if (s < 0) fill_at(at + kept);
  }
  wrote_whole_frame(frame_before);
}

void Machine::vram_fill(std::uint8_t value) {
  const std::int64_t frame_before = next_frame_;
  for (int row = 0; row < kScreenHeight; ++row)
    vram_set(static_cast<std::size_t>(row) * kScreenWidth, value, kScreenWidth);
  wrote_whole_frame(frame_before);
}

void Machine::bios_set_mode(std::uint8_t mode) {
  safe_point();
  status_spin_ = false;
  ++operations_;
  // A mode set reprograms the CRTC, clears video memory and loads the DAC: about a millisecond.
  charge(1 * kMilli);
  mode_ = mode;
  std::memset(vram_, 0, kFrameBytes);
  dac_ = default_palette();
  dac_index_ = 0;
  written(0, kFrameBytes);
  whole_written_ = true;  // after the charge: no retrace came since the clearing
  vram_behind_ = false;
  colours_written_ = true;
  if (host_) host_->mode_set(mode);
}

}  // namespace pc
