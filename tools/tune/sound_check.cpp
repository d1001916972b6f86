/*
 * Mixes the module once through libxmp into interleaved 16-bit samples and measures that buffer,
 * then compares the numbers with the limits in the header and with the show's schedule. A missed
 * limit adds a sentence to the findings, and the report passes when there are none. One K-weighted
 * running sum serves the integrated loudness, the range, the level at the stop and the breaks,
 * while colour, correlation and ending work on the plain samples. Positions are in frames of two
 * samples, and -200 stands for the level of silence.
 */
#include "tune/sound_check.h"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "tune/schedule.h"

namespace tune {
namespace {

constexpr int kRate = 44100;

// A second-order filter section with a0 taken as 1. It remembers the last two inputs and outputs,
// so each channel needs an instance of its own and samples have to arrive in order.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The two K-weighting stages (a high shelf of +4 dB near 1.7 kHz and a high-pass near 38 Hz), designed
// for the given rate from the standard's analogue prototypes.
Biquad shelf(int rate) {
  const double gain_db = 3.999843853973347, fc = 1681.974450955533, q = 0.7071752369554196;
  // The tangent bends the corner frequency to make up for the warping of the bilinear transform,
  // so the corner lands on fc at the given rate.
  const double k = std::tan(std::numbers::pi * fc / rate);
  const double vh = std::pow(10.0, gain_db / 20.0), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return Biquad{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}
Biquad high_pass(int rate) {
  const double fc = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(std::numbers::pi * fc / rate);
  const double a0 = 1.0 + k / q + k * k;
  return Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Both numbers are passed on even when fmt uses only the first, as printf ignores surplus
// arguments. Formats need floating-point conversions, hence %.0f for whole numbers, and the result
// stops at 199 characters.
std::string text(const char* fmt, double a, double b = 0) {
  char t[200];
  std::snprintf(t, sizeof t, fmt, a, b);
  return t;
}

// The K-weighted power of interleaved stereo, summed over the two channels, as running sums: the mean
// power over any stretch in constant time.
struct Power {
  // prefix[i] holds the power of the first i frames, so there is one entry more than there are
  // frames and a stretch is the difference of two entries.
  std::vector<double> prefix;
  Power(const std::vector<std::int16_t>& stereo, int rate) {
    const std::size_t frames = stereo.size() / 2;
    std::vector<double> power(frames, 0.0);
    for (int ch = 0; ch < 2; ++ch) {
      Biquad a = shelf(rate), b = high_pass(rate);
      for (std::size_t i = 0; i < frames; ++i) {
        const double y = b.run(a.run(stereo[2 * i + ch] / 32768.0));
        power[i] += y * y;
      }
    }
    prefix.assign(frames + 1, 0.0);
    for (std::size_t i = 0; i < frames; ++i) prefix[i + 1] = prefix[i] + power[i];
  }
  std::size_t frames() const { return prefix.size() - 1; }
  double mean(std::size_t begin, std::size_t end) const {
    // A stretch that runs past the mix is cut to what exists, and the mean is taken over that
    // shorter length; one that lies wholly beyond the mix counts as silence.
    end = std::min(end, frames());
    return end > begin ? (prefix[end] - prefix[begin]) / static_cast<double>(end - begin) : 0.0;
  }
  // Mean powers of windows of `window` frames, every `hop` frames.
  std::vector<double> blocks(std::size_t window, std::size_t hop) const {
    std::vector<double> out;
    // Windows that don't fit whole are left out, so a mix shorter than one window gives an empty
    // list.
    for (std::size_t start = 0; start + window <= frames(); start += hop) out.push_back(mean(start, start + window));
    return out;
  }
};

double lufs(double mean_square) { return mean_square > 0 ? -0.691 + 10.0 * std::log10(mean_square) : -200.0; }

// Averages powers, not decibels, over the blocks louder than the threshold. Zero means that no
// block passed, and both callers test their first result for it before deriving a second gate.
double gated_mean(const std::vector<double>& blocks, double threshold) {
  double sum = 0;
  std::size_t n = 0;
  for (double z : blocks)
    if (z > 0 && lufs(z) > threshold) sum += z, ++n;
  return n ? sum / static_cast<double>(n) : 0.0;
}

double integrated(const Power& p, int rate) {
  // 400 ms blocks, 75 % overlap.
  const std::size_t block = static_cast<std::size_t>(rate) * 4 / 10;
  const std::vector<double> blocks = p.blocks(block, block / 4);
  const double absolute = gated_mean(blocks, -70.0);
  if (absolute <= 0) return -200.0;
  // The second pass goes over the blocks again with a gate 10 LU below the first mean: a first
  // mean of -18 LUFS sets it at -28, so quiet passages don't pull the result down.
  return lufs(gated_mean(blocks, lufs(absolute) - 10.0));
}

double range(const Power& p, int rate) {
  // Short-term loudness, 3 s windows every 100 ms; gated at -70 LUFS and 20 LU below their mean; the
  // range from the 10th to the 95th percentile.
  const std::vector<double> blocks = p.blocks(static_cast<std::size_t>(rate) * 3, static_cast<std::size_t>(rate) / 10);
  const double absolute = gated_mean(blocks, -70.0);
  if (absolute <= 0) return 0.0;
  const double gate = lufs(absolute) - 20.0;
  std::vector<double> levels;
  for (double z : blocks)
    if (z > 0 && lufs(z) > gate) levels.push_back(lufs(z));
  if (levels.size() < 2) return 0.0;
  std::sort(levels.begin(), levels.end());
  // Takes the nearest rank: with 101 sorted levels, 0.95 picks index 95 and 0.10 picks index 10.
  // The index is valid only for a list that isn't empty, which the size test above ensures.
  auto at = [&](double q) { return levels[static_cast<std::size_t>(q * static_cast<double>(levels.size() - 1) + 0.5)]; };
  return at(0.95) - at(0.10);
}

}  // namespace

double integrated_loudness(const std::vector<std::int16_t>& stereo, int rate) { return integrated(Power(stereo, rate), rate); }

double loudness_range(const std::vector<std::int16_t>& stereo, int rate) { return range(Power(stereo, rate), rate); }

double stereo_correlation(const std::vector<std::int16_t>& stereo) {
  const std::size_t n = stereo.size() / 2;
  if (n == 0) return 1.0;
  double ml = 0, mr = 0;
  for (std::size_t i = 0; i < n; ++i) ml += stereo[2 * i], mr += stereo[2 * i + 1];
  ml /= static_cast<double>(n), mr /= static_cast<double>(n);
  double lr = 0, ll = 0, rr = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double l = stereo[2 * i] - ml, r = stereo[2 * i + 1] - mr;
    lr += l * r, ll += l * l, rr += r * r;
  }
  // A channel without variation has no defined correlation; 1.0 makes it count as mono, which is
  // over kCorrelationMax.
  return ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 1.0;
}

namespace {

// An in-place radix-2 FFT of a power-of-two length.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Puts the elements in bit-reversed order, with j as the mirrored counterpart of i: for length
  // 8, index 1 swaps with 4 and 3 with 6. The i < j test swaps each pair once; a second swap would
  // undo the first.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

double level_db(const std::vector<std::int16_t>& stereo, std::size_t begin, std::size_t end) {
  double sum = 0;
  // begin and end count frames, hence the factor of two. The sum stops at the buffer's end but the
  // divisor doesn't, so missing frames count as silence.
  for (std::size_t i = 2 * begin; i < 2 * end && i < stereo.size(); ++i) sum += static_cast<double>(stereo[i]) * stereo[i];
  const double n = 2.0 * static_cast<double>(end > begin ? end - begin : 1);
  return sum > 0 ? 10.0 * std::log10(sum / n / (32768.0 * 32768.0)) : -200.0;
}

}  // namespace

Colour colour(const std::vector<std::int16_t>& stereo, int rate) {
  // Hann-windowed blocks of 32,768 frames, their power spectra summed.
  constexpr std::size_t kBlock = 1 << 15;
  const std::size_t frames = stereo.size() / 2;
  std::vector<double> power(kBlock / 2 + 1, 0.0);
  std::vector<std::complex<double>> a(kBlock);
  // A remainder shorter than a block isn't analysed, and a mix shorter than one block yields the
  // zeros of a default Colour.
  for (std::size_t start = 0; start + kBlock <= frames; start += kBlock) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kBlock);
      a[i] = hann * (stereo[2 * (start + i)] + stereo[2 * (start + i) + 1]) / 65536.0;
    }
    fft(a);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += std::norm(a[k]);
  }
  Colour c;
  double total = 0, moment = 0, above_2k = 0, above_8k = 0;
  for (std::size_t k = 0; k < power.size(); ++k) {
    // At 44,100 Hz the bins lie about 1.35 Hz apart, so the first one counted above 2 kHz is bin
    // 1487.
    const double f = static_cast<double>(k) * rate / kBlock;
    total += power[k], moment += power[k] * f;
    if (f > 2000.0) above_2k += power[k];
    if (f > 8000.0) above_8k += power[k];
  }
  if (total > 0) c = {moment / total, above_2k / total, above_8k / total};
  return c;
}

