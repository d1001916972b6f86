// When the tune's synchronisation marks are heard, computed from the module itself (order table, rows,
// speed and BPM changes, pattern breaks, position jumps and pattern delays), and whether the show can
// follow them: every scene must already be waiting when its mark comes, with time to spare, and every
// awaited value must stay the current one long enough for a scene that polls once a frame (or once every
// eight frames) to see it.
#pragma once

#include <string>
#include <vector>

#include "xm/xm_writer.h"

namespace tune {

// What the player does, row by row, until the song has come round twice.
struct MarkEvent {
  double seconds;  // when the row's first tick starts, from the start of playback
  int value;
  int order, row;
  bool first_pass;
};

struct Timeline {
  std::vector<MarkEvent> marks;
  double first_pass_seconds = 0;  // until the song first returns to a row it has played
  std::vector<std::string> problems;  // flow the walk cannot model
};

Timeline walk(const xm::Module& module);

// One awaited mark and the phase the show runs before it starts waiting for it.
struct ShowWait {
  int value;
  int after;            // the awaited value whose arrival starts that phase; -1 for the start of playback
  double phase_seconds;  // the longest the phase can take
  const char* phase;     // what it is, for the findings
};

// The show's waits in scene order, with the phase lengths worked out from the scenes' frame counts, the
// emulated machine's costs and a slow period hard disk.
const std::vector<ShowWait>& show_waits();

constexpr double kMarkMargin = 0.5;  // seconds, both for "early enough" and for "long enough"

struct WaitReport {
  int value;
  double mark_seconds;   // -1 if the mark never comes
  double ready_seconds;  // when the scene is waiting for it at the latest
  double held_seconds;   // how long the value stays current
};

struct Schedule {
  std::vector<WaitReport> waits;
  double show_end_seconds = 0;  // the end of the last scene's closing fade
  double song_seconds = 0;      // one pass through the song
  std::vector<std::string> findings;  // empty when the show can follow the tune
  bool ok() const { return findings.empty(); }
};

Schedule check_schedule(const xm::Module& module);

}  // namespace tune
