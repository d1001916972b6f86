// The state the sequencer shares with the scenes: what every scene reads (abort_requested, MusicState) and
// calls (music_poll), the keyboard handler, and the music's start and stop.
#pragma once

#include <atomic>
#include <cstdint>

#include "kit/kit.h"
#include "pc/machine.h"

namespace show {

// Set to 1 by the keyboard handler on an ESC press; never cleared. Atomic: in the window host key events
// come from the host's thread (delivered as interrupts at the show's safe points).
extern std::atomic<std::uint32_t> abort_requested;
inline bool aborted() { return abort_requested.load(std::memory_order_relaxed) != 0; }

struct MusicStateRecord {
  std::int32_t position = 0;  // the last synchronisation value seen by music_poll
};
extern MusicStateRecord MusicState;

extern kit::Module* music_module;
extern kit::PlayHandle music_handle;

void music_start();
void music_poll();
void music_stop();

// A music wait for value n: poll until MusicState.position equals n. Returns false (at once) if
// abort_requested is found set before a poll; the form without the test is scene 1's first wait.
bool music_wait(std::int32_t n);
void music_wait_without_abort(std::int32_t n);

extern pc::Vector saved_keyboard_vector;
void keyboard_handler();
void install_keyboard_handler();
void restore_keyboard_handler();

}  // namespace show
