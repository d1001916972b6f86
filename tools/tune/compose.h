// The show's tune, "tonvex.xm": an A-minor piece at 131 BPM (speed 6, four rows a beat, 1.83 s a bar) in
// twelve channels, composed here note by note; its sections follow the scenes and its synchronisation
// marks sit on the downbeats where the pictures change.
#pragma once

#include <vector>

#include "xm/xm_writer.h"

namespace tune {

constexpr int kChannels = 12;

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

struct Section {
  int bar;            // the first bar (16 rows, 1.83 s at the tune's tempo)
  const char* name;
  const char* what;   // what it plays, and under which scene
};

// The sections in order; each ends where the next begins. The last ends at kBars.
const std::vector<Section>& sections();
constexpr int kBars = 92;

// Composes the tune: the same module, to the byte, on every run.
xm::Module compose();

}  // namespace tune
