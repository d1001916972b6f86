// The viewer's controls over a running show, the same in the window and the page: pause, jumps and the
// volume. A jump runs the show afresh from its start, at full speed on the emulated clock and unheard,
// exactly as the recorder runs it, up to the moment asked for (a Seek); from there it is watched in real
// time. The show is deterministic, so what follows is what an uninterrupted run shows from that moment.
#pragma once

#include <optional>
#include <string>

#include "kit/kit.h"
#include "pc/clock.h"
#include "pc/runtime.h"

namespace host {

// A paused show goes on at its pause key again, a jump, or any key of the show's own (Esc ends it as ever).
enum class WatchKey { pause, next_scene, previous_scene, forward, back, louder, quieter, mute };

// How far the arrow keys jump.
inline constexpr pc::Nanos kJumpStep = 10 * pc::kSecond;
inline constexpr int kScenes = 7;

// Where a run goes unwatched before it is watched: up to emulated time `time` and, for a scene, up to the
// opening of that scene's file. Neither (the default): watched from the start.
struct Seek {
  pc::Nanos time = 0;
  int scene = 0;
  bool any() const { return time > 0 || scene > 0; }
  // scene_now: the scene whose file was opened last (0 before the first).
  bool reached(pc::Nanos now, int scene_now) const { return now >= time && scene_now >= scene; }
};

// The seek a jump key asks for, from where the show is now: the next or previous scene's start, or 10 s
// on or back. Nothing for a key that is not a jump, or for the next scene after the last.
std::optional<Seek> jump_for(WatchKey key, pc::Nanos now, int scene_now);
// The same asked of a run still on its way to `seek` (catching up, unwatched): the jump counts from there.
std::optional<Seek> jump_for(WatchKey key, pc::Nanos now, int scene_now, bool catching_up, const Seek& seek);

// The run after a jump asks nothing: the sound as the run before had it, the menu answered.
inline void answer_for_next_run(kit::Config& config, const kit::Settings& chosen) {
  config.menu_screen = nullptr;
  config.defaults = chosen;
  config.chosen_device = chosen.device;
}

// The scene whose file an event opens (tonvex.003: 3), or 0.
int scene_opened(const pc::ShowEvent& e);

// "1:23" or "83.5" (seconds), as the viewers' --start and #t= take it: the emulated time, or nothing.
std::optional<pc::Nanos> parse_start(const std::string& text);

}  // namespace host
