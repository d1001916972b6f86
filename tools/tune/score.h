// A score under construction: one long run of rows for every channel, written with a few tracker-minded
// helpers (a melody from a line of note names, a drum line from a 16-step string, an echo of a channel),
// then cut into patterns at the bar lines the composer chooses.
#pragma once

#include <string>
#include <vector>

#include "xm/xm_writer.h"

namespace tune {

constexpr int kRowsPerBeat = 4;
constexpr int kRowsPerBar = 16;

// A note number from "A4", "C#5" or "Bb3" (1 = C-0, as XM counts), or from "A-4".
std::uint8_t note_of(const std::string& name);
// The volume column byte that sets volume v (0..64).
constexpr std::uint8_t vol(int v) { return static_cast<std::uint8_t>(0x10 + (v < 0 ? 0 : v > 64 ? 64 : v)); }

class Score {
 public:
  Score(int channels, int bars) : channels_(channels), rows_(bars * kRowsPerBar), cells_(rows_ * channels) {}

  int channels() const { return channels_; }
  int rows() const { return rows_; }
  xm::Cell& at(int row, int channel);

  // A note with instrument and volume (0..64, or -1 for the sample's own).
  void note(int channel, int row, std::uint8_t note, std::uint8_t instrument, int volume = -1);
  void key_off(int channel, int row);
  // An effect on a row, leaving note and volume as they are.
  void effect(int channel, int row, std::uint8_t type, std::uint8_t param);

  // A melody from tokens "NOTE:ROWS" ("E5:4"), rests "-:ROWS" (nothing written) and releases "^:ROWS"
  // (a key-off, then nothing). A note may carry suffixes before the colon: "~" slides to it with tone
  // portamento from the note before (speed `glide`) instead of striking it; "v" adds vibrato on the
  // note's later rows. Returns the row after the last token.
  struct Voice {
    std::uint8_t instrument;
    int volume = -1;
    std::uint8_t vibrato = 0x34;  // 4xy parameter
    std::uint8_t glide = 0x20;    // 3xx parameter
    int transpose = 0;
  };
  int melody(int channel, int row, const Voice& voice, const std::string& line);

  // A drum line: one character a row from `row` on; 'x' strikes at `loud`, 'o' at `soft`, 'r' strikes
  // at `soft` and retriggers every 3 ticks (a roll), '.' leaves the row alone.
  void drums(int channel, int row, std::uint8_t instrument, const std::string& steps, int loud, int soft);

  // Copies the notes of channel `from` in [begin, end) to channel `to`, `delay` rows later, volume scaled
  // by `percent`: the tracker echo.
  void echo(int from, int to, int begin, int end, int delay, int percent, std::uint8_t panning);

  // Cuts the rows into patterns: a pattern starts at each given bar (and at bar 0) and holds at most
  // `max_bars` bars.
  void cut(xm::Module& module, const std::vector<int>& section_bars, int max_bars) const;

 private:
  int channels_;
  int rows_;
  std::vector<xm::Cell> cells_;
};

}  // namespace tune
