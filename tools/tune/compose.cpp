#include "tune/compose.h"

#include <map>
#include <stdexcept>
#include <string>

#include "tune/instruments.h"
#include "tune/score.h"

namespace tune {
namespace {

// Channels, left to right as a tracker shows them.
enum Channel : int {
  kKickCh = 0,
  kSnareCh,
  kHatCh,
  kBassCh,
  kPadCh,  // three pad voices: kPadCh .. kPadCh + 2
  kLeadCh = kPadCh + 3,
  kEchoCh,
  kArpCh,
  kBellCh,
  kFxCh,  // the crash, and the synchronisation marks
};
static_assert(kFxCh + 1 == kChannels);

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
    static const std::uint8_t spread[3] = {0x48, 0x80, 0xB8};  // the three voices left, centre, right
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
    "C#5v:28 ^:4";

// ---- where the marks go: each on the first row of the bar (or beat) where its picture changes ----

struct Mark {
  int value, bar, row;
};
const Mark kMarks[] = {
    {1, 2, 0},   {2, 6, 0},   {3, 10, 0},  {4, 12, 0},  {5, 16, 0},  {6, 18, 0},  {7, 22, 0},  {9, 24, 0},
    {18, 40, 0}, {20, 42, 0}, {22, 50, 0}, {23, 52, 0}, {32, 63, 0}, {33, 64, 0}, {34, 66, 0}, {35, 68, 0},
    {36, 70, 0}, {37, 72, 0}, {38, 74, 0}, {39, 76, 0}, {40, 78, 0}, {41, 80, 0}, {48, 82, 0}, {49, 84, 0},
    {50, 86, 0}, {51, 88, 0}, {52, 90, 0}, {53, 91, 8}, {54, 92, 0}, {55, 96, 0}, {56, 98, 0}, {57, 102, 0},
    {64, 104, 0}, {65, 108, 0},
};

// ---- the sections ----

// Scenes 1 and 2: a pad swell, bells, then a soft beat and the first theme.
void dawn(Score& s) {
  const std::vector<std::string> loop = {"Am", "F", "C", "G"};
  // Bars 0-1: the pad swells out of silence, one bell answers.
  pads(s, 0, {"Am", "Am"}, 6);
  for (int v = 0; v < 3; ++v) ramp(s, kPadCh + v, at(0, 2), 30, 6, 30);
  s.note(kBellCh, at(1, 8), note_of("E5"), kBell, 20);
  s.echo(kBellCh, kEchoCh, at(1), at(2), 3, 45, 0xC0);
  // Bars 2-9: the first picture fades in, the white flash brings the second and the bass.
  for (int b = 2; b < 10; b += 4) {
    pads(s, b, loop, 28);
    bell_arp(s, b, loop, 30);
  }
  bass_long(s, 6, loop, 32);
  crash(s, at(6), 30);
  // Bars 10-11: a breath while the picture fades.
  pads(s, 10, {"F", "G"}, 24);
  bell_arp(s, 10, {"F", "G"}, 24);
  s.echo(kBellCh, kEchoCh, at(2), at(12), 3, 40, 0xC0);
  // Bars 12-21: scene 2, a half-time beat and the theme.
  const Groove soft{"x.......x.x.....", "........x.......", "..x...x...x...x.", 44, 30, 20};
  const std::vector<std::string> bridge = {"F", "G"};  // bars 16-17, between the two pictures
  for (const auto& [b, chords] : {std::pair{12, loop}, std::pair{16, bridge}, std::pair{18, loop}}) {
    pads(s, b, chords, 24);
    bass_pump(s, b, chords, 34);
    drums(s, b, static_cast<int>(chords.size()), soft);
  }
  crash(s, at(12), 28);
  const Score::Voice lead{kLead, 38};
  s.melody(kLeadCh, at(12), lead, kDawnTheme);
  s.key_off(kLeadCh, at(16, 8));
  s.melody(kLeadCh, at(18), lead, kDawnThemeHigh);
  s.echo(kLeadCh, kEchoCh, at(12), at(22), 3, 40, 0xB0);
  arps(s, 18, loop, 16, 4);
  crash(s, at(18), 30);
  // Bars 22-23: the run-up to the tunnel on F and E: snare eighths, then sixteenths, then a roll.
  pads(s, 22, {"F", "E"}, 26);
  bass_pump(s, 22, {"F", "E"}, 40);
  drums(s, 22, 1, Groove{"x...x...x...x...", "o.o.o.o.o.o.o.o.", "x.x.x.x.x.x.x.x.", 50, 40, 22});
  drums(s, 23, 1, Groove{"x...x...x...x...", "oooooooorrrrxxxx", "x.x.x.x.x.x.x.x.", 50, 46, 22});
  crescendo(s, kSnareCh, at(22), 32, 16, 48);
  arps(s, 22, {"F", "E"}, 18, 2);
}

// Scene 3: the tunnel. Four-on-the-floor, octave bass, sixteenth arpeggios, the main theme twice.
void tunnel(Score& s) {
  const std::vector<std::string> loop = {"Am", "G", "F", "E"};
  for (int b = 24; b < 40; b += 4) {
    pads(s, b, loop, 18);
    bass_pump(s, b, loop, 46);
    arps(s, b, loop, 18, b < 32 ? 2 : 1);
  }
  const Groove beat{"x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", 56, 48, 26};
  const Groove busy{"x...x...x...x.x.", "....x.......x...", "ooxoooxoooxoooxo", 56, 48, 26};
  drums(s, 24, 7, beat);
  drums(s, 31, 1, Groove{"x...x...x...x...", "....x.....x.xrrr", "o.x.o.x.o.x.o.x.", 56, 48, 26});
  drums(s, 32, 7, busy);
  drums(s, 39, 1, Groove{"x...x...x...x...", "....x...x.x.rrrr", "ooxoooxoooxoooxo", 56, 48, 26});
  for (int b = 25; b < 40; b += 2) open_hat(s, at(b, 14), 22);
  crash(s, at(24), 44);
  crash(s, at(32), 44);
  const Score::Voice lead{kLead, 42};
  s.melody(kLeadCh, at(24), lead, std::string(kTunnelTheme) + kTunnelEndA);
  s.melody(kLeadCh, at(32), lead, std::string(kTunnelTheme) + kTunnelEndB);
  s.echo(kLeadCh, kEchoCh, at(24), at(40), 3, 42, 0xC8);
  // The bell doubles the second time round, an octave up and quiet.
  s.melody(kBellCh, at(32), Score::Voice{kBell, 18, 0x34, 0x20, 12}, kTunnelTheme);
}

// Bars 40-41: the tunnel fades; the drums stop, the bass falls away, a fill leads into the groove.
void tunnel_out(Score& s) {
  crash(s, at(40), 40);
  pads(s, 40, {"Am", "Dm"}, 24);
  s.note(kBassCh, at(40), note_of("A2"), kBass, 46);
  for (int r = 1; r < 12; ++r) s.effect(kBassCh, at(40, r), fx('2'), 0x08);  // the bass sinks
  s.key_off(kBassCh, at(40, 12));
  s.key_off(kLeadCh, at(40, 8));
  s.note(kKickCh, at(40), note_of("C4"), kKick, 56);
  s.drums(kSnareCh, at(41), kSnare, "........o.o.xxrr", 44, 26);
  s.drums(kHatCh, at(41), kHatClosed, "x.x.x.x.x.x.x.x.", 22, 14);
}

// Scenes 4 and 5: the groove. Swung hats, a dorian bass, chord arpeggios, the riff.
void groove(Score& s) {
  const std::vector<std::string> first = {"Am7", "D9", "Am7", "D9", "Fmaj7", "G6", "Am7", "E7"};
  const Groove g{"x.....x...x.....", "....x.......x..o", "xoxoxoxoxoxoxoxo", 54, 44, 22};
  // Bars 42-49: the sway. Four bars of groove, then the riff comes in.
  pads(s, 42, first, 18);
  bass_groove(s, 42, first, 44);
  drums(s, 42, 8, g);
  swing_hats(s, 42, 8);
  arps(s, 46, {"Fmaj7", "G6", "Am7", "E7"}, 14, 4);
  crash(s, at(42), 36);
  const Score::Voice lead{kLead, 36};
  s.melody(kLeadCh, at(46), lead, "E5:4 C5:2 A4:2 C5:4 E5:4 D5:4 B4:2 G4:2 B4:2 D5:2 E5:4 "
                                  "C5:2 D5:2 E5:4 A5:4 G5:4 G#5v:8 E5:2 D5:2 B4:4 A4v:12 ^:4");
  s.echo(kLeadCh, kEchoCh, at(46), at(51), 3, 40, 0xC0);
  // Bars 50-51: the break while the screen is dark and the flip-book loads: drums out, the bass alone
  // under the last note of the riff, a fill at the end.
  pads(s, 50, {"Am7", "D9"}, 20);
  s.note(kBassCh, at(50), note_of("A2"), kBass, 46);
  s.note(kBassCh, at(50, 10), note_of("A3"), kBass, 36);
  s.note(kBassCh, at(51), note_of("D3"), kBass, 46);
  s.note(kBassCh, at(51, 8), note_of("D2"), kBass, 40);
  s.drums(kHatCh, at(50), kHatClosed, "x...x...x...x...x...x...x...x...", 20, 12);
  s.drums(kSnareCh, at(51), kSnare, "............oorr", 44, 28);
  arps(s, 50, {"Am7", "D9"}, 12, 4);
  // Bars 52-62: the flip-book. The groove comes back with the riff and its tail.
  const std::vector<std::string> tail = {"Fmaj7", "G6", "E7"};
  pads(s, 52, first, 20);
  pads(s, 60, tail, 20);
  bass_groove(s, 52, first, 46);
  bass_groove(s, 60, tail, 46);
  drums(s, 52, 11, g);
  swing_hats(s, 52, 11);
  for (int b = 53; b < 63; b += 2) open_hat(s, at(b, 14), 20);
  arps(s, 52, first, 16, 2);
  arps(s, 60, tail, 16, 2);
  crash(s, at(52), 40);
  crash(s, at(60), 36);
  s.melody(kLeadCh, at(52), Score::Voice{kLead, 40}, std::string(kGrooveRiff) + " " + kGrooveTail);
  s.echo(kLeadCh, kEchoCh, at(52), at(63), 3, 40, 0xC0);
  // Bar 63: the flip-book stops on a fill over E7.
  pads(s, 63, {"E7"}, 22);
  s.note(kBassCh, at(63), note_of("E2"), kBass, 46);
  s.drums(kKickCh, at(63), kKick, "x.....x.x.......", 54, 40);
  s.drums(kSnareCh, at(63), kSnare, "....x..ox.o.xxrr", 46, 28);
  s.key_off(kLeadCh, at(63, 4));
}

// Scene 6: the picture, the dark, then the fire and its six banners, each adding a layer.
void fire(Score& s) {
  // Bars 64-65: the picture appears on a hit.
  crash(s, at(64), 44);
  s.note(kKickCh, at(64), note_of("C4"), kKick, 58);
  s.note(kBassCh, at(64), note_of("A1"), kBass, 50);
  pads(s, 64, {"Am", "Am", "F", "F"}, 26);
  s.note(kBellCh, at(64), note_of("A5"), kBell, 30);
  s.note(kBellCh, at(65), note_of("E5"), kBell, 24);
  s.note(kBellCh, at(65, 8), note_of("C5"), kBell, 20);
  s.echo(kBellCh, kEchoCh, at(64), at(66), 3, 45, 0xC0);
  // Bars 66-67: the picture fades; a hat ticks.
  s.drums(kHatCh, at(66), kHatClosed, "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", 18, 10);
  for (int v = 0; v < 3; ++v) ramp(s, kPadCh + v, at(66, 2), 30, 26, 12, 4);
  // Bars 68-69: F and G under the header; from bar 70 Am F C G, the banners every two bars.
  const std::vector<std::string> loop = {"Am", "F", "C", "G"};
  const int end = 90;
  pads(s, 68, {"F", "G"}, 22);
  for (int b = 70; b < end; b += 4) pads(s, b, progression(loop, 70, b, 4), 22);
  for (int b = 70; b < end; b += 4) bass_pump(s, b, progression(loop, 70, b, 4), 44);
  drums(s, 68, 2, Groove{"x...x...x...x...", "", "..x...x...x...x.", 46, 0, 18});
  drums(s, 70, 4, Groove{"x...x...x...x...", "", "..x...x...x...x.", 52, 0, 20});
  drums(s, 74, 4, Groove{"x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", 54, 44, 22});
  drums(s, 78, 4, Groove{"x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", 56, 46, 24});
  drums(s, 82, 4, Groove{"x...x...x...x...", "....x.......x..o", "ooxoooxoooxoooxo", 56, 48, 26});
  drums(s, 86, 4, Groove{"x...x...x...x.x.", "....x..o....x.oo", "ooxoooxoooxoooxo", 58, 48, 28});
  for (int b = 87; b < end; b += 2) open_hat(s, at(b, 14), 24);
  for (int b = 78; b < end; b += 4) arps(s, b, progression(loop, 70, b, 4), 16, b < 86 ? 2 : 1);
  for (int b = 70; b < end; b += 4) crash(s, at(b), 38);
  const Score::Voice lead{kLead, 40};
  s.melody(kLeadCh, at(82), lead, kDawnTheme);
  s.melody(kLeadCh, at(86), Score::Voice{kLead, 42}, kDawnThemeHigh);
  s.echo(kLeadCh, kEchoCh, at(82), at(90), 3, 42, 0xC0);
  s.melody(kBellCh, at(86), Score::Voice{kBell, 16, 0x34, 0x20, 12}, kDawnTheme);
  // Bars 90-91: the last banner and the run-up: F and G, snare eighths, sixteenths, then rolls, rising.
  pads(s, 90, {"F", "G"}, 26);
  bass_pump(s, 90, {"F", "G"}, 48);
  s.drums(kKickCh, at(90), kKick, "x...x...x...x...x...x...x...x.x.", 58, 44);
  s.drums(kSnareCh, at(90), kSnare, "x.x.x.x.x.x.x.x.xxxxxxxxrrrrrrrr", 30, 30);
  crescendo(s, kSnareCh, at(90), 32, 20, 54);
  s.drums(kHatCh, at(90), kHatClosed, "x.x.x.x.x.x.x.x.xxxxxxxxxxxxxxxx", 24, 24);
  arps(s, 90, {"F", "G"}, 18, 1);
  s.melody(kLeadCh, at(90), lead, "C5v:16 D5:8 E5:4 F5:2 G5:2");
}

// Scene 7: the resolution in C major, then a farewell that ends on A major.
void resolution(Score& s) {
  const std::vector<std::string> loop = {"C", "G", "Am", "F"};
  // Bars 92-97: the white flash on the downbeat, the full band, the anthem.
  crash(s, at(92), 48);
  for (int b = 92; b < 102; b += 4) {
    const int n = b + 4 <= 102 ? 4 : 2;
    const std::vector<std::string> chords(loop.begin(), loop.begin() + n);
    pads(s, b, chords, 22);
    arps(s, b, chords, 16, b < 96 ? 1 : 2);
  }
  for (int b = 92; b < 98; b += 4) bass_pump(s, b, b + 4 <= 98 ? loop : std::vector<std::string>{"C", "G"}, 46);
  drums(s, 92, 6, Groove{"x...x...x...x...", "....x.......x...", "ooxoooxoooxoooxo", 56, 48, 26});
  for (int b = 93; b < 98; b += 2) open_hat(s, at(b, 14), 24);
  const Score::Voice lead{kLead, 42};
  s.melody(kLeadCh, at(92), lead, kAnthem);
  s.echo(kLeadCh, kEchoCh, at(92), at(102), 3, 42, 0xC0);
  // Bars 98-101: the second picture: half-time, the bell answers the lead.
  crash(s, at(98), 36);
  bass_long(s, 98, {"Am", "F", "C", "G"}, 44);
  drums(s, 98, 4, Groove{"x.........x.....", "........x.......", "..x...x...x...x.", 52, 44, 22});
  s.melody(kLeadCh, at(98), Score::Voice{kLead, 38}, kAnthemLate);
  bell_arp(s, 98, {"Am", "F", "C", "G"}, 18);
  // Bars 102-103: a breath on A minor, bells alone over the pad.
  pads(s, 102, {"Am", "Am"}, 22);
  bell_arp(s, 102, {"Am", "Am"}, 26);
  s.key_off(kLeadCh, at(102));
  s.echo(kBellCh, kEchoCh, at(102), at(104), 3, 40, 0xC0);
  // Bars 104-107: "The End": the farewell over F G E A.
  const std::vector<std::string> last = {"F", "G", "E", "A"};
  pads(s, 104, last, 24);
  bass_long(s, 104, last, 40);
  bell_arp(s, 104, last, 20);
  s.melody(kLeadCh, at(104), Score::Voice{kLead, 38}, kFarewell);
  s.echo(kLeadCh, kEchoCh, at(104), at(110), 3, 40, 0xC0);
  drums(s, 104, 3, Groove{"x...............", "", "..x...x...x...x.", 44, 0, 16});
  // Bars 108-109: the last chord rings and fades while the tempo slows; then the song goes round.
  crash(s, at(108), 34);
  s.note(kBellCh, at(108), note_of("A5"), kBell, 28);
  s.note(kBellCh, at(108, 4), note_of("C#6"), kBell, 22);
  s.note(kBellCh, at(108, 8), note_of("E6"), kBell, 18);
  s.note(kBassCh, at(108), note_of("A1"), kBass, 44);
  for (int v = 0; v < 3; ++v) ramp(s, kPadCh + v, at(108, 2), 30, 24, 4);
  s.effect(kKickCh, at(109), fx('F'), 112);
  s.effect(kKickCh, at(109, 8), fx('F'), 100);
  pads_off(s, at(109, 12));
  s.key_off(kBassCh, at(109, 12));
  s.effect(kKickCh, at(109, 15), fx('F'), 125);  // the tempo comes back for the loop
}

// The mixing desk: every volume on a channel scaled, so the parts can be written at their own levels
// and balanced here.
void mix(Score& s, int channel, int percent) {
  for (int r = 0; r < s.rows(); ++r) {
    xm::Cell& c = s.at(r, channel);
    if (c.volume >= 0x10 && c.volume <= 0x50) c.volume = vol((c.volume - 0x10) * percent / 100);
  }
}

}  // namespace

const std::vector<Section>& sections() {
  static const std::vector<Section> list = {
      {0, "intro", "a pad swells out of silence (scene 1 waits in black)"},
      {2, "dawn", "pad and echoing bells; the bass enters with the white flash (scene 1)"},
      {12, "first theme", "a half-time beat and the lead's first theme (scene 2)"},
      {22, "run-up", "snare eighths, sixteenths and a roll on F and E (scene 2 fades out)"},
      {24, "tunnel", "four-on-the-floor, octave bass, arpeggios, the main theme twice (scene 3)"},
      {40, "tunnel out", "the drums stop and the bass sinks while the tunnel fades"},
      {42, "groove", "swung hats, a dorian bass, the riff (scene 4, the sway)"},
      {50, "break", "drums out, the bass alone, while the screen is dark"},
      {52, "flip-book groove", "the groove with the full riff and arpeggios (scene 5)"},
      {63, "fill", "the flip-book stops on a fill"},
      {64, "picture", "a hit and a held chord (scene 6's picture)"},
      {66, "dark", "a ticking hat while the picture fades"},
      {68, "fire", "the build-up: each banner adds bass, snare, arpeggios, the lead (scene 6)"},
      {90, "run-up", "snare rolls rising into the climax"},
      {92, "resolution", "the anthem in C major on the white flash (scene 7)"},
      {98, "second picture", "half-time, the bell answers the lead"},
      {102, "breath", "bells alone on A minor"},
      {104, "farewell", "the farewell over F, G, E, A major (\"The End\")"},
      {108, "coda", "the last chord fades while the tempo slows; the song goes round to the tunnel"},
  };
  return list;
}

xm::Module compose() {
  Score s(kChannels, kBars);
  dawn(s);
  tunnel(s);
  tunnel_out(s);
  groove(s);
  fire(s);
  resolution(s);
  mix(s, kSnareCh, 140);
  mix(s, kHatCh, 150);
  mix(s, kLeadCh, 110);
  mix(s, kBassCh, 66);  // the bass carries most of the energy: this sits it under the kick and the lead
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
    if (bar == 24) restart = static_cast<int>(i);
    bar += m.patterns[i].rows / kRowsPerBar;
  }
  m.restart = restart;
  return m;
}

}  // namespace tune
