// The score helpers: note names, melody lines, the echo, and the cut into patterns.
#include <gtest/gtest.h>

#include "tune/score.h"

namespace {

TEST(Score, NoteNames) {
  struct Case {
    const char* name;
    int note;
  };
  for (const Case& c : {Case{"C0", 1}, Case{"A4", 58}, Case{"A-4", 58}, Case{"C#5", 62}, Case{"Bb3", 47}, Case{"B7", 96}})
    EXPECT_EQ(tune::note_of(c.name), c.note) << c.name;
  for (const char* bad : {"H4", "A", "A8", "Cb0", "A#x"}) EXPECT_THROW(tune::note_of(bad), std::invalid_argument) << bad;
}

TEST(Score, MelodyPlacesNotesSlidesVibratoAndReleases) {
  tune::Score s(2, 1);
  const tune::Score::Voice voice{3, 40, 0x34, 0x20, 12};
  const int end = s.melody(1, 2, voice, "A3:4 -:2 C4v:4 E4~:2 ^:2");
  EXPECT_EQ(end, 16);
  EXPECT_EQ(s.at(2, 1).note, tune::note_of("A4"));  // transposed up an octave
  EXPECT_EQ(s.at(2, 1).instrument, 3);
  EXPECT_EQ(s.at(2, 1).volume, tune::vol(40));
  EXPECT_TRUE(s.at(6, 1).empty());  // the rest
  EXPECT_EQ(s.at(8, 1).note, tune::note_of("C5"));
  EXPECT_TRUE(s.at(9, 1).empty());  // vibrato starts on the note's third row
  EXPECT_EQ(s.at(10, 1).effect, xm::effect_letter('4'));
  EXPECT_EQ(s.at(11, 1).param, 0x34);
  EXPECT_EQ(s.at(12, 1).note, tune::note_of("E5"));  // slid to, not struck: no instrument
  EXPECT_EQ(s.at(12, 1).instrument, 0);
  EXPECT_EQ(s.at(12, 1).effect, xm::effect_letter('3'));
  EXPECT_EQ(s.at(14, 1).note, xm::kKeyOff);
  EXPECT_TRUE(s.at(2, 0).empty());  // the other channel is untouched
}

TEST(Score, EchoRepeatsNotesLaterAndSofterOnItsOwnSide) {
  tune::Score s(2, 1);
  s.note(0, 0, tune::note_of("A4"), 5, 40);
  s.note(0, 14, tune::note_of("C5"), 5, 40);
  s.echo(0, 1, 0, 16, 3, 50, 0xC0);
  EXPECT_EQ(s.at(3, 1).note, tune::note_of("A4"));
  EXPECT_EQ(s.at(3, 1).volume, tune::vol(20));
  EXPECT_EQ(s.at(3, 1).effect, xm::effect_letter('8'));
  EXPECT_EQ(s.at(3, 1).param, 0xC0);
  // An echo that would fall after the end is dropped, not wrapped.
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(s.at(r, 1).empty());
}

TEST(Score, CutStartsAPatternAtEverySectionAndKeepsThemShort) {
  tune::Score s(1, 11);
  for (int bar = 0; bar < 11; ++bar) s.note(0, bar * tune::kRowsPerBar, static_cast<std::uint8_t>(bar + 1), 1);
  xm::Module m;
  m.channels = 1;
  s.cut(m, {2, 3}, 4);
  std::vector<int> bars;
  for (const xm::Pattern& p : m.patterns) bars.push_back(p.rows / tune::kRowsPerBar);
  EXPECT_EQ(bars, (std::vector<int>{2, 1, 4, 4}));
  EXPECT_EQ(m.orders, (std::vector<std::uint8_t>{0, 1, 2, 3}));
  // Every bar lands once, in order: the first row of pattern 3 is bar 7's.
  EXPECT_EQ(m.patterns[3].at(0, 0).note, 8);
}

}  // namespace
