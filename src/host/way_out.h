// The hosts' own way out of a show that does not end by itself. ESC is the show's way out, and the hosts
// turn a close or a signal into an ESC press; but a show may not be looking (scene 1's wait for its first
// mark tests no ESC, and a module without that mark waits for ever), and before the show's keyboard
// handler is in place an ESC press goes to the BIOS. So the host ends such a show itself, in order
// (Machine::request_stop): the kit closed, the display back in text mode, the banner, kEndedByHost.
#pragma once

#include <chrono>

#include "pc/clock.h"

namespace host {

// The exit status of a show that the host ended: it did not end by itself (the recorder's time limit)
// or did not take a close or signal in time.
inline constexpr int kEndedByHost = 3;
// The window program's status when its display went away under the show (the X server gone, the window's
// client killed), and it ended the show in order.
inline constexpr int kDisplayLost = 4;

// The rule for a close or a signal, on the show's thread at each host service.
class WayOut {
 public:
  using Wall = std::chrono::steady_clock::time_point;
  // How long the show has to take an ESC press, in emulated time and in wall time alike (the window
  // holds one to the other, but a stalled show must not be ended early by either clock alone).
  static constexpr pc::Nanos kGrace = 2 * pc::kSecond;

  enum class Action { press_esc, stop };
  // A close or a signal has come. show_takes_esc: the show's keyboard handler is installed.
  Action asked(bool show_takes_esc, pc::Nanos emu, Wall wall) {
    if (!show_takes_esc) return Action::stop;
    if (!pending_) {
      pending_ = true;
      emu_ = emu;
      wall_ = wall;
    }
    return Action::press_esc;  // a later one is pressed too, but the first one's grace still counts
  }
  // A close or a signal has come (and the show may yet be ended for it).
  bool pending() const { return pending_; }
  // The first close or signal has gone untaken for the grace on both clocks.
  bool overdue(pc::Nanos emu, Wall wall) const {
    return pending_ && emu - emu_ >= kGrace && wall - wall_ >= std::chrono::nanoseconds(kGrace);
  }

 private:
  bool pending_ = false;
  pc::Nanos emu_ = 0;
  Wall wall_{};
};

}  // namespace host
