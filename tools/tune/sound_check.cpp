#include "tune/sound_check.h"

#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <numbers>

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

}  // namespace

double integrated_loudness(const std::vector<std::int16_t>& stereo, int rate) {
  const std::size_t frames = stereo.size() / 2;
  std::vector<double> power(frames, 0.0);  // K-weighted power, summed over the two channels
  for (int ch = 0; ch < 2; ++ch) {
    Biquad a = shelf(rate), b = high_pass(rate);
    for (std::size_t i = 0; i < frames; ++i) {
      const double y = b.run(a.run(stereo[2 * i + ch] / 32768.0));
      power[i] += y * y;
    }
  }
  // 400 ms blocks, 75 % overlap.
  const std::size_t block = static_cast<std::size_t>(rate) * 4 / 10, hop = block / 4;
  std::vector<double> blocks;
  std::vector<double> prefix(frames + 1, 0.0);
  for (std::size_t i = 0; i < frames; ++i) prefix[i + 1] = prefix[i] + power[i];
  for (std::size_t start = 0; start + block <= frames; start += hop)
    blocks.push_back((prefix[start + block] - prefix[start]) / static_cast<double>(block));
  auto lufs = [](double mean_square) { return -0.691 + 10.0 * std::log10(mean_square); };
  auto gated_mean = [&](double threshold) {
    double sum = 0;
    std::size_t n = 0;
    for (double z : blocks)
      if (z > 0 && lufs(z) > threshold) sum += z, ++n;
    return n ? sum / static_cast<double>(n) : 0.0;
  };
  const double absolute = gated_mean(-70.0);
  if (absolute <= 0) return -200.0;
  const double relative = gated_mean(lufs(absolute) - 10.0);
  return relative > 0 ? lufs(relative) : -200.0;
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
  r.loudness_lufs = integrated_loudness(out, kRate);
  if (r.peak_dbfs >= kPeakLimitDbfs)
    r.findings.push_back(text("the mix peaks at %.2f dBFS, above the limit of %.1f dBFS", r.peak_dbfs, kPeakLimitDbfs));
  if (r.loudness_lufs < kLoudnessLowLufs || r.loudness_lufs > kLoudnessHighLufs)
    r.findings.push_back(text("the integrated loudness %.1f LUFS lies outside %.0f", r.loudness_lufs, kLoudnessLowLufs) +
                         text(" to %.0f LUFS", kLoudnessHighLufs));
  return r;
}

}  // namespace tune
