/*
 * Turns viewer keys, file openings and a start text into positions in the show, keeping no state:
 * the caller passes in where the run is and gets back a Seek, a scene number or a time.
 */
#include "host/watch.h"

#include <algorithm>

#include "host/time_text.h"
#include "state/data_files.h"

namespace host {

std::optional<Seek> jump_for(WatchKey key, pc::Nanos now, int scene_now) {
  switch (key) {
    case WatchKey::next_scene:
      if (scene_now >= kScenes) return std::nullopt;
      return Seek{0, scene_now + 1};
    case WatchKey::previous_scene: return Seek{0, std::max(1, scene_now - 1)};
    case WatchKey::forward: return Seek{now + kJumpStep, 0};
    // At 4 s this gives time 0 and scene 0, a Seek whose any() is false: watched from the start.
    case WatchKey::back: return Seek{std::max<pc::Nanos>(0, now - kJumpStep), 0};
    default: return std::nullopt;
  }
}

std::optional<Seek> jump_for(WatchKey key, pc::Nanos now, int scene_now, bool catching_up, const Seek& seek) {
  // At 5 s on the way to 60 s, forward gives 70 s, not 15 s.
  if (catching_up) return jump_for(key, std::max(now, seek.time), std::max(scene_now, seek.scene));
  return jump_for(key, now, scene_now);
}

int scene_opened(const pc::ShowEvent& e) {
  if (e.kind != pc::ShowEvent::Kind::open) return 0;
  for (int k = 1; k <= 7; ++k)
    if (e.file == show::kDataFiles[k - 1].name) return k;
  return 0;
}

std::optional<pc::Nanos> parse_start(const std::string& text) {
  // Minutes and seconds or seconds alone: a unit or hours are the recorder's finer forms, not these.
  for (const char c : text)
    if (!(c == ':' || c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;
  if (std::count(text.begin(), text.end(), ':') > 1) return std::nullopt;
  return parse_time(text);
}

}  // namespace host