Ending ending(const std::vector<std::int16_t>& stereo, int rate, double stop_seconds) {
  Ending e;
  const std::size_t frames = std::min(stereo.size() / 2, static_cast<std::size_t>(std::max(0.0, stop_seconds) * rate));
  std::size_t last = frames;
  while (last > 0 && stereo[2 * (last - 1)] == 0 && stereo[2 * (last - 1) + 1] == 0) --last;
  // Nothing but zeros leaves silence_seconds at -1, which check_sound takes as the sign to skip
  // both ending tests.
  if (last == 0) return e;
  e.silence_seconds = static_cast<double>(last) / rate;
  const double mean = level_db(stereo, 0, stereo.size() / 2);
  const std::size_t tail = static_cast<std::size_t>(rate) / 10;
  e.tail_db = mean - level_db(stereo, last > tail ? last - tail : 0, last);
  // 50 ms windows, the last one ending on the last sound.
  const std::size_t window = static_cast<std::size_t>(rate) / 20;
  const int windows = static_cast<int>(kRingSeconds * 20.0);
  double later = -1e9;
  for (int i = 0; i < windows && last >= window * static_cast<std::size_t>(i + 1); ++i) {
    // The walk goes backwards in time, so later holds the window that follows this one and a
    // positive difference is a drop.
    const std::size_t end = last - window * static_cast<std::size_t>(i);
    // The floor keeps steps far below the mean from counting: with a mean of -18 dB, windows at
    // -70 and -95 dB are compared as -70 and -78, a drop of 8 dB instead of 25.
    const double level = std::max(level_db(stereo, end - window, end), mean - kRingFloorDb);
    if (i > 0) e.step_db = std::max(e.step_db, level - later);
    later = level;
  }
  return e;
}

