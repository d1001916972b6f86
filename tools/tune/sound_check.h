// How the tune sounds through libxmp at the player's defaults (44,100 Hz, 16-bit stereo, its own
// interpolation, separation and amplification): the whole first pass is mixed and measured, for level,
// width and dynamics, and against the show's schedule: quiet where a scene ends without a fade (the music
// stops with the picture), and rung out by the time the show stops the music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xm/xm_writer.h"

namespace tune {

constexpr double kPeakLimitDbfs = -1.0;
// Integrated loudness of a normal listening level: streaming services aim at -14 LUFS, broadcast at -23;
// tracker tunes of the time sat in between.
constexpr double kLoudnessLowLufs = -20.0;
constexpr double kLoudnessHighLufs = -14.0;
// Width: instruments panned apart and echoes on the other side keep left and right from moving as one;
// above about 0.9 a mix sounds mono.
constexpr double kCorrelationMax = 0.85;
// Dynamics: the spread of short-term loudness (the broadcast loudness range, 10th to 95th percentile).
constexpr double kLoudnessRangeMinLu = 6.0;
// At the show's end the last chord has died away: the momentary loudness when the music is stopped lies
// this far below the tune's integrated loudness, so stopping cuts nothing off.
constexpr double kStopBelowLu = 30.0;
// Where a scene ends without a fade and the next one has not begun, the music breaks or stops: after the
// stop's hit has rung for a moment, the hold is this much quieter than the two seconds before it.
constexpr double kBreakDropDb = 6.0;
constexpr double kBreakHitSeconds = 0.25;
// Colour: small speakers give little under 200 Hz, so a mix whose weight sits in the bass sounds thin and
// dull on them. The spectral centroid of the whole mix at least this, and this share of its energy above
// 2 kHz; but not so much above 8 kHz that it turns harsh.
constexpr double kCentroidMinHz = 1000.0;
constexpr double kAbove2kMin = 0.12;
constexpr double kAbove8kMax = 0.03;
// The ending rings out: over the last kRingSeconds before the music falls silent its level (50 ms at a
// time, against the tune's mean) never drops by more than kRingStepDb from one 50 ms to the next, and the
// last 100 ms lie kRingTailDb under the mean. Levels more than kRingFloorDb under the mean count as that:
// nobody hears the last steps of a decay there.
constexpr double kRingSeconds = 3.0;
constexpr double kRingStepDb = 12.0;
constexpr double kRingTailDb = 30.0;
constexpr double kRingFloorDb = 60.0;

struct SoundReport {
  bool loaded = false;
  double seconds = 0;
  int peak = 0;              // largest sample magnitude, of 32768
  double peak_dbfs = -200;
  double rms_dbfs = -200;    // both channels over the whole pass
  double loudness_lufs = -200;  // integrated loudness (K-weighted, gated)
  double correlation = 1;       // of left and right over the whole pass
  double loudness_range_lu = 0;
  double stop_seconds = 0;          // when the show stops the music
  double stop_lufs = -200;          // the momentary loudness (the last 400 ms) there
  struct Break {
    int value;            // the awaited mark that ends the hold
    double from, to;      // the hold, in seconds of the pass
    double drop_db;       // how much quieter it is than the two seconds before
  };
  std::vector<Break> breaks;
  double centroid_hz = 0;
  double above_2k = 0, above_8k = 0;  // shares of the energy
  double silence_seconds = -1;        // the last sample that is not zero, before the stop
  double ring_step_db = 0;            // the largest 50 ms drop in the seconds before it
  double ring_tail_db = 0;            // the last 100 ms under the mean level
  std::vector<std::string> findings;  // empty when the mix is clean and at a normal level
  bool ok() const { return findings.empty(); }
};

// Mixes the module with libxmp, keeping the interleaved 16-bit stereo frames when `pcm` is given.
SoundReport check_sound(const xm::Module& module, std::vector<std::int16_t>* pcm = nullptr);

// Integrated loudness of interleaved stereo at `rate` Hz, after the broadcast loudness standard's
// K-weighting and gating.
double integrated_loudness(const std::vector<std::int16_t>& stereo, int rate);
// Loudness range (LU) of the same: the spread of 3-second short-term loudness, gated as the standard does.
double loudness_range(const std::vector<std::int16_t>& stereo, int rate);
// Pearson correlation of the left and right channels.
double stereo_correlation(const std::vector<std::int16_t>& stereo);

// The colour of the mix (left and right summed, at `rate` Hz): its spectral centroid and the shares of its
// energy above 2 kHz and above 8 kHz.
struct Colour {
  double centroid_hz = 0, above_2k = 0, above_8k = 0;
};
Colour colour(const std::vector<std::int16_t>& stereo, int rate);

// How the music ends before `stop_seconds`: the last sample that is not zero, the largest drop from one
// 50 ms to the next in the kRingSeconds before it, and how far the last 100 ms lie under the mean level.
struct Ending {
  double silence_seconds = -1, step_db = 0, tail_db = 0;
};
Ending ending(const std::vector<std::int16_t>& stereo, int rate, double stop_seconds);

}  // namespace tune
