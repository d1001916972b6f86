#include "tune/sound_check.h"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "tune/schedule.h"

namespace tune {
namespace {

constexpr int kRate = 44100;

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

std::string text(const char* fmt, double a, double b = 0) {
  char t[200];
  std::snprintf(t, sizeof t, fmt, a, b);
  return t;
}

// The K-weighted power of interleaved stereo, summed over the two channels, as running sums: the mean
// power over any stretch in constant time.
struct Power {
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
    end = std::min(end, frames());
    return end > begin ? (prefix[end] - prefix[begin]) / static_cast<double>(end - begin) : 0.0;
  }
  // Mean powers of windows of `window` frames, every `hop` frames.
  std::vector<double> blocks(std::size_t window, std::size_t hop) const {
    std::vector<double> out;
    for (std::size_t start = 0; start + window <= frames(); start += hop) out.push_back(mean(start, start + window));
    return out;
  }
};

double lufs(double mean_square) { return mean_square > 0 ? -0.691 + 10.0 * std::log10(mean_square) : -200.0; }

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
  return ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 1.0;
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
    return static_cast<std::size_t>(std::max(0.0, seconds) * kRate);
  };
  // Against the show: the schedule gives the stop and the holds without a fade.
  const Schedule schedule = check_schedule(module);
  r.stop_seconds = schedule.show_end_seconds;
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
    const double drop = hold > 0 ? 10.0 * std::log10(before / hold) : 200.0;
    r.breaks.push_back({w.value, from, to, drop});
    if (drop < kBreakDropDb)
      r.findings.push_back(text("the music goes on through the frozen picture before mark %.0f (%.1f dB quieter than "
                                "before it", w.value, drop) +
                           text(", not %.0f dB: no break or stop)", kBreakDropDb));
  }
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
  if (r.stop_seconds > 0 && r.stop_lufs > r.loudness_lufs - kStopBelowLu)
    r.findings.push_back(text("when the show stops the music at %.2f s it still sounds at %.1f LU", r.stop_seconds,
                              r.stop_lufs - r.loudness_lufs) +
                         text(" against the tune's loudness, not %.0f LU below: the ending is cut off", kStopBelowLu));
  return r;
}

}  // namespace tune
