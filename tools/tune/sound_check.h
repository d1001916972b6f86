// How the tune sounds through libxmp at the player's defaults (44,100 Hz, 16-bit stereo, its own
// interpolation, separation and amplification): the whole first pass is mixed and measured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xm/xm_writer.h"

namespace tune {

constexpr double kPeakLimitDbfs = -0.3;
// Integrated loudness of a normal listening level: streaming services aim at -14 LUFS, broadcast at -23;
// tracker tunes of the time sat in between.
constexpr double kLoudnessLowLufs = -24.0;
constexpr double kLoudnessHighLufs = -9.0;

struct SoundReport {
  bool loaded = false;
  double seconds = 0;
  int peak = 0;              // largest sample magnitude, of 32768
  double peak_dbfs = -200;
  double rms_dbfs = -200;    // both channels over the whole pass
  double loudness_lufs = -200;  // integrated loudness (K-weighted, gated)
  std::vector<std::string> findings;  // empty when the mix is clean and at a normal level
  bool ok() const { return findings.empty(); }
};

// Mixes the module with libxmp, keeping the interleaved 16-bit stereo frames when `pcm` is given.
SoundReport check_sound(const xm::Module& module, std::vector<std::int16_t>* pcm = nullptr);

// Integrated loudness of interleaved stereo at `rate` Hz, after the broadcast loudness standard's
// K-weighting and gating.
double integrated_loudness(const std::vector<std::int16_t>& stereo, int rate);

}  // namespace tune
