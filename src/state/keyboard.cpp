#include "pc/pc.h"
#include "state/show.h"

namespace show {

std::atomic<std::uint32_t> abort_requested{0};
pc::Vector saved_keyboard_vector;

namespace {
constexpr std::uint8_t kEndOfInterrupt = 0x20;
}  // namespace

// Interrupt 9. Takes every key while installed: ESC pressed sets the flag, everything else (releases,
// prefixes, other keys) is dropped, and nothing is passed on to the previous handler.
void keyboard_handler() {
  const std::uint8_t code = pc::inp(pc::port::kbd_data);
  if (code == pc::scan::esc) abort_requested.store(1, std::memory_order_relaxed);
  pc::outp(pc::port::pic_command, kEndOfInterrupt);
}

void install_keyboard_handler() {
  saved_keyboard_vector = pc::dpmi_get_pm_vector(9);
  pc::dpmi_set_pm_vector(9, pc::Vector{pc::kCodeSelector, pc::machine().register_handler(&keyboard_handler)});
}

void restore_keyboard_handler() { pc::dpmi_set_pm_vector(9, saved_keyboard_vector); }

}  // namespace show
