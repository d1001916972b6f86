// The tune's instruments, synthesised from nothing but arithmetic: drums from shaped noise and swept sines,
// tonal voices by adding harmonics whose cycles fit their loop exactly, so every loop is seamless.
#pragma once

#include <vector>

#include "xm/xm_writer.h"

namespace tune {

// 1-based instrument numbers, as the pattern data names them.
enum Ins : std::uint8_t {
  kKick = 1,
  kSnare,
  kHatClosed,
  kHatOpen,
  kCrash,
  kBass,
  kPad,
  kLead,
  kBell,
  kArp,
  kInstrumentCount = kArp
};

// All instruments in number order.
std::vector<xm::Instrument> make_instruments();

// The relative note and finetune that make XM's C-4 sound 261.63 Hz from a sample whose wave sounds
// `hz` when played at `rate` frames a second. For unpitched sounds, pass hz = 261.63 to have C-4 play the
// sample at its own rate.
void tune_sample(xm::Sample& s, double rate, double hz);

}  // namespace tune
