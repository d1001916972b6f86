#include "tune/compose.h"

#include <map>
#include <stdexcept>
#include <string>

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

// Swing: the off-sixteenths of the hats come two ticks late.
void swing_hats(Score& s, int bar, int bars) {
  for (int r = at(bar) + 1; r < at(bar + bars); r += 2)
    if (s.at(r, kHatCh).note) s.effect(kHatCh, r, fx('E'), 0xD2);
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
    {1, 0, 8},    {2, 4, 0},    {3, 8, 0},    {4, 9, 0},    {5, 12, 4},   {6, 13, 0},   {7, 17, 0},
    {9, 18, 0},   {18, 34, 0},  {20, 35, 0},  {22, 43, 10}, {23, 45, 0},  {32, 59, 6},  {33, 60, 0},
    {34, 62, 4},  {35, 63, 0},  {36, 65, 0},  {37, 67, 0},  {38, 69, 0},  {39, 71, 0},  {40, 73, 0},
    {41, 75, 0},  {48, 77, 0},  {49, 79, 0},  {50, 81, 0},  {51, 83, 0},  {52, 85, 0},  {53, 86, 8},
    {54, 87, 0},  {55, 92, 4},  {56, 93, 0},  {57, 96, 4},  {64, 97, 0},  {65, 101, 0},
};

