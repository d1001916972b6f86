/*
 * Turns note names, melody lines and drum strings into tracker cells, then slices the finished
 * grid into patterns for an XM module. Every write goes through the bounds check in at, so a line
 * that runs off the score throws. An echo reads rows that are already written and has to run after
 * its source channel is filled. cut comes last, because it copies the cells as they stand.
 */
#include "tune/score.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tune {

std::uint8_t note_of(const std::string& name) {
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument("tune: bad note " + name);
  int semitone = base[name[0] - 'A'];
  std::size_t i = 1;
  if (name[i] == '#') semitone += 1, ++i;
  else if (name[i] == 'b') semitone -= 1, ++i;
  else if (name[i] == '-') ++i;
  // The length is tested first, so a name that ends after its accidental, such as A#, throws
  // before a digit is looked for.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '7') throw std::invalid_argument("tune: bad note " + name);
  // Octaves start at C and numbers at 1, so A4 gives 4 * 12 + 9 + 1 = 58 and C#5 gives 62. An
  // accidental can carry the sum past either end, which is why the range is checked afterwards:
  // Cb0 gives 0 and B#7 gives 97, and both throw.
  const int n = (name[i] - '0') * 12 + semitone + 1;
  if (n < 1 || n > 96) throw std::invalid_argument("tune: note out of range " + name);
  return static_cast<std::uint8_t>(n);
}

xm::Cell& Score::at(int row, int channel) {
  if (row < 0 || row >= rows_ || channel < 0 || channel >= channels_)
    throw std::out_of_range("tune: a score cell outside the score");
  return cells_[row * channels_ + channel];
}

void Score::note(int channel, int row, std::uint8_t n, std::uint8_t instrument, int volume) {
  xm::Cell& c = at(row, channel);
  c.note = n;
  c.instrument = instrument;
  // A negative volume writes 0, an empty volume column, which differs from volume 0, encoded by
  // vol as 0x10.
  c.volume = volume >= 0 ? vol(volume) : 0;
}

void Score::key_off(int channel, int row) {
  xm::Cell& c = at(row, channel);
  c.note = xm::kKeyOff;
  c.instrument = 0;
}

void Score::effect(int channel, int row, std::uint8_t type, std::uint8_t param) {
  xm::Cell& c = at(row, channel);
  c.effect = type;
  c.param = param;
}

int Score::melody(int channel, int row, const Voice& voice, const std::string& line) {
  std::istringstream in(line);
  std::string token;
  while (in >> token) {
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("tune: melody token without length " + token);
    std::string name = token.substr(0, colon);
    const int length = std::stoi(token.substr(colon + 1));
    bool slide = false, vibrato = false;
    while (!name.empty() && (name.back() == '~' || name.back() == 'v')) {
      (name.back() == '~' ? slide : vibrato) = true;
      name.pop_back();
    }
    if (name == "^") {
      key_off(channel, row);
    } else if (name != "-") {
      const std::uint8_t n = static_cast<std::uint8_t>(note_of(name) + voice.transpose);
      if (slide) {
        xm::Cell& c = at(row, channel);
        c.note = n;
        c.effect = xm::effect_letter('3');
        c.param = voice.glide;
        if (voice.volume >= 0) c.volume = vol(voice.volume);
      } else {
        note(channel, row, n, voice.instrument, voice.volume);
      }
      // E5v:4 gets vibrato on its third and fourth rows; a note of one or two rows gets none.
      if (vibrato)
        for (int r = row + 2; r < row + length; ++r) effect(channel, r, xm::effect_letter('4'), voice.vibrato);
    }
    row += length;
  }
  return row;
}

void Score::drums(int channel, int row, std::uint8_t instrument, const std::string& steps, int loud, int soft) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const char s = steps[i];
    const int r = row + static_cast<int>(i);
    if (s == 'x') note(channel, r, note_of("C4"), instrument, loud);
    if (s == 'o') note(channel, r, note_of("C4"), instrument, soft);
    if (s == 'r') {
      note(channel, r, note_of("C4"), instrument, soft);
      effect(channel, r, xm::effect_letter('E'), 0x93);
    }
  }
}

void Score::echo(int from, int to, int begin, int end, int delay, int percent, std::uint8_t panning) {
  for (int r = begin; r < end && r + delay < rows_; ++r) {
    const xm::Cell& src = at(r, from);
    if (!src.note) continue;
    xm::Cell& dst = at(r + delay, to);
    dst.note = src.note;
    dst.instrument = src.note == xm::kKeyOff ? 0 : src.instrument;
    // An empty volume column counts as 48 of 64. A source at 48 echoed at 50 percent becomes 24,
    // written as 0x28.
    const int v = src.volume ? src.volume - 0x10 : 48;
    dst.volume = src.note == xm::kKeyOff ? 0 : vol(v * percent / 100);
    // A slide in the source stays a slide in the echo; the echo sits on its own side.
    dst.effect = src.effect == xm::effect_letter('3') ? src.effect : xm::effect_letter('8');
    dst.param = src.effect == xm::effect_letter('3') ? src.param : panning;
  }
}

void Score::cut(xm::Module& module, const std::vector<int>& section_bars, int max_bars) const {
  std::set<int> starts(section_bars.begin(), section_bars.end());
  starts.insert(0);
  const int bars = rows_ / kRowsPerBar;
  int bar = 0;
  while (bar < bars) {
    // A pattern takes at least one bar and grows until the next section start, max_bars or the
    // end: eight bars with a section at bar 6 and max_bars 4 give patterns of 4, 2 and 2 bars.
    int end = bar + 1;
    while (end < bars && end - bar < max_bars && !starts.count(end)) ++end;
    xm::Pattern p((end - bar) * kRowsPerBar, channels_);
    for (int r = 0; r < p.rows; ++r)
      for (int c = 0; c < channels_; ++c) p.at(r, c) = cells_[(bar * kRowsPerBar + r) * channels_ + c];
    // An order is one byte, so pattern 255 is the last one it can name.
    if (module.patterns.size() >= 256) throw std::length_error("tune: more than 256 patterns");
    module.orders.push_back(static_cast<std::uint8_t>(module.patterns.size()));
    module.patterns.push_back(std::move(p));
    bar = end;
  }
}

}  // namespace tune
