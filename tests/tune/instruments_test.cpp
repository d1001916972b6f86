// The synthesised instruments: in tune through the player, with loops that do not click, and made with
// arithmetic that gives the same bits everywhere.
#include <gtest/gtest.h>

#include <cmath>

#include "tune/det_math.h"
#include "tune/instruments.h"
#include "tune/sound_check.h"

namespace {

// The strength of frequency f in a mono signal (the Goertzel recurrence).
double strength(const std::vector<double>& x, double f, double rate) {
  const double w = 2.0 * std::cos(2.0 * M_PI * f / rate);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s0 = v + w * s1 - s2;
    s2 = s1, s1 = s0;
  }
  return s1 * s1 + s2 * s2 - w * s1 * s2;
}

// The strongest frequency between 0.6 and 1.5 times `around`: an octave error falls outside.
double strongest(const std::vector<double>& x, double around, double rate) {
  double best = 0, best_f = 0;
  for (double f = around * 0.6; f < around * 1.5; f += 0.25) {
    const double s = strength(x, f, rate);
    if (s > best) best = s, best_f = f;
  }
  return best_f;
}

struct PitchCase {
  tune::Ins instrument;
  const char* note;
  double hz;
};

class InstrumentPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(InstrumentPitch, SoundsTheNoteItIsGiven) {
  const PitchCase& c = GetParam();
  xm::Module m;
  m.channels = 1;
  m.instruments = tune::make_instruments();
  xm::Pattern p(16, 1);
  p.at(0, 0) = xm::Cell{xm::note(c.note), c.instrument, 0x50, 0, 0};
  m.patterns.push_back(p);
  m.orders = {0};
  std::vector<std::int16_t> pcm;
  tune::check_sound(m, &pcm);
  // Half a second after the attack, left and right together.
  std::vector<double> mono;
  for (std::size_t i = 2205; i < 24255 && 2 * i + 1 < pcm.size(); ++i) mono.push_back(pcm[2 * i] + pcm[2 * i + 1]);
  ASSERT_EQ(mono.size(), 22050u);
  const double f = strongest(mono, c.hz, 44100.0);
  const double cents = 1200.0 * std::log2(f / c.hz);
  EXPECT_LT(std::fabs(cents), 10.0) << c.note << " sounds at " << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Tonal, InstrumentPitch,
                         ::testing::Values(PitchCase{tune::kBass, "A-2", 110.0}, PitchCase{tune::kBass, "E-3", 164.81},
                                           PitchCase{tune::kPad, "A-4", 440.0}, PitchCase{tune::kPad, "C-4", 261.63},
                                           PitchCase{tune::kLead, "A-4", 440.0}, PitchCase{tune::kLead, "E-5", 659.26},
                                           PitchCase{tune::kBell, "A-5", 880.0}, PitchCase{tune::kArp, "A-4", 440.0}));

TEST(Instruments, LoopsJoinWithoutAStep) {
  // Across the loop's seam the wave moves no more than it does anywhere inside the loop: no click.
  for (const xm::Instrument& ins : tune::make_instruments())
    for (const xm::Sample& s : ins.samples) {
      if (s.loop == xm::Loop::none) continue;
      const std::vector<int> d = s.sixteen_bit ? std::vector<int>(s.data16.begin(), s.data16.end())
                                               : std::vector<int>(s.data8.begin(), s.data8.end());
      const std::size_t a = s.loop_start, b = s.loop_start + s.loop_length;
      ASSERT_LE(b, d.size()) << s.name;
      int largest = 0;
      for (std::size_t i = a + 1; i < b; ++i) largest = std::max(largest, std::abs(d[i] - d[i - 1]));
      EXPECT_LE(std::abs(d[a] - d[b - 1]), largest) << s.name;
    }
}

TEST(Instruments, TuningPutsMiddleCOnTheSamplesOwnRate) {
  // A sample at 44.1 kHz whose C-4 is its own rate needs 12 log2(44100 / 8363) = 28.78 semitones:
  // relative note 28, finetune 100.
  xm::Sample s;
  tune::tune_sample(s, 44100.0, 261.6255653);
  EXPECT_EQ(s.relative_note, 28);
  EXPECT_EQ(s.finetune, 100);
  // A wave an octave lower at the same rate needs an octave more.
  tune::tune_sample(s, 44100.0, 130.8127827);
  EXPECT_EQ(s.relative_note, 40);
  EXPECT_EQ(s.finetune, 100);
}

TEST(DeterministicMath, AgreesWithTheLibrary) {
  for (double x : {-3.7, -0.5, -0.125, 0.0, 0.1, 0.25, 0.3, 0.75, 12.9, 1000.3})
    EXPECT_NEAR(tune::det::sin_cycles(x), std::sin(2.0 * M_PI * x), 1e-12) << x;
  for (double x : {-40.0, -1.0, -0.01, 0.0, 0.5, 3.0, 20.0}) EXPECT_NEAR(tune::det::exp(x) / std::exp(x), 1.0, 1e-14) << x;
  for (double x : {0.001, 0.5, 1.0, 1.5, 5.27, 1e6}) EXPECT_NEAR(tune::det::log2(x), std::log2(x), 1e-13) << x;
}

TEST(DeterministicMath, RoundsToSixteenBitsHalfAwayFromZeroAndClamps) {
  struct Case {
    double in;
    int out;
  };
  for (const Case& c : {Case{0.5, 1}, Case{-0.5, -1}, Case{1.49, 1}, Case{-2.5, -3}, Case{40000, 32767}, Case{-40000, -32768}})
    EXPECT_EQ(tune::det::to_i16(c.in), c.out) << c.in;
}

}  // namespace