// Pattern delay: row `row` lasts 1 + extra rows. Written in the mark channel, which carries no other
// effect on these rows.
void hold_row(Score& s, int row, int extra) {
  xm::Cell& c = s.at(row, kFxCh);
  if (c.effect) throw std::logic_error("tune: the mark channel already has an effect on that row");
  c.effect = fx('E');
  c.param = static_cast<std::uint8_t>(0xE0 | extra);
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

// Scene 1 (bars 0-8): a pad swell and echoing bells; the bass and a slow lead come with the white flash.
void dawn(Score& s) {
  const std::vector<std::string> loop = {"Am", "F", "C", "G"};
  // Bar 0: the pad swells; two bell notes lead into the first picture on beat 3.
  pads(s, 0, {"Am"}, 8);
  for (int v = 0; v < 3; ++v) ramp(s, kPadCh + v, at(0, 2), 14, 8, 22);
  s.note(kBellCh, at(0, 4), note_of("E5"), kBell, 18);
  s.note(kBellCh, at(0, 8), note_of("A5"), kBell, 24);
  // Bars 1-3, then 4-7 from the flash on.
  pads(s, 1, {"F", "C", "G"}, 22);
  bell_arp(s, 1, {"F", "C", "G"}, 22);
  pads(s, 4, loop, 24);
  bell_arp(s, 4, loop, 26);
  bass_long(s, 4, loop, 30);
  crash(s, at(4), 28);
  s.melody(kLeadCh, at(4), Score::Voice{kLead, 26}, "A4v:8 C5:4 E5:4 F5v:12 E5:4 E5v:8 D5:4 C5:4 D5v:12 ^:4");
  s.echo(kBellCh, kEchoCh, at(0), at(4), 3, 45, 0xF0);
  s.echo(kLeadCh, kEchoCh, at(4), at(8), 3, 40, 0xF0);
  // Bar 8: the picture fades out on F; the bells fall, a snare pickup leads into scene 2.
  pads(s, 8, {"F"}, 20);
  bass_long(s, 8, {"F"}, 28);
  s.melody(kBellCh, at(8), Score::Voice{kBell, 22}, "C6:2 A5:2 F5:2 C5:2 A4:4 G4:4");
  s.echo(kBellCh, kEchoCh, at(8), at(9), 3, 40, 0xF0);
  s.drums(kSnareCh, at(8), kSnare, "..........o.o.oo", 30, 18);
}

// Scene 2 (bars 9-17): a half-time beat and the first theme, the second picture a little busier, then
// the run-up to the tunnel.
void first_theme(Score& s) {
  const std::vector<std::string> loop = {"Am", "F", "C", "G"};
  const Groove soft{"x.......x.x.....", "........x.......", "..x...x...x...x.", 42, 30, 18};
  const Groove more{"x.......x.x...x.", "....x.......x...", "x.x.x.x.x.x.x.x.", 44, 32, 18};
  pads(s, 9, loop, 22);
  bass_pump(s, 9, loop, 32);
  drums(s, 9, 4, soft);
  crash(s, at(9), 26);
  s.melody(kLeadCh, at(9), Score::Voice{kLead, 34}, kDawnTheme);
  // Bars 13-16: the second picture; arpeggios and a moving bass under the higher theme.
  pads(s, 13, loop, 22);
  bass_walk(s, 13, loop, "E", 32);
  drums(s, 13, 4, more);
  arps(s, 13, loop, 14, 4);
  crash(s, at(13), 28);
  s.melody(kLeadCh, at(13), Score::Voice{kLead, 36}, kDawnThemeHigh);
  s.echo(kLeadCh, kEchoCh, at(9), at(17), 3, 40, 0xF0);
  // Bar 17: the run-up on E while the picture fades: snare eighths, sixteenths, a roll, rising; the last
  // sixteenth is held a moment longer, a breath before the drop.
  pads(s, 17, {"E"}, 24);
  bass_pump(s, 17, {"E"}, 38);
  drums(s, 17, 1, Groove{"x...x...x...x...", "o.o.o.o.oooorrrr", "x.x.x.x.x.x.x.x.", 48, 40, 20});
  crescendo(s, kSnareCh, at(17), 16, 16, 48);
  arps(s, 17, {"E"}, 16, 2);
  s.melody(kLeadCh, at(17), Score::Voice{kLead, 36}, "B4:2 D5:2 E5:2 G#5:2 B5v:6 ^:2");
  hold_row(s, at(17, 15), 1);
}

// Scene 3 (bars 18-34): the tunnel. First four-on-the-floor under the octave bass, then a broken beat
// with a walking bass and sixteenth arpeggios; the main theme twice.
void tunnel(Score& s) {
  const std::vector<std::string> loop = {"Am", "G", "F", "E"};
  for (int b = 18; b < 34; b += 4) {
    pads(s, b, loop, 18);
    arps(s, b, loop, 18, b < 26 ? 2 : 1);
  }
  for (int b = 18; b < 26; b += 4) bass_pump(s, b, loop, 46);
  bass_walk(s, 26, {"Am", "G", "F", "E", "Am", "G", "F", "E"}, "Am", 44);
  const Groove floor{"x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", 56, 48, 26};
  const Groove broken{"x.....x...x..x..", "....x.......x..o", "xxoxxxoxxxoxxxox", 56, 48, 24};
  drums(s, 18, 7, floor);
  drums(s, 25, 1, Groove{"x...x...x...x...", "....x.....x.xrrr", "o.x.o.x.o.x.o.x.", 56, 48, 26});
  drums(s, 26, 7, broken);
  drums(s, 33, 1, Groove{"x.....x.x.x.x...", "....x...x.x.rrrr", "xxoxxxoxxxoxxxox", 56, 48, 24});
  for (int b = 19; b < 34; b += 2) open_hat(s, at(b, 14), 22);
  crash(s, at(18), 44);
  crash(s, at(26), 44);
  const Score::Voice lead{kLead, 42};
  s.melody(kLeadCh, at(18), lead, std::string(kTunnelTheme) + kTunnelEndA);
  s.melody(kLeadCh, at(26), lead, std::string(kTunnelTheme) + kTunnelEndB);
  s.echo(kLeadCh, kEchoCh, at(18), at(34), 3, 42, 0xF8);
  // The bell doubles the second time round, an octave up and quiet.
  s.melody(kBellCh, at(26), Score::Voice{kBell, 18, 0x34, 0x20, 12}, kTunnelTheme);
}

// Bar 34: the tunnel fades; the drums stop, the bass sinks under a falling bell, and the last beat is a
// held silence before the groove.
void tunnel_out(Score& s) {
  crash(s, at(34), 40);
  pads(s, 34, {"Am"}, 22);
  s.note(kBassCh, at(34), note_of("A2"), kBass, 46);
  for (int r = 1; r < 10; ++r) s.effect(kBassCh, at(34, r), fx('2'), 0x08);  // the bass sinks
  s.key_off(kBassCh, at(34, 10));
  s.key_off(kLeadCh, at(34, 4));
  s.note(kKickCh, at(34), note_of("C4"), kKick, 56);
  s.melody(kBellCh, at(34), Score::Voice{kBell, 26}, "E6:2 C6:2 A5:2 E5:2 D5:2 C5:2 ^:4");
  s.drums(kSnareCh, at(34), kSnare, "........o.o.xx..", 40, 24);
  pads_off(s, at(34, 12));
  hold_row(s, at(34, 15), 2);
}

// Scene 4 (bars 35-44): the groove under the sway: swung hats, a dorian bass, arpeggios, then the riff.
// The sway ends on a hit on the and of three; the band stops and a riser carries the dark while the
// flip-book loads.
void groove(Score& s) {
  const std::vector<std::string> first = {"Am7", "D9", "Am7", "D9", "Fmaj7", "G6", "Am7", "E7"};
  const Groove g{"x.....x...x.....", "....x.......x..o", "xoxoxoxoxoxoxoxo", 54, 44, 22};
  pads(s, 35, first, 18);
  bass_groove(s, 35, first, 44);
  drums(s, 35, 8, g);
  swing_hats(s, 35, 8);
  arps(s, 35, first, 14, 4);
  crash(s, at(35), 36);
  const Score::Voice lead{kLead, 36};
  s.melody(kLeadCh, at(39), lead, "E5:4 C5:2 A4:2 C5:4 E5:4 D5:4 B4:2 G4:2 B4:2 D5:2 E5:4 "
                                  "C5:2 D5:2 E5:4 A5:4 G5:4 G#5v:8 E5:2 D5:2 B4:4");
  s.echo(kLeadCh, kEchoCh, at(35), at(43), 3, 40, 0xF8);
  // Bar 43: the groove to the hit on row 10, then nothing but a bass note and the arpeggio.
  pads(s, 43, {"Am7"}, 18);
  bass_groove(s, 43, {"Am7"}, 44);
  s.drums(kKickCh, at(43), kKick, "x.....x...x.....", 54, 40);
  s.drums(kSnareCh, at(43), kSnare, "....x.....x.....", 44, 30);
  s.drums(kHatCh, at(43), kHatClosed, "xoxoxoxoxox.....", 22, 12);
  s.melody(kLeadCh, at(43), lead, "A4v:10 ^:6");
  crash(s, at(43, 10), 36);
  stop_all(s, at(43, 11), 21);
  s.note(kBassCh, at(43, 12), note_of("A2"), kBass, 40);
  // Bar 44: the riser: the arpeggio climbs the chord over a snare roll that grows, into the flip-book.
  s.melody(kArpCh, at(43, 12), Score::Voice{kArp, 14}, "A4:2 C5:2");
  s.melody(kArpCh, at(44), Score::Voice{kArp, 16},
           "E5:2 A5:2 C6:2 E6:2 D5:2 F#5:2 A5:2 C6:2 E5:2 G#5:2 B5:2 D6:2 E5:1 G#5:1 B5:1 E6:1 G#6:1 B6:1 E7:2");
  crescendo(s, kArpCh, at(44), 16, 12, 30);
  s.drums(kSnareCh, at(44), kSnare, "o...o...o.o.rrrr", 20, 20);
  crescendo(s, kSnareCh, at(44), 16, 12, 40);
  s.note(kBassCh, at(44, 8), note_of("E2"), kBass, 40);
}

// Scene 5 (bars 45-59): the flip-book, long enough for its whole sequence: the groove with the riff and
// its tail, then a lighter stretch with bells, and a fill that stops dead with the pictures.
void flipbook(Score& s) {
  const std::vector<std::string> first = {"Am7", "D9", "Am7", "D9", "Fmaj7", "G6", "Am7", "E7"};
  const std::vector<std::string> tail = {"Fmaj7", "G6", "E7"};
  const std::vector<std::string> light = {"Am7", "D9", "Esus4"};
  const Groove g{"x.....x...x.....", "....x.......x..o", "xoxoxoxoxoxoxoxo", 54, 44, 22};
  pads(s, 45, first, 20);
  pads(s, 53, tail, 20);
  pads(s, 56, light, 18);
  bass_groove(s, 45, first, 46);
  bass_groove(s, 53, tail, 46);
  bass_walk(s, 56, light, "E", 40);
  drums(s, 45, 11, g);
  swing_hats(s, 45, 11);
  drums(s, 56, 3, Groove{"x.........x.....", "........x.......", "x.x.x.x.x.x.x.x.", 50, 40, 20});
  for (int b = 46; b < 56; b += 2) open_hat(s, at(b, 14), 20);
  arps(s, 45, first, 16, 2);
  arps(s, 53, tail, 16, 2);
  crash(s, at(45), 40);
  crash(s, at(53), 36);
  s.melody(kLeadCh, at(45), Score::Voice{kLead, 40}, std::string(kGrooveRiff) + " " + kGrooveTail);
  s.echo(kLeadCh, kEchoCh, at(45), at(56), 3, 40, 0xF8);
  // Bars 56-58: the bells take the riff up an octave over a half-time beat; the lead answers.
  s.melody(kBellCh, at(56), Score::Voice{kBell, 28},
           "-:2 A5:2 C6:2 D6:2 E6:3 G6:1 E6:2 D6:2 F#6v:6 E6:2 D6:2 C6:2 A5:4 E6:4 B5:4 G#5:4 E5:4");
  s.echo(kBellCh, kEchoCh, at(56), at(59), 3, 45, 0xF0);
  s.key_off(kLeadCh, at(56));
  s.melody(kLeadCh, at(57), Score::Voice{kLead, 30}, "-:8 D5:4 C5:4 B4v:12 G#4:4");
  // Bar 59: a fill over E7 that stops on row 6, with the last picture; a low bass glide and a soft lead
  // pickup are all that sound until scene 6's hit.
  pads(s, 59, {"E7"}, 18);
  s.drums(kKickCh, at(59), kKick, "x.....x.........", 56, 40);
  s.drums(kSnareCh, at(59), kSnare, "..o.xxx.........", 48, 30);
  s.note(kBassCh, at(59), note_of("E2"), kBass, 46);
  s.note(kSnareCh, at(59, 6), note_of("C4"), kSnare, 48);
  stop_all(s, at(59, 7), 9);
  s.note(kBassCh, at(59, 8), note_of("E2"), kBass, 16);
  s.effect(kBassCh, at(59, 10), fx('1'), 0x04);
  s.melody(kLeadCh, at(59, 10), Score::Voice{kLead, 14}, "G#4:2 B4:2 D5:2");
}

// Scene 6 (bars 60-86): the picture on a hit, its fade, then the fire and its six banners, each adding
// a layer; half-time, then four-on-the-floor, a broken beat, four-on-the-floor again, the run-up and a
// stop on the last banner.
void fire(Score& s) {
  // Bars 60-62: the picture appears on a hit and a held chord; a hat ticks while it fades.
  crash(s, at(60), 44);
  s.note(kKickCh, at(60), note_of("C4"), kKick, 58);
  s.note(kBassCh, at(60), note_of("A1"), kBass, 50);
  pads(s, 60, {"Am", "Am", "F"}, 24);
  s.melody(kBellCh, at(60), Score::Voice{kBell, 28}, "A5:8 E5:8 C5:8 E5:8 F5:8 A5:8");
  s.echo(kBellCh, kEchoCh, at(60), at(63), 3, 45, 0xF0);
  s.drums(kHatCh, at(61), kHatClosed, "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", 18, 10);
  for (int v = 0; v < 3; ++v) ramp(s, kPadCh + v, at(62, 4), 12, 24, 12, 4);
  // Bars 63-64: F and G under the header.
  const std::vector<std::string> loop = {"Am", "F", "C", "G"};
  pads(s, 63, {"F", "G"}, 22);
  bass_long(s, 63, {"F", "G"}, 40);
  drums(s, 63, 2, Groove{"x.......x.......", "", "..x...x...x...x.", 44, 0, 18});
  s.melody(kBellCh, at(63), Score::Voice{kBell, 24}, "C6:4 A5:4 F5:4 A5:4 B5:4 G5:4 D5:4 G5:4");
  // Bars 65-84: the banners every two bars, the layers every four.
  const int end = 85;
  for (int b = 65; b < end; b += 4) pads(s, b, progression(loop, 65, b, 4), 22);
  for (int b = 65; b < end; b += 4) crash(s, at(b), 38);
  // 65-68: half time, a long bass, the bells.
  bass_long(s, 65, loop, 42);
  drums(s, 65, 4, Groove{"x.......x.......", "........x.......", "..x...x...x...x.", 48, 40, 18});
  bell_arp(s, 65, loop, 24);
  s.echo(kBellCh, kEchoCh, at(65), at(69), 3, 40, 0xF0);
  // 69-76: four on the floor, the octave bass, arpeggios, then the lead's first theme.
  bass_pump(s, 69, loop, 44);
  bass_pump(s, 73, loop, 46);
  drums(s, 69, 4, Groove{"x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", 54, 44, 22});
  drums(s, 73, 4, Groove{"x...x...x...x...", "....x.......x..o", "ooxoooxoooxoooxo", 56, 46, 24});
  arps(s, 69, loop, 16, 2);
  arps(s, 73, loop, 16, 2);
  s.melody(kLeadCh, at(73), Score::Voice{kLead, 40}, kDawnTheme);
  // 77-80: a broken beat and a walking bass; the higher theme, the bell above it.
  bass_walk(s, 77, loop, "Am", 44);
  drums(s, 77, 4, Groove{"x.....x...x..x..", "....x.......x..o", "xxoxxxoxxxoxxxox", 56, 46, 24});
  arps(s, 77, loop, 16, 1);
  s.melody(kLeadCh, at(77), Score::Voice{kLead, 42}, kDawnThemeHigh);
  s.melody(kBellCh, at(77), Score::Voice{kBell, 16, 0x34, 0x20, 12}, kDawnTheme);
  // 81-84: four on the floor again, the tunnel's theme over it.
  bass_pump(s, 81, loop, 46);
  drums(s, 81, 4, Groove{"x...x...x...x.x.", "....x..o....x.oo", "ooxoooxoooxoooxo", 58, 48, 28});
  for (int b = 82; b < end; b += 2) open_hat(s, at(b, 14), 24);
  arps(s, 81, loop, 16, 1);
  s.melody(kLeadCh, at(81), Score::Voice{kLead, 42}, "E5:4 A5:4 G5:2 E5:2 D5:2 E5:2 D5:4 B4:4 G4:2 A4:2 B4:2 D5:2 "
                                                      "C5:4 A4:2 C5:2 F5:4 E5:2 C5:2 D5:4 G5:4 B5:4 D6:4");
  s.echo(kLeadCh, kEchoCh, at(73), at(85), 3, 42, 0xF8);
  // Bars 85-86: the last banner and the run-up on F and G, rolls rising; on row 8 of bar 86 the fire
  // stops and so does the band: a hit, and the lead alone runs up into the anthem.
  pads(s, 85, {"F", "G"}, 26);
  bass_pump(s, 85, {"F", "G"}, 48);
  s.drums(kKickCh, at(85), kKick, "x...x...x...x...x...x...x.......", 58, 44);
  s.drums(kSnareCh, at(85), kSnare, "x.x.x.x.xxxxxxxxrrrrrrrr........", 30, 30);
  crescendo(s, kSnareCh, at(85), 24, 20, 54);
  s.drums(kHatCh, at(85), kHatClosed, "x.x.x.x.x.x.x.x.xxxxxxxx........", 24, 24);
  arps(s, 85, {"F", "G"}, 18, 1);
  s.melody(kLeadCh, at(85), Score::Voice{kLead, 40}, "C5v:16 D5:4 E5:4");
  s.note(kKickCh, at(86, 8), note_of("C4"), kKick, 58);
  s.note(kSnareCh, at(86, 8), note_of("C4"), kSnare, 50);
  stop_all(s, at(86, 9), 7);
  s.melody(kLeadCh, at(86, 10), Score::Voice{kLead, 24}, "G4:2 B4:2 D5:2");
}

// Scene 7 (bars 87-101): the resolution in C major, a second picture in half time, then the farewell
// that ends on A major and dies away under the last fade.
void resolution(Score& s) {
  const std::vector<std::string> loop = {"C", "G", "Am", "F"};
  // Bars 87-92: the white flash on the downbeat, the full band, the anthem.
  crash(s, at(87), 48);
  pads(s, 87, loop, 22);
  pads(s, 91, {"C", "G"}, 22);
  arps(s, 87, loop, 16, 1);
  arps(s, 91, {"C", "G"}, 16, 2);
  bass_pump(s, 87, loop, 46);
  bass_walk(s, 91, {"C", "G"}, "Am", 44);
  drums(s, 87, 5, Groove{"x...x...x...x...", "....x.......x...", "ooxoooxoooxoooxo", 56, 48, 26});
  drums(s, 92, 1, Groove{"x.........x.....", "....x...x.x.xxrr", "ooxoooxoooxo....", 54, 44, 24});
  for (int b = 88; b < 92; b += 2) open_hat(s, at(b, 14), 24);
  s.melody(kLeadCh, at(87), Score::Voice{kLead, 42}, kAnthem);
  s.echo(kLeadCh, kEchoCh, at(87), at(97), 3, 42, 0xF8);
  // Bars 93-96: the second picture: half-time, the bells answer the lead.
  crash(s, at(93), 36);
  pads(s, 93, {"Am", "F", "C", "G"}, 20);
  bass_long(s, 93, {"Am", "F", "C", "G"}, 42);
  drums(s, 93, 4, Groove{"x.........x.....", "........x.......", "..x...x...x...x.", 50, 42, 20});
  s.melody(kLeadCh, at(93), Score::Voice{kLead, 36}, kAnthemLate);
  bell_arp(s, 93, {"Am", "F", "C", "G"}, 18);
  // Bars 97-100: "The End": the farewell over F, G, E and A major, softer bar by bar.
  const std::vector<std::string> last = {"F", "G", "E", "A"};
  pads(s, 97, last, 22);
  bass_long(s, 97, last, 36);
  bell_arp(s, 97, {"F", "G", "E"}, 18);
  s.melody(kLeadCh, at(97), Score::Voice{kLead, 34}, kFarewell);
  s.echo(kLeadCh, kEchoCh, at(97), at(101), 3, 40, 0xF0);
  drums(s, 97, 3, Groove{"x...............", "", "..x...x...x...x.", 40, 0, 14});
  // Bar 100: the last chord, a rising bell arpeggio over it, all of it dying away by the end of the bar,
  // while the picture is still shown; the closing fade runs over silence.
  s.note(kBellCh, at(100), note_of("A5"), kBell, 24);
  s.note(kBellCh, at(100, 4), note_of("C#6"), kBell, 20);
  s.note(kBellCh, at(100, 8), note_of("E6"), kBell, 16);
  for (int v = 0; v < 3; ++v) ramp(s, kPadCh + v, at(100, 2), 14, 22, 0);
  ramp(s, kBassCh, at(100, 2), 14, 36, 0);
  ramp(s, kBellCh, at(100, 10), 4, 16, 0);
  // Then silence at once: nothing is left to fade under the picture's last fade.
  stop_all(s, at(100, 14), 2 * kRowsPerBar - 14);
  for (int c = kBassCh; c < kFxCh; ++c) s.at(at(100, 14), c).volume = vol(0);
}

// The mixing desk: every volume on a channel scaled, so the parts can be written at their own levels
// and balanced here.
void mix(Score& s, int channel, int percent) {
  for (int r = 0; r < s.rows(); ++r) {
    xm::Cell& c = s.at(r, channel);
    if (c.volume >= 0x10 && c.volume <= 0x50) c.volume = vol((c.volume - 0x10) * percent / 100);
  }
}

// Dynamics between the sections: every note's volume in bars [from, to) scaled, so that the dawn, the
// breaks and the farewell are soft and the tunnel and the fire's end are loud.
void section_gain(Score& s, int from, int to, int percent) {
  for (int r = at(from); r < at(to); ++r)
    for (int c = 0; c < s.channels(); ++c) {
      xm::Cell& cell = s.at(r, c);
      if (cell.volume >= 0x10 && cell.volume <= 0x50) cell.volume = vol((cell.volume - 0x10) * percent / 100);
    }
}

}  // namespace