SoundReport check_sound(const xm::Module& module, std::vector<std::int16_t>* pcm) {
  SoundReport r;
  std::vector<std::uint8_t> bytes = xm::write(module);
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) != 0) {
    xmp_free_context(ctx);
    r.findings.push_back("libxmp does not load the module");
    return r;
  }
  r.loaded = true;
  std::vector<std::int16_t> local;
  std::vector<std::int16_t>& out = pcm ? *pcm : local;
  out.clear();
  if (xmp_start_player(ctx, kRate, 0) == 0) {
    xmp_frame_info info;
    // Until the song comes round to its restart position: one whole pass. The guard stops a module that
    // never wraps after an hour.
    for (int guard = 0; guard < 3600 * 50 * 10; ++guard) {
      if (xmp_play_frame(ctx) != 0) break;
      xmp_get_frame_info(ctx, &info);
      // The loop count is tested before the samples are stored, so the first frame of the second
      // pass isn't kept and the measures cover one pass.
      if (info.loop_count > 0) break;
      const auto* s = static_cast<const std::int16_t*>(info.buffer);
      out.insert(out.end(), s, s + info.buffer_size / 2);
    }
    xmp_end_player(ctx);
  } else {
    r.findings.push_back("libxmp does not start playing the module");
  }
  xmp_release_module(ctx);
  xmp_free_context(ctx);

  r.seconds = static_cast<double>(out.size() / 2) / kRate;
  double sum = 0;
  for (std::int16_t v : out) {
    // Widened before negating, so that -32768 gives 32768, which a 16-bit sample can't hold.
    const int m = v < 0 ? -static_cast<int>(v) : v;
    if (m > r.peak) r.peak = m;
    sum += static_cast<double>(v) * v;
  }
  if (r.peak > 0) r.peak_dbfs = 20.0 * std::log10(r.peak / 32768.0);
  if (sum > 0) r.rms_dbfs = 10.0 * std::log10(sum / static_cast<double>(out.size()) / (32768.0 * 32768.0));
  const Power power(out, kRate);
  r.loudness_lufs = integrated(power, kRate);
  r.loudness_range_lu = range(power, kRate);
  r.correlation = stereo_correlation(out);
  const auto frame_at = [&](double seconds) {
    // Negative times become frame 0, since converting a negative double to an unsigned type is
    // undefined; the two seconds before an early mark can start below zero.
    return static_cast<std::size_t>(std::max(0.0, seconds) * kRate);
  };
  // Against the show: the schedule gives the stop and the holds without a fade.
  const Schedule schedule = check_schedule(module);
  r.stop_seconds = schedule.show_end_seconds;
  // The last 400 ms match the block length of the integrated measure, so the two levels can be
  // compared.
  if (r.stop_seconds > 0)
    r.stop_lufs = lufs(power.mean(frame_at(r.stop_seconds - 0.4), frame_at(r.stop_seconds)));
  for (const ShowWait& w : show_waits()) {
    if (w.screen != Screen::still) continue;
    double from = -1, to = -1;
    for (const WaitReport& wr : schedule.waits) {
      if (wr.value == w.after) from = wr.mark_seconds;
      if (wr.value == w.value) to = wr.mark_seconds;
    }
    if (from < 0 || to <= from) continue;
    // The stop's own hit may ring for a moment; after it the music must have stopped or broken down.
    const double hold = power.mean(frame_at(from + kBreakHitSeconds), frame_at(to));
    const double before = power.mean(frame_at(from - 2.0), frame_at(from));
    // A silent hold gets 200 dB and passes. Four times the hold's power before it makes 6.02 dB,
    // just enough for kBreakDropDb.
    const double drop = hold > 0 ? 10.0 * std::log10(before / hold) : 200.0;
    r.breaks.push_back({w.value, from, to, drop});
    if (drop < kBreakDropDb)
      r.findings.push_back(text("the music goes on through the frozen picture before mark %.0f (%.1f dB quieter than "
                                "before it", w.value, drop) +
                           text(", not %.0f dB: no break or stop)", kBreakDropDb));
  }
  const Colour c = colour(out, kRate);
  r.centroid_hz = c.centroid_hz, r.above_2k = c.above_2k, r.above_8k = c.above_8k;
  if (r.centroid_hz < kCentroidMinHz)
    r.findings.push_back(text("the mix is dull: its spectral centroid lies at %.0f Hz, under %.0f Hz", r.centroid_hz,
                              kCentroidMinHz));
  if (r.above_2k < kAbove2kMin)
    r.findings.push_back(text("only %.1f%% of the mix's energy lies above 2 kHz, less than %.0f%%", 100 * r.above_2k,
                              100 * kAbove2kMin));
  if (r.above_8k > kAbove8kMax)
    r.findings.push_back(text("the mix is harsh: %.1f%% of its energy lies above 8 kHz, more than %.0f%%",
                              100 * r.above_8k, 100 * kAbove8kMax));
  const Ending end = ending(out, kRate, r.stop_seconds > 0 ? r.stop_seconds : r.seconds);
  r.silence_seconds = end.silence_seconds, r.ring_step_db = end.step_db, r.ring_tail_db = end.tail_db;
  if (end.silence_seconds >= 0 && end.step_db > kRingStepDb)
    r.findings.push_back(text("the ending is cut: in the %.0f s before the music falls silent", kRingSeconds) +
                         text(" at %.2f s its level drops by %.1f dB", end.silence_seconds, end.step_db) +
                         text(" within 50 ms, more than %.0f dB", kRingStepDb));
  if (end.silence_seconds >= 0 && end.tail_db < kRingTailDb)
    r.findings.push_back(text("the last 100 ms before the music falls silent at %.2f s lie only %.1f dB under the "
                              "tune's mean level", end.silence_seconds, end.tail_db) +
                         text(", not %.0f dB: the last sound is switched off, not decayed", kRingTailDb));
  // A peak sample of 29205 lies just over -1 dBFS and is reported; 29204 passes.
  if (r.peak_dbfs >= kPeakLimitDbfs)
    r.findings.push_back(text("the mix peaks at %.2f dBFS, above the limit of %.1f dBFS", r.peak_dbfs, kPeakLimitDbfs));
  if (r.loudness_lufs < kLoudnessLowLufs || r.loudness_lufs > kLoudnessHighLufs)
    r.findings.push_back(text("the integrated loudness %.1f LUFS lies outside %.0f", r.loudness_lufs, kLoudnessLowLufs) +
                         text(" to %.0f LUFS", kLoudnessHighLufs));
  if (r.correlation > kCorrelationMax)
    r.findings.push_back(text("left and right correlate at %.3f, above %.2f: the mix sounds nearly mono", r.correlation,
                              kCorrelationMax));
  if (r.loudness_range_lu < kLoudnessRangeMinLu)
    r.findings.push_back(text("the loudness range is %.1f LU, less than %.0f LU", r.loudness_range_lu, kLoudnessRangeMinLu));
  // For a tune at -16 LUFS, anything louder than -46 LUFS at the stop is reported.
  if (r.stop_seconds > 0 && r.stop_lufs > r.loudness_lufs - kStopBelowLu)
    r.findings.push_back(text("when the show stops the music at %.2f s it still sounds at %.1f LU", r.stop_seconds,
                              r.stop_lufs - r.loudness_lufs) +
                         text(" against the tune's loudness, not %.0f LU below: the ending is cut off", kStopBelowLu));
  return r;
}

}  // namespace tune
