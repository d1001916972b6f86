#include "tune/schedule.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "pc/clock.h"
#include "state/data_files.h"

namespace tune {
namespace {

constexpr std::uint8_t kSpeedTempo = xm::effect_letter('F');
constexpr std::uint8_t kJump = xm::effect_letter('B');
constexpr std::uint8_t kBreak = xm::effect_letter('D');
constexpr std::uint8_t kExtended = xm::effect_letter('E');

template <typename... Args>
std::string format(const char* fmt, Args... args) {
  char text[240];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

}  // namespace

Timeline walk(const xm::Module& m, int rate) {
  Timeline out;
  if (m.orders.empty()) {
    out.problems.push_back("the order table is empty");
    return out;
  }
  int speed = m.speed, bpm = m.bpm;
  int order = 0, row = 0;
  double t = 0;
  // Each (order, row) is played at most twice: the first time round, then once more after the song has
  // come back (to its restart position, or by a jump), which is enough to see how long the last mark holds.
  std::map<std::pair<int, int>, int> visits;
  bool first_pass = true;
  for (int guard = 0; guard < 200000; ++guard) {
    if (order >= static_cast<int>(m.orders.size())) {
      order = m.restart;
      row = 0;
    }
    const int pattern = m.orders[order];
    if (pattern >= static_cast<int>(m.patterns.size())) {
      out.problems.push_back("order " + std::to_string(order) + " names a pattern that does not exist");
      return out;
    }
    const xm::Pattern& p = m.patterns[pattern];
    if (row >= p.rows) row = 0;
    int& seen = visits[{order, row}];
    if (seen == 1 && first_pass) {
      first_pass = false;
      out.first_pass_seconds = t;
    }
    if (++seen > 2) break;
    if (first_pass && row == 0) {
      if (out.order_seconds.size() <= static_cast<std::size_t>(order)) out.order_seconds.resize(order + 1, -1.0);
      if (out.order_seconds[order] < 0) out.order_seconds[order] = t;
    }

    // A row's effects take effect on its first tick, channel by channel; for one kind of effect the
    // highest channel wins, as in the player.
    int jump = -1, break_row = -1, delay = 0, mark = -1;
    for (int c = 0; c < p.channels; ++c) {
      const xm::Cell& cell = p.at(row, c);
      if (cell.effect == kSpeedTempo && cell.param) {
        if (cell.param < 0x20) speed = cell.param;
        else bpm = cell.param;
      } else if (cell.effect == kJump) {
        jump = cell.param;
      } else if (cell.effect == kBreak) {
        break_row = (cell.param >> 4) * 10 + (cell.param & 0x0F);  // the parameter is written in decimal
      } else if (cell.effect == kExtended && (cell.param >> 4) == 0xE) {
        delay = cell.param & 0x0F;
      } else if (cell.effect == kExtended && (cell.param >> 4) == 0x6) {
        out.problems.push_back("pattern loops (E6x) are not modelled; order " + std::to_string(order));
      } else if (cell.effect == xm::kEffectSync) {
        mark = cell.param;
      }
      if (first_pass && cell.note >= 1 && cell.note <= 96) out.note_seconds.push_back(t);
    }
    if (mark >= 0) out.marks.push_back(MarkEvent{t, mark, order, row, first_pass});
    // A row lasts speed ticks, (1 + delay) times over; a tick lasts 2.5 / BPM seconds.
    const double tick = rate > 0 ? static_cast<double>(rate * 5 / (2 * bpm)) / rate : 2.5 / bpm;
    const double length = static_cast<double>(speed * (1 + delay)) * tick;
    if (first_pass) out.rows.push_back({t, length});
    t += length;

    if (jump >= 0 || break_row >= 0) {
      order = jump >= 0 ? jump : order + 1;
      row = break_row >= 0 ? break_row : 0;
    } else if (++row >= p.rows) {
      row = 0;
      ++order;
    }
  }
  if (first_pass) out.first_pass_seconds = t;
  return out;
}

const std::vector<ShowWait>& show_waits() {
  // Costs on the emulated period machine.
  constexpr double frame = static_cast<double>(pc::vga_timing::frame_num) / pc::vga_timing::frame_den / 1e9;
  constexpr double copy = 64000.0 * pc::cost::vram_byte / 1e9;  // a whole frame into video memory (also a fill)
  constexpr double dac = 769.0 * pc::cost::port_access / 1e9;   // the index port and 768 colour bytes
  // A loader reads its scene's file before the scene can wait. Our machine reads instantly, but the show
  // must keep its marks on a slow medium of today: 20 MB a second is a cold hard disk or an SD card.
  constexpr double disk = kDiskBytesPerSecond;
  auto load = [&](int scene) { return static_cast<double>(show::kDataFiles[scene - 1].bytes) / disk; };
  // n steps that each wait for a retrace and then do `work` (less than a frame, so a step never misses the
  // next retrace): the first retrace up to a whole frame away, each later one a frame after it, and the
  // last step's work.
  auto synced = [&](int n, double work) { return n * frame + work; };
  // A fade of n steps: each step waits for a retrace, then loads the DAC.
  auto fade = [&](int n) { return synced(n, dac); };
  // Scene 6's fire loop notices a value at the end of a pass (a frame and a copy), and a slot's first
  // pass flashes for 8 frames before the next pass.
  const double fire_pass = frame + copy;
  const double flash = fire_pass + fade(8) + copy;

  // What the viewer sees change in a phase, at the least: a fade of n steps shows for n frames.
  auto seen = [&](int n) { return n * frame; };
  static_assert(dac + copy < frame, "a step's work after its retrace fits in the frame");
  using enum Screen;
  static const std::vector<ShowWait> waits = {
      {1, -1, load(1), "scene 1's loading", black, 0, 0},
      {2, 1, dac + copy + fade(64), "scene 1's fade-in of 64 frames", shown, 0, 0, kEndPictureLimit},
      {3, 2, dac + copy + fade(16), "scene 1's white flash, 16 frames", shown, 0, 0, kPictureLimit},
      {4, 3, fade(64) + load(2), "scene 1's fade-out of 64 frames and scene 2's loading", black, seen(64), 0},
      {5, 4, dac + copy + fade(64), "scene 2's first fade-in of 64 frames", shown, 0, 0, kPictureLimit},
      {6, 5, fade(64), "scene 2's first fade-out of 64 frames", black, seen(64), 0},
      {7, 6, copy + fade(32), "scene 2's second fade-in of 32 frames", shown, 0, 0, kPictureLimit},
      // Scene 3 clears the screen to its dark red as soon as its file is in, and draws its first frame
      // at the first retrace after the mark.
      {9, 7, fade(64) + load(3) + copy + dac, "scene 2's last fade-out and scene 3's loading", dark_red, seen(64),
       frame},
      {18, 9, frame + copy, "the tunnel's first frame"},
      // The tunnel sees its mark after a frame, then draws 64 frames more while its palette fades, each a
      // fade step and a copy after the retrace.
      {20, 18, frame + copy + synced(64, dac + copy) + copy + load(4),
       "the tunnel's closing fade of 64 frames and scene 4's loading", black, seen(64), 0},
      {22, 20, dac + copy, "the sway's first frame"},
      // The flip-book's first image comes 8 frames after its mark.
      {23, 22, copy + copy + load(5), "the sway's last frame and scene 5's loading", black, 0, 8 * frame},
      {32, 23, dac + 8 * frame + copy, "the flip-book's first 8 frames"},
      // The last image may be the one on screen when the mark comes: the hold runs from the mark.
      {33, 32, 8 * frame + copy + load(6), "the flip-book's last 8 frames and scene 6's loading", still, 0, 0},
      {34, 33, copy + copy + dac, "scene 6's picture", shown, 0, 0, kPictureLimit},
      {35, 34, fade(64) + copy, "scene 6's fade-out of 64 frames", black, seen(64), frame},
      {36, 35, dac + fire_pass, "the fire's first pass"},
      {38, 36, flash, "banner 1's flash of 8 frames"},
      {40, 38, flash, "banner 2's flash of 8 frames"},
      {48, 40, flash, "banner 3's flash of 8 frames"},
      {50, 48, flash, "banner 4's flash of 8 frames"},
      {52, 50, flash, "banner 5's flash of 8 frames"},
      {53, 52, flash, "banner 6's flash of 8 frames"},
      {54, 53, fire_pass + load(7), "the fire's last pass and scene 7's loading", still, 0, 0},
      {55, 54, dac + copy + fade(16), "scene 7's white flash, 16 frames", shown, 0, 0, kPictureLimit},
      {56, 55, fade(64), "scene 7's first fade-out of 64 frames", black, seen(64), 0},
      {57, 56, copy + fade(64), "scene 7's second fade-in of 64 frames", shown, 0, 0, kPictureLimit},
      {64, 57, fade(64), "scene 7's second fade-out of 64 frames", black, seen(64), 0},
      {65, 64, copy + fade(64), "scene 7's third fade-in of 64 frames", shown, 0, 0, kEndPictureLimit},
  };
  return waits;
}

namespace {

const char* screen_name(Screen screen) {
  switch (screen) {
    case Screen::black: return "black";
    case Screen::dark_red: return "dark red";
    case Screen::still: return "frozen";
    default: return "shown";
  }
}

// The hold before a mark: from the end of what the phase shows to the next picture. On the show's own
// machine the disk costs nothing, so that is what the viewer sees; the margins set how short it can be,
// and every join's margins fit in its limit (a join that cannot be short enough is found here too, as its
// mark cannot come early enough).
void hold(Schedule& s, const ShowWait& w, WaitReport& r, double phase_start) {
  r.screen = w.screen;
  r.hold_seconds = r.mark_seconds + w.first_seconds - (phase_start + w.visible_seconds);
  r.hold_limit = w.screen == Screen::still ? kStillLimit : kHoldLimit;
  if (w.screen == Screen::black) s.black_seconds += r.hold_seconds;
  if (r.hold_seconds > r.hold_limit + 1e-9)
    s.findings.push_back(format("the screen stays %s for %.2f s before mark %d at %.2f s (", screen_name(w.screen),
                                r.hold_seconds, w.value, r.mark_seconds) +
                         w.phase + format("), more than %.1f s", r.hold_limit));
}

// The busiest stretch of the music: the window of kBusyWindow seconds, starting on a note, that strikes
// the most notes. It must lie under one of the effects: the tunnel (from its mark to the end of its closing
// fade), the sway, or the fire.
void busiest(Schedule& s, const Timeline& t, const std::map<int, double>& when) {
  constexpr double frame = static_cast<double>(pc::vga_timing::frame_num) / pc::vga_timing::frame_den / 1e9;
  const std::vector<double>& notes = t.note_seconds;
  std::size_t end = 0;
  for (std::size_t begin = 0; begin < notes.size(); ++begin) {
    while (end < notes.size() && notes[end] < notes[begin] + kBusyWindow) ++end;
    const int n = static_cast<int>(end - begin);
    if (n > s.busiest_notes) s.busiest_notes = n, s.busiest_seconds = notes[begin];
  }
  if (s.busiest_seconds < 0) return;
  struct Effect {
    int from, to;
    double after;  // how long the effect goes on after its last mark
  };
  const Effect effects[] = {{9, 18, 64 * frame}, {20, 22, 0}, {35, 53, 0}};
  for (const Effect& e : effects) {
    const auto from = when.find(e.from), to = when.find(e.to);
    if (from != when.end() && to != when.end() && s.busiest_seconds >= from->second &&
        s.busiest_seconds + kBusyWindow <= to->second + e.after + 1e-9)
      return;
  }
  s.findings.push_back(format("the busiest %.0f s of the music (%d notes from %.2f s) lie under no effect", kBusyWindow,
                              s.busiest_notes, s.busiest_seconds));
}

}  // namespace

Schedule check_schedule(const xm::Module& module) {
  constexpr double frame = static_cast<double>(pc::vga_timing::frame_num) / pc::vga_timing::frame_den / 1e9;
  Schedule s;
  const Timeline timeline = walk(module);
  s.findings = timeline.problems;
  s.song_seconds = timeline.first_pass_seconds;

  // The first pass must bring its values in rising order, so that each scene's values come after the
  // previous scene's.
  std::vector<MarkEvent> first;
  for (const MarkEvent& e : timeline.marks)
    if (e.first_pass) first.push_back(e);
  for (std::size_t i = 1; i < first.size(); ++i)
    if (first[i].value <= first[i - 1].value)
      s.findings.push_back(format("mark %d at %.2f s does not rise above the mark before it (%d)", first[i].value,
                                  first[i].seconds, first[i - 1].value));

  auto arrival = [&](int value) {
    for (std::size_t i = 0; i < first.size(); ++i)
      if (first[i].value == value) return static_cast<int>(i);
    return -1;
  };
  std::map<int, double> when;
  when[-1] = 0.0;
  for (const ShowWait& w : show_waits()) {
    WaitReport r{w.value, -1, -1, 0};
    const int i = arrival(w.value);
    const auto prev = when.find(w.after);
    if (prev != when.end()) r.ready_seconds = prev->second + w.phase_seconds;
    if (i < 0) {
      s.findings.push_back(format("awaited mark %d never comes", w.value));
    } else {
      r.mark_seconds = first[i].seconds;
      when[w.value] = r.mark_seconds;
      if (r.ready_seconds >= 0 && r.mark_seconds < r.ready_seconds + kMarkMargin)
        s.findings.push_back(format("mark %d at %.2f s comes less than 0.5 s after the end of ", w.value,
                                    r.mark_seconds) +
                             w.phase + format(" (%.2f s)", r.ready_seconds));
      // The value stays until the next mark with another value, in this pass or after the wrap.
      double next = -1;
      for (std::size_t j = 0; j < timeline.marks.size(); ++j) {
        const MarkEvent& e = timeline.marks[j];
        if ((e.first_pass && static_cast<int>(j) <= i) || e.value == w.value) continue;
        next = e.seconds;  // the walk's clock runs on through the wrap
        break;
      }
      r.held_seconds = next < 0 ? 1e9 : next - r.mark_seconds;
      if (r.held_seconds < kMarkMargin)
        s.findings.push_back(format("mark %d at %.2f s is current for only %.2f s", w.value, r.mark_seconds,
                                    r.held_seconds));
      if (w.screen != Screen::shown && prev != when.end()) hold(s, w, r, prev->second);
      if (w.picture_limit > 0 && prev != when.end()) {
        r.picture_seconds = r.mark_seconds - prev->second;
        if (r.picture_seconds > w.picture_limit + 1e-9)
          s.findings.push_back(format("the still picture before mark %d at %.2f s stays %.2f s (", w.value,
                                      r.mark_seconds, r.picture_seconds) +
                               w.phase + format(", then held), more than %.0f s", w.picture_limit));
      }
    }
    s.waits.push_back(r);
  }
  if (s.black_seconds > kBlackTotal)
    s.findings.push_back(format("the screen is black for %.1f s in all, more than %.0f s", s.black_seconds, kBlackTotal));
  const auto last = when.find(65);
  if (last != when.end()) s.show_end_seconds = last->second + 64 * frame;
  busiest(s, timeline, when);
  const auto flip_from = when.find(23), flip_to = when.find(32);
  if (flip_from != when.end() && flip_to != when.end()) {
    const double image = kFlipBookImageFrames * frame;
    for (const Timeline::Row& row : timeline.rows)
      if (row.seconds >= flip_from->second && row.seconds < flip_to->second) s.flipbook_drift_seconds += row.length - image;
    if (std::abs(s.flipbook_drift_seconds) > kFlipBookDriftFrames * frame)
      s.findings.push_back(format("under the flip-book the rows and the images drift %.0f ms apart (%.1f frames), more "
                                  "than %.0f frames: the image changes leave the beat",
                                  s.flipbook_drift_seconds * 1000, s.flipbook_drift_seconds / frame,
                                  kFlipBookDriftFrames));
  }
  return s;
}

}  // namespace tune