const std::vector<Section>& sections() {
  static const std::vector<Section> list = {
      {0, "dawn", "a pad swell and echoing bells; the bass and a slow lead with the white flash (scene 1)"},
      {8, "fade", "the bells fall over F, a snare pickup (scene 1 fades out)"},
      {9, "first theme", "a half-time beat and the lead's first theme (scene 2)"},
      {13, "second theme", "the theme higher, arpeggios and a walking bass (scene 2's second picture)"},
      {17, "run-up", "snare eighths, sixteenths and a roll on E, a held breath (scene 2 fades out)"},
      {18, "tunnel", "four-on-the-floor, octave bass, eighth arpeggios, the main theme (scene 3)"},
      {26, "tunnel, broken", "a broken beat, a walking bass, sixteenth arpeggios, the theme with the bell"},
      {34, "tunnel out", "the drums stop, the bass sinks under a falling bell, a held silence"},
      {35, "groove", "swung hats, a dorian bass, arpeggios, then the riff (scene 4, the sway)"},
      {43, "break", "a hit with the sway's end, then the bass and a climbing arpeggio over a growing roll"},
      {45, "flip-book groove", "the groove with the whole riff and its tail (scene 5)"},
      {56, "bells", "half time, the bells take the riff up an octave, the lead answers"},
      {59, "stop", "a fill that stops with the pictures; a low bass and a soft pickup"},
      {60, "picture", "a hit, a held chord and bells (scene 6's picture)"},
      {63, "header", "F and G under the header, the bells"},
      {65, "fire", "the banners: half time and bells, four-on-the-floor and the first theme, a broken beat "
                   "and the higher theme, four-on-the-floor and the tunnel's theme"},
      {85, "run-up", "snare rolls rising on F and G; a stop with the fire, the lead alone"},
      {87, "resolution", "the anthem in C major on the white flash (scene 7)"},
      {93, "second picture", "half time, the bells answer the lead"},
      {97, "farewell", "the farewell over F, G, E and A major (\"The End\"), dying away in bar 100"},
      {101, "coda", "silence under the last fade; the song goes round to the tunnel"},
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
  mix(s, kSnareCh, 140);
  mix(s, kHatCh, 150);
  mix(s, kLeadCh, 110);
  mix(s, kBassCh, 66);  // the bass carries most of the energy: this sits it under the kick and the lead
  section_gain(s, 0, 9, 60);
  section_gain(s, 9, 17, 75);
  section_gain(s, 35, 45, 85);
  section_gain(s, 56, 59, 80);
  section_gain(s, 60, 69, 70);
  section_gain(s, 69, 77, 85);
  section_gain(s, 93, 97, 75);
  section_gain(s, 97, kBars, 60);
  for (const Mark& m : kMarks) s.effect(kFxCh, at(m.bar, m.row), xm::kEffectSync, static_cast<std::uint8_t>(m.value));

  xm::Module m;
  m.name = "Tonvex";
  m.channels = kChannels;
  m.speed = 6;
  m.bpm = 125;
  m.instruments = make_instruments();
  std::vector<int> starts;
  for (const Section& sec : sections()) starts.push_back(sec.bar);
  for (const Mark& mk : kMarks) starts.push_back(mk.bar);
  s.cut(m, starts, 4);
  // After the coda the song goes on at the tunnel, the tune's main part.
  int restart = 0, bar = 0;
  for (std::size_t i = 0; i < m.patterns.size(); ++i) {
    if (bar == 18) restart = static_cast<int>(i);
    bar += m.patterns[i].rows / kRowsPerBar;
  }
  m.restart = restart;
  return m;
}

}  // namespace tune
