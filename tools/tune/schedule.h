// When the tune's synchronisation marks are heard, computed from the module itself (order table, rows,
// speed and BPM changes, pattern breaks, position jumps and pattern delays), and whether the show can
// follow them: every scene must already be waiting when its mark comes, with time to spare, and every
// awaited value must stay the current one long enough for a scene that polls once a frame (or once every
// eight frames) to see it. It also measures what the viewer sees while a scene waits: where the screen
// is black, dark red or frozen between two scenes (a join) it must not stay so for long.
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
  std::vector<double> order_seconds;  // when each order position is first entered, -1 if never
  std::vector<double> note_seconds;   // when each note of the first pass is struck, in order
  struct Row {
    double seconds, length;
  };
  std::vector<Row> rows;  // every row of the first pass: when it starts and how long it lasts
  std::vector<std::string> problems;  // flow the walk cannot model
};

// With a mixing rate, each tick lasts whole frames at that rate, as players round it (2.5 / BPM seconds,
// rounded down); without one (0), exactly 2.5 / BPM seconds.
Timeline walk(const xm::Module& module, int rate = 0);

// What the screen shows while a scene waits for its mark, after the visible part of the phase before.
enum class Screen {
  shown,     // a picture or an animation the scene means to show: no limit
  black,     // the scene before has faded out (or the show has not begun)
  dark_red,  // scene 3's cleared screen before the tunnel
  still,     // a scene's last frame, held without a fade until the next scene's first
};

// One awaited mark and the phase the show runs before it starts waiting for it.
struct ShowWait {
  int value;
  int after;            // the awaited value whose arrival starts that phase; -1 for the start of playback
  double phase_seconds;  // the longest the phase can take
  const char* phase;     // what it is, for the findings
  Screen screen = Screen::shown;
  // For a hold: how long the phase changes the screen at the least (its fades and frames without the
  // loading; nothing for a scene that may end on the frame the mark is seen), and how soon after the
  // mark the next picture appears.
  double visible_seconds = 0;
  double first_seconds = 0;
  // For a still picture shown from the mark `after` until this one (its fade-in, then held): the longest
  // it may stay, 0 where the phase is no still picture.
  double picture_limit = 0;
};

// The show's waits in scene order, with the phase lengths worked out from the scenes' frame counts, the
// emulated machine's costs and a slow disk of today.
const std::vector<ShowWait>& show_waits();

constexpr double kMarkMargin = 0.5;  // seconds, both for "early enough" and for "long enough"
// The slowest medium the show's files may be read from: a cold hard disk or an SD card of today.
constexpr double kDiskBytesPerSecond = 20e6;
// The longest a black, dark red or frozen screen may last where two scenes meet: longer reads as loading
// or a hang. Black may not add up to more than kBlackTotal.
constexpr double kHoldLimit = 0.7;
constexpr double kStillLimit = 0.7;
constexpr double kBlackTotal = 12.0;
// A still picture is held at most this long (the title and the last picture a little longer): a longer
// still, while the music plays on, reads as a stall.
constexpr double kPictureLimit = 6.0;
constexpr double kEndPictureLimit = 8.0;
// The busiest stretch of the music (the most notes struck in this long) belongs under an effect (the
// tunnel, the sway or the fire), not under a still.
constexpr double kBusyWindow = 20.0;
// Under the flip-book (marks 23 to 32) the rows last as long as its images (8 displayed frames), so that
// each image change falls on a row: over the whole flip-book rows and images drift apart by at most this
// many displayed frames.
constexpr int kFlipBookImageFrames = 8;
constexpr double kFlipBookDriftFrames = 2.0;

struct WaitReport {
  int value;
  double mark_seconds;   // -1 if the mark never comes
  double ready_seconds;  // when the scene is waiting for it at the latest
  double held_seconds;   // how long the value stays current
  Screen screen = Screen::shown;
  double hold_seconds = 0;   // for a hold: how long the screen stays black, dark red or frozen
  double hold_limit = 0;     // and the most it may
  double picture_seconds = 0;  // for a still picture: how long it stays, from the mark before to this one
};

struct Schedule {
  std::vector<WaitReport> waits;
  double show_end_seconds = 0;  // the end of the last scene's closing fade
  double song_seconds = 0;      // one pass through the song
  double black_seconds = 0;     // all the black holds together
  // The busiest stretch of kBusyWindow seconds: where it starts and how many notes it strikes.
  double busiest_seconds = -1;
  int busiest_notes = 0;
  double flipbook_drift_seconds = 0;  // the rows' time under the flip-book less its images' time
  std::vector<std::string> findings;  // empty when the show can follow the tune
  bool ok() const { return findings.empty(); }
};

Schedule check_schedule(const xm::Module& module);

}  // namespace tune
