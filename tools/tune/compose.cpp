#include "tune/compose.h"

#include <map>
#include <stdexcept>
#include <string>

#include "tune/det_math.h"
#include "tune/instruments.h"
#include "tune/score.h"

namespace tune {
namespace {


constexpr std::uint8_t fx(char letter) { return xm::effect_letter(letter); }
int at(int bar, int row = 0) { return bar * kRowsPerBar + row; }

struct Chord {
  const char* bass;        // the root in the bass register
  const char* voicing[3];  // the pad's three notes
  std::uint8_t arp;        // 0xy: the chord as an arpeggio on its root
  int seventh = 10;        // semitones from the root to the seventh (or sixth) the bass may play
};

const Chord& chord(const std::string& name) {
  static const std::map<std::string, Chord> chords = {
      {"Am", {"A2", {"A3", "C4", "E4"}, 0x37}},    {"F", {"F2", {"A3", "C4", "F4"}, 0x47}},
      {"C", {"C3", {"G3", "C4", "E4"}, 0x47}},     {"G", {"G2", {"G3", "B3", "D4"}, 0x47}},
      {"E", {"E2", {"G#3", "B3", "E4"}, 0x47}},    {"Dm", {"D3", {"A3", "D4", "F4"}, 0x37}},
      {"Am7", {"A2", {"G3", "C4", "E4"}, 0x3A}},   {"D9", {"D3", {"F#3", "C4", "E4"}, 0x4A}},
      {"Fmaj7", {"F2", {"A3", "C4", "E4"}, 0x47, 11}}, {"G6", {"G2", {"G3", "B3", "E4"}, 0x49, 9}},
      {"E7", {"E2", {"G#3", "D4", "E4"}, 0x4A}},   {"Esus4", {"E2", {"A3", "B3", "E4"}, 0x57}},
      {"A", {"A2", {"A3", "C#4", "E4"}, 0x47}},
  };
  const auto it = chords.find(name);
  if (it == chords.end()) throw std::invalid_argument("tune: unknown chord " + name);
  return it->second;
}

std::uint8_t up(const char* name, int semitones) { return static_cast<std::uint8_t>(note_of(name) + semitones); }

// The chords of bars [bar, bar + n) of a loop whose first chord falls on bar `origin`.
std::vector<std::string> progression(const std::vector<std::string>& loop, int origin, int bar, int n) {
  std::vector<std::string> out;
  for (int b = bar; b < bar + n; ++b) out.push_back(loop[static_cast<std::size_t>((b - origin) % static_cast<int>(loop.size()))]);
  return out;
}

// ---- layers: each writes one part over a run of bars, one chord a bar ----

void pads(Score& s, int bar, const std::vector<std::string>& chords, int volume) {
  for (std::size_t i = 0; i < chords.size(); ++i) {
    if (i > 0 && chords[i] == chords[i - 1]) continue;  // a held chord is not struck again
    const Chord& c = chord(chords[i]);
    static const std::uint8_t spread[3] = {0x10, 0x80, 0xF0};  // the three voices left, centre, right
    for (int v = 0; v < 3; ++v) {
      s.note(kPadCh + v, at(bar + static_cast<int>(i)), note_of(c.voicing[v]), kPad, volume);
      s.effect(kPadCh + v, at(bar + static_cast<int>(i)), fx('8'), spread[v]);
    }
  }
}

void pads_off(Score& s, int row) {
  for (int v = 0; v < 3; ++v) s.key_off(kPadCh + v, row);
}

// Octave-jumping eighths: the driving bass of the fast sections.
void bass_pump(Score& s, int bar, const std::vector<std::string>& chords, int volume) {
  for (std::size_t i = 0; i < chords.size(); ++i)
    for (int r = 0; r < kRowsPerBar; r += 2)
      s.note(kBassCh, at(bar + static_cast<int>(i), r), up(chord(chords[i]).bass, (r / 2) % 2 ? 12 : 0), kBass,
             (r % 4) ? volume - 10 : volume);
}

// One long note a bar.
void bass_long(Score& s, int bar, const std::vector<std::string>& chords, int volume, int octave = 0) {
  for (std::size_t i = 0; i < chords.size(); ++i)
    s.note(kBassCh, at(bar + static_cast<int>(i)), up(chord(chords[i]).bass, 12 * octave), kBass, volume);
}

// A syncopated dorian line: root, root, octave, seventh, root, fifth, octave, seventh, with a slide. The
// seventh is the chord's own (a major seventh on Fmaj7, the sixth on G6).
void bass_groove(Score& s, int bar, const std::vector<std::string>& chords, int volume) {
  struct Step {
    int row, semitones, accent;
  };
  constexpr int kSeventh = -1;
  static const Step steps[] = {{0, 0, 6}, {3, 0, -6}, {6, 12, 0}, {8, kSeventh, -4}, {10, 0, 2},
                               {11, 7, -8}, {14, 12, 0}, {15, kSeventh, -8}};
  for (std::size_t i = 0; i < chords.size(); ++i) {
    const Chord& c = chord(chords[i]);
    for (const Step& st : steps)
      s.note(kBassCh, at(bar + static_cast<int>(i), st.row), up(c.bass, st.semitones == kSeventh ? c.seventh : st.semitones),
             kBass, volume + st.accent);
    s.effect(kBassCh, at(bar + static_cast<int>(i), 14), fx('3'), 0x60);  // slide up into the octave
  }
}

// The chip arpeggio: the chord cycled on every tick (0xy), a new pluck every `step` rows, the first of
// each pair louder.
void arps(Score& s, int bar, const std::vector<std::string>& chords, int volume, int step) {
  for (std::size_t i = 0; i < chords.size(); ++i) {
    const Chord& c = chord(chords[i]);
    for (int r = 0; r < kRowsPerBar; ++r) {
      const int row = at(bar + static_cast<int>(i), r);
      if (r % step == 0) s.note(kArpCh, row, up(c.bass, 24), kArp, (r % (2 * step)) ? volume - 6 : volume);
      s.effect(kArpCh, row, 0, c.arp);
    }
  }
}

// Broken chords on the bell, eighth notes up and down, with the tracker echo three rows behind.
void bell_arp(Score& s, int bar, const std::vector<std::string>& chords, int volume) {
  static const int shape[8] = {0, 1, 2, 3, 2, 1, 0, 1};
  for (std::size_t i = 0; i < chords.size(); ++i) {
    const Chord& c = chord(chords[i]);
    const std::uint8_t tones[4] = {up(c.voicing[0], 12), up(c.voicing[1], 12), up(c.voicing[2], 12),
                                   up(c.voicing[0], 24)};
    for (int k = 0; k < 8; ++k)
      s.note(kBellCh, at(bar + static_cast<int>(i), 2 * k), tones[shape[k]], kBell, k % 2 ? volume - 8 : volume);
  }
}

// Drum lines repeated over bars: one string for each drum, "" for none.
struct Groove {
  std::string kick, snare, hats;
  int kick_volume = 54, snare_volume = 46, hat_volume = 26;
};

void drums(Score& s, int bar, int bars, const Groove& g) {
  for (int b = bar; b < bar + bars; ++b) {
    if (!g.kick.empty()) s.drums(kKickCh, at(b), kKick, g.kick, g.kick_volume, g.kick_volume - 18);
    if (!g.snare.empty()) s.drums(kSnareCh, at(b), kSnare, g.snare, g.snare_volume, g.snare_volume - 22);
    if (!g.hats.empty()) s.drums(kHatCh, at(b), kHatClosed, g.hats, g.hat_volume, g.hat_volume - 10);
  }
}

void open_hat(Score& s, int row, int volume) { s.note(kHatCh, row, note_of("C4"), kHatOpen, volume); }
void crash(Score& s, int row, int volume = 40) { s.note(kFxCh, row, note_of("C4"), kCrash, volume); }

// Swing: the off-sixteenths of the hats come `ticks` ticks late.
void swing_hats(Score& s, int bar, int bars, int ticks) {
  for (int r = at(bar) + 1; r < at(bar + bars); r += 2)
    if (s.at(r, kHatCh).note) s.effect(kHatCh, r, fx('E'), static_cast<std::uint8_t>(0xD0 | ticks));
}

// A swell: the channel's volume set anew every `every` rows from `from` to `to` (without a new note).
void ramp(Score& s, int channel, int row, int rows, int from, int to, int every = 2) {
  for (int r = 0; r < rows; r += every) s.at(row + r, channel).volume = vol(from + (to - from) * r / rows);
}

// A crescendo: the notes of a channel in [row, row + rows) get volumes rising from `from` to `to`.
void crescendo(Score& s, int channel, int row, int rows, int from, int to) {
  for (int r = 0; r < rows; ++r)
    if (s.at(row + r, channel).note) s.at(row + r, channel).volume = vol(from + (to - from) * r / rows);
}

// ---- the melodies (one bar a line where it helps) ----

const char* const kDawnTheme =
    "E5v:6 D5:2 C5:4 B4:2 C5:2 "
    "A4v:12 C5:2 D5:2 "
    "E5v:6 G5:2 E5:4 D5:2 C5:2 "
    "D5v:10 ^:2 B4:2 C5:2";
const char* const kDawnThemeHigh =
    "A5v:6 G5:2 E5:4 D5:2 E5:2 "
    "C5v:8 A4:4 C5:2 F5:2 "
    "E5v:6 G5:2 C6:4 B5:2 G5:2 "
    "D5:2 E5:2 G5v:10 ^:2";
const char* const kTunnelTheme =
    "E5:4 A5:4 G5:2 E5:2 D5:2 E5:2 "
    "D5:4 B4:4 G4:2 A4:2 B4:2 D5:2 "
    "C5:4 A4:2 C5:2 F5:4 E5:2 C5:2 "
    "B4v:6 G#4:2 E4:4 B4:2 D5:2 "
    "E5:4 A5:4 B5:2 C6:2 B5:2 A5:2 "
    "G5:4 D5:4 B4:2 D5:2 G5:2 A5:2 "
    "A5:3 G5:3 F5:2 E5:3 D5:3 C5:2 ";
const char* const kTunnelEndA = "B4:2 C5:2 B4:2 G#4:2 E4v:6 ^:2";
const char* const kTunnelEndB = "B4:2 D5:2 E5:2 G#5:2 B5v:8";
const char* const kGrooveRiff =
    "-:2 A4:2 C5:2 D5:2 E5:3 G5:1 E5:2 D5:2 "
    "F#5v:6 E5:2 D5:2 C5:2 A4:4 "
    "-:2 A4:2 C5:2 D5:2 E5:2 G5:2 A5:2 C6:2 "
    "A5v:8 G5:2 F#5:2 E5:2 D5:2 "
    "E5:4 C5:2 A4:2 C5:4 E5:4 "
    "D5:4 B4:2 G4:2 B4:2 D5:2 E5:4 "
    "C5:2 D5:2 E5:4 A5:4 G5:4 "
    "G#5v:8 E5:2 D5:2 B4:4";
const char* const kGrooveTail =
    "A5:4 G5:2 F5:2 E5:4 C5:4 "
    "D5:4 E5:2 G5:2 B5v:8 "
    "B5:2 G#5:2 E5:2 D5:2 B4:2 G#4:2 E4~:4";
const char* const kAnthem =
    "G5:4 E5:2 G5:2 C6:4 B5:2 G5:2 "
    "D5:4 G5:4 A5:2 B5:2 A5:2 G5:2 "
    "E5:4 A5:4 G5:2 E5:2 C5:2 E5:2 "
    "F5v:8 E5:2 D5:2 C5:2 D5:2 "
    "G5:4 E5:2 G5:2 C6:4 D6:2 E6:2 "
    "D6v:8 B5:4 G5:4";
const char* const kAnthemLate =
    "C6:4 B5:2 A5:2 E5:4 A5:4 "
    "F5:4 A5:4 C6:4 A5:4 "
    "G5v:8 E5:4 C5:4 "
    "D5:4 G5:4 B5v:8";
const char* const kFarewell =
    "A4v:6 C5:2 F5:4 E5:2 C5:2 "
    "D5v:6 B4:2 G4:4 A4:2 B4:2 "
    "B4v:8 G#4:4 B4:4 "
    "C#5v:12 ^:4";

// ---- where the marks go ----
// Each on the row where its picture changes: a fade-out on a downbeat or a beat, the next picture on the
// first downbeat the margins allow, so that a join is at most a beat or two of black; the long waits (a
// big file to load) are bridged by a break in the music.

struct Mark {
  int value, bar, row;
};
const Mark kMarks[] = {
    {1, 0, 5},    {2, 4, 0},    {3, 6, 3},    {4, 7, 0},    {5, 9, 3},    {6, 10, 0},   {7, 12, 3},
    {9, 13, 0},   {18, 28, 3},  {20, 29, 0},  {22, 39, 11}, {23, 40, 0},  {32, 54, 10}, {33, 55, 0},
    {34, 57, 3},  {35, 58, 0},  {36, 60, 0},  {37, 62, 0},  {38, 64, 0},  {39, 66, 0},  {40, 68, 0},
    {41, 70, 0},  {48, 72, 0},  {49, 74, 0},  {50, 76, 0},  {51, 78, 0},  {52, 80, 0},  {53, 81, 11},
    {54, 82, 0},  {55, 84, 3},  {56, 85, 0},  {57, 87, 3},  {64, 88, 0},  {65, 90, 12},
};

// The flip-book shows a new image every 8 displayed frames (114.15 ms): under it the rows last as long,
// nine ticks at 197 BPM (114.21 ms), where the rest of the tune plays six ticks at 131 BPM (114.50 ms).
struct Tempo {
  int bar, speed, bpm;
};
const Tempo kTempi[] = {{0, 6, 131}, {40, 9, 197}, {55, 6, 131}};

// Speed and tempo (two F effects) on a row, in the first two channels that carry no other effect there.
void set_tempo(Score& s, int row, int speed, int bpm) {
  int written = 0;
  for (int c = 0; c < kFxCh && written < 2; ++c) {
    xm::Cell& cell = s.at(row, c);
    if (cell.effect) continue;
    cell.effect = fx('F');
    cell.param = static_cast<std::uint8_t>(written++ == 0 ? speed : bpm);
  }
  if (written < 2) throw std::logic_error("tune: no free effect column for a tempo change");
}

// Everything tonal (the channels from the bass to the bell) stops on `row` and stays silent for `rows` rows (what other layers wrote there is
// taken out): the band's stop on a beat. What plays in the gap is written after.
void stop_all(Score& s, int row, int rows) {
  for (int c = kBassCh; c < kFxCh; ++c) {
    for (int r = row; r < row + rows && r < s.rows(); ++r) s.at(r, c) = xm::Cell{};
    s.key_off(c, row);
    // A fast volume slide over the row: the release is a tick or five, not the instrument's slow fade.
    s.effect(c, row, fx('A'), 0x0F);
  }
}

// Bass that moves: root, fifth, octave and a chromatic step into the next chord's root.
void bass_walk(Score& s, int bar, const std::vector<std::string>& chords, const std::string& next, int volume) {
  for (std::size_t i = 0; i < chords.size(); ++i) {
    const Chord& c = chord(chords[i]);
    const Chord& n = chord(i + 1 < chords.size() ? chords[i + 1] : next);
    const int b = bar + static_cast<int>(i);
    s.note(kBassCh, at(b, 0), up(c.bass, 0), kBass, volume + 4);
    s.note(kBassCh, at(b, 3), up(c.bass, 0), kBass, volume - 6);
    s.note(kBassCh, at(b, 6), up(c.bass, 7), kBass, volume - 2);
    s.note(kBassCh, at(b, 8), up(c.bass, 12), kBass, volume);
    s.note(kBassCh, at(b, 11), up(c.bass, 7), kBass, volume - 6);
    // From below, a semitone under the next root (up an octave if that would fall under the range).
    const int approach = note_of(n.bass) - 1 < note_of("E2") ? 11 : -1;
    s.note(kBassCh, at(b, 14), up(n.bass, approach), kBass, volume - 4);
  }
}

// ---- the sections ----

// Scene 1 (bars 0-6): a pad swell and echoing bells, the title on a bell's hit; the bass and a slow lead
// come with the white flash; the picture fades out over falling bells.
void dawn(Score& s) {
  pads(s, 0, {"Am"}, 8);
  for (int v = 0; v < 3; ++v) ramp(s, kPadCh + v, at(0, 2), 14, 8, 22);
  s.note(kBellCh, at(0, 5), note_of("E5"), kBell, 22);
  s.note(kBellCh, at(0, 10), note_of("A5"), kBell, 24);
  pads(s, 1, {"F", "C", "G"}, 22);
  bell_arp(s, 1, {"F", "C", "G"}, 22);
  s.echo(kBellCh, kEchoCh, at(0), at(4), 3, 45, 0xF0);
  // Bars 4-5: the white flash on the downbeat.
  pads(s, 4, {"Am", "F"}, 24);
  bell_arp(s, 4, {"Am", "F"}, 26);
  bass_long(s, 4, {"Am", "F"}, 30);
  crash(s, at(4), 28);
  s.drums(kHatCh, at(4), kHatClosed, "..x...x...x...x...x...x...x...x.", 18, 12);
  s.melody(kLeadCh, at(4), Score::Voice{kLead, 26}, "A4v:8 C5:4 E5:4 F5v:12 E5:4");
  s.echo(kLeadCh, kEchoCh, at(4), at(6), 3, 40, 0xF0);
  // Bar 6: the picture fades out from row 3 over C; the bells fall, a snare pickup leads into scene 2.
  pads(s, 6, {"C"}, 20);
  bass_long(s, 6, {"C"}, 28);
  s.melody(kBellCh, at(6), Score::Voice{kBell, 24}, "E6:3 C6:2 A5:2 F5:2 C5:2 A4:2 G4:3");
  s.echo(kBellCh, kEchoCh, at(6), at(7), 3, 40, 0xF0);
  s.drums(kSnareCh, at(6), kSnare, "...x......o.o.oo", 30, 18);
}

// Scene 2 (bars 7-12): a half-time beat and the first theme, the second picture a little busier, then
// the run-up to the tunnel.
void first_theme(Score& s) {
  const Groove soft{"x.......x.x.....", "........x.......", "..x...x...x...x.", 42, 30, 18};
  const Groove more{"x.......x.x...x.", "....x.......x...", "x.x.x.x.x.x.x.x.", 44, 32, 18};
  pads(s, 7, {"Am", "F", "C"}, 22);
  bass_pump(s, 7, {"Am", "F", "C"}, 32);
  drums(s, 7, 3, soft);
  crash(s, at(7), 26);
  s.melody(kLeadCh, at(7), Score::Voice{kLead, 34},
           "E5v:6 D5:2 C5:4 B4:2 C5:2 A4v:12 C5:2 D5:2 E5v:6 G5:2 E5:4 D5:2 C5:2");
  // Bars 10-11: the second picture; arpeggios and a moving bass under the higher theme.
  pads(s, 10, {"Am", "F"}, 22);
  bass_walk(s, 10, {"Am", "F"}, "E", 32);
  drums(s, 10, 2, more);
  arps(s, 10, {"Am", "F"}, 14, 4);
  crash(s, at(10), 28);
  s.melody(kLeadCh, at(10), Score::Voice{kLead, 36}, "A5v:6 G5:2 E5:4 D5:2 E5:2 C5v:8 A4:4 C5:2 F5:2");
  s.echo(kLeadCh, kEchoCh, at(7), at(12), 3, 40, 0xF0);
  // Bar 12: the run-up on E while the picture fades: snare eighths, sixteenths, a roll, rising.
  pads(s, 12, {"E"}, 24);
  bass_pump(s, 12, {"E"}, 38);
  drums(s, 12, 1, Groove{"x..xx...x...x...", "o.ox.o.o.oooorrr", "x.x.x.x.x.x.x.x.", 48, 40, 20});
  crescendo(s, kSnareCh, at(12), 16, 16, 48);
  arps(s, 12, {"E"}, 16, 2);
  s.melody(kLeadCh, at(12), Score::Voice{kLead, 36}, "B4:2 D5:2 E5:2 G#5:2 B5v:6 ^:2");
}

// Scene 3 (bars 13-28): the tunnel. First four-on-the-floor under the octave bass; at its half-way point a
// beat's stop, a crash and a broken beat with a walking bass, sixteenth arpeggios and the bell doubling
// the theme.
void tunnel(Score& s) {
  const std::vector<std::string> loop = {"Am", "G", "F", "E"};
  const std::vector<std::string> second = {"Am", "G", "F", "E", "F", "G", "E"};
  pads(s, 13, progression(loop, 13, 13, 8), 18);
  arps(s, 13, progression(loop, 13, 13, 8), 18, 2);
  pads(s, 21, second, 18);
  arps(s, 21, second, 18, 1);
  bass_pump(s, 13, progression(loop, 13, 13, 8), 46);
  bass_walk(s, 21, second, "Am", 44);
  const Groove floor{"x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", 56, 48, 26};
  const Groove broken{"x.....x...x..x..", "....x.......x..o", "xxoxxxoxxxoxxxox", 56, 48, 24};
  drums(s, 13, 7, floor);
  drums(s, 20, 1, Groove{"x...x...x...x...", "....x.....x.xrrr", "o.x.o.x.o.x.o.x.", 56, 48, 26});
  drums(s, 21, 6, broken);
  drums(s, 27, 1, Groove{"x.....x.x.x.x...", "....x...x.x.rrrr", "xxoxxxoxxxoxxxox", 56, 48, 24});
  for (int b = 14; b < 28; b += 2) open_hat(s, at(b, 14), 22);
  crash(s, at(13), 44);
  crash(s, at(21), 48);
  const Score::Voice lead{kLead, 42};
  s.melody(kLeadCh, at(13), lead, std::string(kTunnelTheme) + kTunnelEndA);
  s.melody(kLeadCh, at(21), lead, kTunnelTheme);
  s.echo(kLeadCh, kEchoCh, at(13), at(28), 3, 42, 0xF8);
  s.melody(kBellCh, at(21), Score::Voice{kBell, 18, 0x34, 0x20, 12}, kTunnelTheme);
  // The half-way point: the band stops for the last beat of bar 20 under the snare's roll.
  stop_all(s, at(20, 12), 4);
}

// Bar 28: the tunnel fades from row 3; the drums stop on a hit there, the bass sinks under a falling bell,
// and the last beat is a held breath before the groove.
void tunnel_out(Score& s) {
  crash(s, at(28), 40);
  pads(s, 28, {"Am"}, 22);
  s.note(kBassCh, at(28), note_of("A2"), kBass, 46);
  for (int r = 1; r < 10; ++r) s.effect(kBassCh, at(28, r), fx('2'), 0x08);  // the bass sinks
  s.key_off(kBassCh, at(28, 10));
  s.key_off(kLeadCh, at(28, 4));
  s.note(kKickCh, at(28), note_of("C4"), kKick, 56);
  s.note(kKickCh, at(28, 3), note_of("C4"), kKick, 50);
  s.melody(kBellCh, at(28), Score::Voice{kBell, 26}, "E6:3 C6:2 A5:2 E5:2 D5:2 C5:2 ^:3");
  s.drums(kSnareCh, at(28), kSnare, "...x....o.o.xx..", 40, 24);
  pads_off(s, at(28, 12));
}

// Scene 4 (bars 29-39): the groove under the sway: swung hats, a dorian bass, arpeggios, then the riff.
// The sway ends on a hit on row 11 of bar 39; the band stops and a short riser carries the dark into the
// flip-book.
void groove(Score& s) {
  const std::vector<std::string> first = {"Am7", "D9", "Am7", "D9", "Fmaj7", "G6", "Am7", "E7"};
  const Groove g{"x.....x...x.....", "....x.......x..o", "xoxoxoxoxoxoxoxo", 54, 44, 22};
  pads(s, 29, first, 18);
  bass_groove(s, 29, first, 44);
  drums(s, 29, 10, g);
  swing_hats(s, 29, 10, 2);
  arps(s, 29, first, 14, 4);
  crash(s, at(29), 36);
  const Score::Voice lead{kLead, 36};
  s.melody(kLeadCh, at(33), lead, "E5:4 C5:2 A4:2 C5:4 E5:4 D5:4 B4:2 G4:2 B4:2 D5:2 E5:4 "
                                  "C5:2 D5:2 E5:4 A5:4 G5:4 G#5v:8 E5:2 D5:2 B4:4");
  // Bars 37-38: the riff's answer, the arpeggios in eighths.
  pads(s, 37, {"Fmaj7", "G6"}, 18);
  bass_groove(s, 37, {"Fmaj7", "G6"}, 44);
  arps(s, 37, {"Fmaj7", "G6"}, 14, 2);
  crash(s, at(37), 32);
  s.melody(kLeadCh, at(37), lead, "A5:4 G5:2 F5:2 E5:4 C5:4 D5:4 E5:2 G5:2 B5v:8");
  s.echo(kLeadCh, kEchoCh, at(29), at(39), 3, 40, 0xF8);
  // Bar 39: the groove to the hit on row 11, then a climbing arpeggio over a roll.
  pads(s, 39, {"Am7"}, 18);
  bass_groove(s, 39, {"Am7"}, 44);
  s.drums(kKickCh, at(39), kKick, "x.....x...x.x...", 54, 40);
  s.drums(kSnareCh, at(39), kSnare, "....x.....x.x...", 44, 30);
  s.drums(kHatCh, at(39), kHatClosed, "xoxoxoxoxoxo....", 22, 12);
  s.melody(kLeadCh, at(39), lead, "A4v:11 ^:5");
  crash(s, at(39, 11), 36);
  stop_all(s, at(39, 12), 4);
  s.note(kBassCh, at(39, 12), note_of("E2"), kBass, 40);
  s.melody(kArpCh, at(39, 12), Score::Voice{kArp, 16}, "E5:1 G#5:1 B5:1 E6:1");
  s.drums(kSnareCh, at(39, 12), kSnare, "rrrr", 20, 20);
  crescendo(s, kSnareCh, at(39, 12), 4, 20, 40);
}

// Scene 5 (bars 40-54, a row to each of the flip-book's images): the groove with the riff and its tail,
// then a lighter stretch with bells, and a fill that stops dead with the pictures.
void flipbook(Score& s) {
  const std::vector<std::string> first = {"Am7", "D9", "Am7", "D9", "Fmaj7", "G6", "Am7", "E7"};
  const std::vector<std::string> tail = {"Fmaj7", "G6", "E7"};
  const std::vector<std::string> light = {"Am7", "D9", "Esus4"};
  const Groove g{"x.....x...x.....", "....x.......x..o", "xoxoxoxoxoxoxoxo", 54, 44, 22};
  pads(s, 40, first, 20);
  pads(s, 48, tail, 20);
  pads(s, 51, light, 18);
  bass_groove(s, 40, first, 46);
  bass_groove(s, 48, tail, 46);
  bass_walk(s, 51, light, "E", 40);
  drums(s, 40, 11, g);
  swing_hats(s, 40, 11, 3);  // three ticks of nine: the same swing as two of six
  drums(s, 51, 3, Groove{"x.........x.....", "........x.......", "x.x.x.x.x.x.x.x.", 50, 40, 20});
  for (int b = 41; b < 51; b += 2) open_hat(s, at(b, 14), 20);
  arps(s, 40, first, 16, 2);
  arps(s, 48, tail, 16, 2);
  crash(s, at(40), 40);
  crash(s, at(48), 36);
  s.melody(kLeadCh, at(40), Score::Voice{kLead, 40}, std::string(kGrooveRiff) + " " + kGrooveTail);
  s.echo(kLeadCh, kEchoCh, at(40), at(51), 3, 40, 0xF8);
  // Bars 51-53: the bells take the riff up an octave over a half-time beat; the lead answers.
  s.melody(kBellCh, at(51), Score::Voice{kBell, 28},
           "-:2 A5:2 C6:2 D6:2 E6:3 G6:1 E6:2 D6:2 F#6v:6 E6:2 D6:2 C6:2 A5:4 E6:4 B5:4 G#5:4 E5:4");
  s.echo(kBellCh, kEchoCh, at(51), at(54), 3, 45, 0xF0);
  s.key_off(kLeadCh, at(51));
  s.melody(kLeadCh, at(52), Score::Voice{kLead, 30}, "-:8 D5:4 C5:4 B4v:12 G#4:4");
  // Bar 54: a fill over E7 that stops on row 10, with the last picture; a low bass glide and a soft lead
  // pickup are all that sound until scene 6's hit.
  pads(s, 54, {"E7"}, 18);
  s.drums(kKickCh, at(54), kKick, "x...x...x.x.....", 56, 40);
  s.drums(kSnareCh, at(54), kSnare, "..o.x.oxxxx.....", 50, 34);
  s.drums(kHatCh, at(54), kHatClosed, "xoxoxoxoxox.....", 24, 16);
  s.note(kBassCh, at(54), note_of("E2"), kBass, 46);
  stop_all(s, at(54, 11), 5);
  s.note(kBassCh, at(54, 12), note_of("E2"), kBass, 10);
  s.effect(kBassCh, at(54, 13), fx('1'), 0x04);
  s.melody(kLeadCh, at(54, 12), Score::Voice{kLead, 10}, "G#4:1 B4:1 D5:2");
}

// Scene 6 (bars 55-81): the picture on a hit, its fade, then the fire and its six banners, each adding
// a layer; half-time, then four-on-the-floor, a broken beat, four-on-the-floor again, the run-up and a
// stop on the last banner. The fire carries the busiest music of the tune.
void fire(Score& s) {
  // Bars 55-57: the picture appears on a hit and a held chord; a hat ticks while it fades.
  crash(s, at(55), 44);
  s.note(kKickCh, at(55), note_of("C4"), kKick, 58);
  s.note(kBassCh, at(55), note_of("A1"), kBass, 50);
  pads(s, 55, {"Am", "Am", "F"}, 24);
  s.melody(kBellCh, at(55), Score::Voice{kBell, 28}, "A5:8 E5:8 C5:8 E5:8 F5:8 A5:8");
  s.echo(kBellCh, kEchoCh, at(55), at(58), 3, 45, 0xF0);
  s.drums(kHatCh, at(56), kHatClosed, "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", 18, 10);
  for (int v = 0; v < 3; ++v) ramp(s, kPadCh + v, at(57, 4), 12, 24, 12, 4);
  // Bars 58-59: F and G under the header.
  const std::vector<std::string> loop = {"Am", "F", "C", "G"};
  pads(s, 58, {"F", "G"}, 22);
  bass_long(s, 58, {"F", "G"}, 40);
  drums(s, 58, 2, Groove{"x.......x.......", "", "..x...x...x...x.", 44, 0, 18});
  s.melody(kBellCh, at(58), Score::Voice{kBell, 24}, "C6:4 A5:4 F5:4 A5:4 B5:4 G5:4 D5:4 G5:4");
  // Bars 60-79: the banners every four bars, the layers every four.
  const int end = 80;
  for (int b = 60; b < end; b += 4) pads(s, b, progression(loop, 60, b, 4), 22);
  for (int b = 60; b < end; b += 4) crash(s, at(b), 38);
  // 60-63: half time, a long bass, the bells.
  bass_long(s, 60, loop, 42);
  drums(s, 60, 4, Groove{"x.......x.......", "........x.......", "..x...x...x...x.", 48, 40, 18});
  bell_arp(s, 60, loop, 24);
  s.echo(kBellCh, kEchoCh, at(60), at(64), 3, 40, 0xF0);
  // 64-71: four on the floor, the octave bass, arpeggios, then the lead's first theme.
  bass_pump(s, 64, loop, 44);
  bass_pump(s, 68, loop, 46);
  drums(s, 64, 4, Groove{"x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", 54, 44, 22});
  drums(s, 68, 4, Groove{"x...x...x...x...", "....x.......x..o", "ooxoooxoooxoooxo", 56, 46, 24});
  arps(s, 64, loop, 16, 2);
  arps(s, 68, loop, 16, 2);
  s.melody(kLeadCh, at(68), Score::Voice{kLead, 40}, kDawnTheme);
  // 72-75: a broken beat and a walking bass; the higher theme, the bell above it.
  bass_walk(s, 72, loop, "Am", 44);
  drums(s, 72, 4, Groove{"x.....x...x..x..", "....x.......x..o", "xxoxxxoxxxoxxxox", 56, 46, 24});
  arps(s, 72, loop, 16, 1);
  s.melody(kLeadCh, at(72), Score::Voice{kLead, 42}, kDawnThemeHigh);
  s.melody(kBellCh, at(72), Score::Voice{kBell, 16, 0x34, 0x20, 12}, kDawnTheme);
  // 76-79: four on the floor again, the tunnel's theme over it, the bell doubling.
  bass_pump(s, 76, loop, 46);
  drums(s, 76, 4, Groove{"x...x...x...x.x.", "....x..o....x.oo", "ooxoooxoooxoooxo", 58, 48, 28});
  for (int b = 77; b < end; b += 2) open_hat(s, at(b, 14), 24);
  arps(s, 76, loop, 16, 1);
  const char* const theme = "E5:4 A5:4 G5:2 E5:2 D5:2 E5:2 D5:4 B4:4 G4:2 A4:2 B4:2 D5:2 "
                            "C5:4 A4:2 C5:2 F5:4 E5:2 C5:2 D5:4 G5:4 B5:4 D6:4";
  s.melody(kLeadCh, at(76), Score::Voice{kLead, 42}, theme);
  s.melody(kBellCh, at(76), Score::Voice{kBell, 16, 0x34, 0x20, 12}, theme);
  s.echo(kLeadCh, kEchoCh, at(68), at(80), 3, 42, 0xF8);
  // Bars 80-81: the last banner and the run-up on F and G, rolls rising; on row 11 of bar 81 the fire
  // stops and so does the band: a hit, and the lead alone runs up into the anthem.
  pads(s, 80, {"F", "G"}, 26);
  bass_pump(s, 80, {"F", "G"}, 48);
  s.drums(kKickCh, at(80), kKick, "x...x...x...x...x...x...x...x...", 58, 44);
  s.drums(kSnareCh, at(80), kSnare, "x.x.x.x.xxxxxxxxrrrrrrrrrrr.....", 30, 30);
  crescendo(s, kSnareCh, at(80), 27, 20, 54);
  s.drums(kHatCh, at(80), kHatClosed, "xxxxxxxxxxxxxxxxxxxxxxxxxxx.....", 24, 18);
  arps(s, 80, {"F", "G"}, 18, 1);
  s.melody(kLeadCh, at(80), Score::Voice{kLead, 40}, "C5v:16 D5:4 E5:4 F5:3");
  s.note(kKickCh, at(81, 11), note_of("C4"), kKick, 58);
  s.note(kSnareCh, at(81, 11), note_of("C4"), kSnare, 50);
  stop_all(s, at(81, 12), 4);
  s.melody(kLeadCh, at(81, 12), Score::Voice{kLead, 24}, "G4:1 B4:1 D5:2");
}

// The last chord: struck on `row`, then every tonal channel dies away together, evenly in decibels, to
// silence after `rows` rows; nothing else sounds.
void last_chord(Score& s, int row, const Chord& c, int volume, int rows) {
  stop_all(s, row, s.rows() - row);
  auto in_chord = [](int ch) { return ch == kBassCh || (ch >= kPadCh && ch < kPadCh + 3) || ch == kBellCh; };
  for (int ch = kBassCh; ch < kFxCh; ++ch)
    if (in_chord(ch)) s.at(row, ch) = xm::Cell{};
  s.note(kBassCh, row, note_of(c.bass), kBass, volume);
  for (int v = 0; v < 3; ++v) {
    s.note(kPadCh + v, row, note_of(c.voicing[v]), kPad, volume);
    s.effect(kPadCh + v, row, fx('8'), v == 0 ? 0x30 : v == 1 ? 0x80 : 0xD0);
  }
  s.note(kBellCh, row, up(c.voicing[2], 12), kBell, volume);
  // From two rows on, each row some 1.4 dB under the one before, until silence at `rows`.
  for (int r = 2; r <= rows; ++r) {
    const double level = volume * det::exp(-(r - 2) * 0.16);
    const int v = r == rows ? 0 : static_cast<int>(level + 0.5);
    for (int ch = kBassCh; ch < kFxCh; ++ch)
      if (in_chord(ch)) s.at(row + r, ch).volume = vol(v);
  }
}

// Scene 7 (bars 82-92): the resolution in C major on the white flash, a second picture in half time, then
// the farewell that ends on A major and rings out under the last picture's fade.
void resolution(Score& s) {
  // Bars 82-84: the white flash on the downbeat, the anthem over a half-time beat.
  crash(s, at(82), 48);
  pads(s, 82, {"C", "G", "Am"}, 22);
  arps(s, 82, {"C", "G", "Am"}, 16, 2);
  bass_long(s, 82, {"C", "G", "Am"}, 44);
  drums(s, 82, 3, Groove{"x.......x.......", "........x.......", "x.x.x.x.x.x.x.x.", 52, 44, 22});
  s.melody(kLeadCh, at(82), Score::Voice{kLead, 40},
           "G5:4 E5:2 G5:2 C6:4 B5:2 G5:2 D5:4 G5:4 A5:2 B5:2 A5:2 G5:2 E5v:12 ^:4");
  s.echo(kLeadCh, kEchoCh, at(82), at(88), 3, 42, 0xF8);
  // Bars 85-87: the second picture: softer, the bells answer the lead.
  crash(s, at(85), 32);
  pads(s, 85, {"F", "C", "G"}, 20);
  bass_long(s, 85, {"F", "C", "G"}, 40);
  drums(s, 85, 3, Groove{"x.........x.....", "........x.......", "..x...x...x...x.", 48, 40, 18});
  s.melody(kLeadCh, at(85), Score::Voice{kLead, 34}, "F5:4 A5:4 C6:4 A5:4 G5v:8 E5:4 C5:4 D5:4 G5:4 B5v:8");
  bell_arp(s, 85, {"F", "C", "G"}, 18);
  // Bars 88-90: "The End": the farewell over F and G, then the last chord, A major, on the last beat of
  // bar 89, dying away over two seconds, the last of it while the last picture fades.
  const std::vector<std::string> last = {"F", "G"};
  pads(s, 88, last, 22);
  bass_long(s, 88, last, 36);
  bell_arp(s, 88, last, 18);
  s.melody(kLeadCh, at(88), Score::Voice{kLead, 34}, "A4v:6 C5:2 F5:4 E5:2 C5:2 D5v:6 B4:2 G4:4 A4:2 B4:2");
  s.echo(kLeadCh, kEchoCh, at(88), at(89, 12), 3, 40, 0xF0);
  drums(s, 88, 2, Groove{"x...............", "", "..x...x...x...x.", 40, 0, 14});
  last_chord(s, at(89, 12), chord("A"), 48, 24);
}

// A cell's volume (an XM volume column of 0x10-0x50 sets one) scaled by `percent`; other columns kept.
void scale_volume(xm::Cell& c, int percent) {
  if (c.volume >= 0x10 && c.volume <= 0x50) c.volume = vol((c.volume - 0x10) * percent / 100);
}

// The mixing desk: every volume on a channel scaled, so the parts can be written at their own levels
// and balanced here.
void mix(Score& s, int channel, int percent) {
  for (int r = 0; r < s.rows(); ++r) scale_volume(s.at(r, channel), percent);
}

// Dynamics between the sections: every note's volume in bars [from, to) scaled, so that the dawn, the
// breaks and the farewell are soft and the tunnel and the fire's end are loud.
void section_gain(Score& s, int from, int to, int percent) {
  for (int r = at(from); r < at(to); ++r)
    for (int c = 0; c < s.channels(); ++c) scale_volume(s.at(r, c), percent);
}

}  // namespace

const std::vector<Section>& sections() {
  static const std::vector<Section> list = {
      {0, "dawn", "a pad swell and echoing bells, the title on a bell (scene 1)"},
      {4, "flash", "the bass and a slow lead with the white flash (scene 1's second picture)"},
      {6, "fade", "the bells fall over C, a snare pickup (scene 1 fades out)"},
      {7, "first theme", "a half-time beat and the lead's first theme (scene 2)"},
      {10, "second theme", "the theme higher, arpeggios and a walking bass (scene 2's second picture)"},
      {12, "run-up", "snare eighths, sixteenths and a roll on E (scene 2 fades out)"},
      {13, "tunnel", "four-on-the-floor, octave bass, eighth arpeggios, the main theme (scene 3)"},
      {21, "tunnel, broken", "after a beat's stop at the half-way point: a broken beat, a walking bass, "
                             "sixteenth arpeggios, the theme with the bell"},
      {28, "tunnel out", "the drums stop with the fade, the bass sinks under a falling bell"},
      {29, "groove", "swung hats, a dorian bass, arpeggios, then the riff (scene 4, the sway)"},
      {39, "break", "a hit with the sway's end, then a climbing arpeggio over a roll"},
      {40, "flip-book groove", "the groove with the whole riff and its tail, a row to an image (scene 5)"},
      {51, "bells", "half time, the bells take the riff up an octave, the lead answers"},
      {54, "stop", "a fill that stops with the pictures; a low bass and a soft pickup"},
      {55, "picture", "a hit, a held chord and bells (scene 6's picture)"},
      {58, "header", "F and G under the header, the bells"},
      {60, "fire", "the banners: half time and bells, four-on-the-floor and the first theme, a broken beat "
                   "and the higher theme, four-on-the-floor and the tunnel's theme"},
      {80, "run-up", "snare rolls rising on F and G; a stop with the fire, the lead alone"},
      {82, "resolution", "the anthem in C major on the white flash, in half time (scene 7)"},
      {85, "second picture", "softer, the bells answer the lead"},
      {88, "farewell", "the farewell over F and G (\"The End\"), the last chord of A major ringing out"},
      {91, "coda", "silence; the song goes round to the tunnel"},
  };

  return list;
}

xm::Module compose() {
  Score s(kChannels, kBars);
  dawn(s);
  first_theme(s);
  tunnel(s);
  tunnel_out(s);
  groove(s);
  flipbook(s);
  fire(s);
  resolution(s);
  // The low end carries most of the energy: the kick and the bass sit under the snare, the lead and the
  // arpeggios, so the mix keeps its colour on small speakers.
  mix(s, kKickCh, 64);
  mix(s, kSnareCh, 190);
  mix(s, kHatCh, 180);
  mix(s, kLeadCh, 135);
  mix(s, kArpCh, 150);
  mix(s, kBassCh, 36);
  for (int v = 0; v < 3; ++v) mix(s, kPadCh + v, 80);
  section_gain(s, 0, 7, 60);
  section_gain(s, 7, 13, 75);
  section_gain(s, 29, 40, 85);
  section_gain(s, 51, 54, 80);
  section_gain(s, 55, 64, 70);
  section_gain(s, 64, 72, 85);
  section_gain(s, 82, 85, 80);
  section_gain(s, 85, 88, 70);
  section_gain(s, 88, kBars, 60);
  for (const Mark& m : kMarks) s.effect(kFxCh, at(m.bar, m.row), xm::kEffectSync, static_cast<std::uint8_t>(m.value));
  for (const Tempo& t : kTempi) set_tempo(s, at(t.bar), t.speed, t.bpm);

  xm::Module m;
  m.name = "Tonvex";
  m.channels = kChannels;
  m.speed = 6;
  m.bpm = kTempi[0].bpm;
  m.instruments = make_instruments();
  std::vector<int> starts;
  for (const Section& sec : sections()) starts.push_back(sec.bar);
  for (const Mark& mk : kMarks) starts.push_back(mk.bar);
  for (const Tempo& t : kTempi) starts.push_back(t.bar);
  s.cut(m, starts, 4);
  // After the coda the song goes on at the tunnel, the tune's main part.
  int restart = 0, bar = 0;
  for (std::size_t i = 0; i < m.patterns.size(); ++i) {
    if (bar == 13) restart = static_cast<int>(i);
    bar += m.patterns[i].rows / kRowsPerBar;
  }
  m.restart = restart;
  return m;
}

}  // namespace tune
