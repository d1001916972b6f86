#include "tune/instruments.h"

#include <cmath>

#include "tune/det_math.h"

namespace tune {
namespace {

// Samples are stored as 8-bit data (the module travels with the show, to a web page too): 44,100 frames a
// second where a sound reaches up high, 22,050 where nothing in it passes 11 kHz. An instrument's volume
// envelope scales the quantisation noise with the note, so it stays some 45 dB under it.
constexpr double kRate = 44100.0;
constexpr double kHalfRate = 22050.0;
constexpr double kMiddleC = 261.6255653;  // C-4 in Hz, A-4 = 440

// Scales a wave so its largest magnitude is `peak` (of 127) and stores it as 8-bit data.
void store(xm::Sample& s, const std::vector<double>& wave, double peak = 0.92) {
  double top = 0;
  for (double v : wave) top = std::fmax(top, std::fabs(v));
  const double scale = top > 0 ? peak * 127.0 / top : 0.0;
  s.sixteen_bit = false;
  s.data8.clear();
  s.data8.reserve(wave.size());
  for (double v : wave) s.data8.push_back(static_cast<std::int8_t>(det::to_i16(v * scale)));
}

// One-pole filters. Coefficients from the cut-off: a = e^(-2 pi fc / rate).
struct OnePole {
  double a, y = 0;
  explicit OnePole(double fc, double rate = kRate) : a(det::exp(-2.0 * det::kPi * fc / rate)) {}
  double low(double x) { return y = (1.0 - a) * x + a * y; }
  double high(double x) { return x - low(x); }
};

double decay(double t, double tau) { return det::exp(-t / tau); }

// A loop of n frames made of harmonics: harmonic k of voice v completes cycles[v] * k cycles in the loop,
// so the loop's end meets its start exactly. amp(k, voice) gives each harmonic's amplitude; phases come
// from a fixed generator so that detuned voices do not start in step.
template <typename Amp>
std::vector<double> harmonic_loop(int n, const std::vector<int>& cycles, int harmonics, Amp amp, std::uint32_t seed) {
  std::vector<double> table(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) table[i] = det::sin_cycles(static_cast<double>(i) / n);
  std::vector<double> wave(static_cast<std::size_t>(n), 0.0);
  det::Noise phases(seed);
  for (std::size_t v = 0; v < cycles.size(); ++v) {
    for (int k = 1; k <= harmonics; ++k) {
      const double a = amp(k, static_cast<int>(v));
      if (a == 0.0) continue;
      const std::int64_t step = static_cast<std::int64_t>(cycles[v]) * k;
      const std::int64_t offset = phases.next() % static_cast<std::uint32_t>(n);
      for (int i = 0; i < n; ++i) wave[i] += a * table[(i * step + offset) % n];
    }
  }
  return wave;
}

// The highest harmonic of a wave of `hz` that stays below `limit` Hz when played `ratio` times faster.
int harmonics_below(double hz, double ratio, double limit) {
  return static_cast<int>(std::floor(limit / (hz * ratio)));
}

xm::Instrument named(const char* name) {
  xm::Instrument ins;
  ins.name = name;
  return ins;
}

void envelope(xm::Instrument& ins, std::vector<std::pair<std::uint16_t, std::uint16_t>> points, int sustain,
              std::uint16_t fadeout) {
  ins.volume_envelope.on = true;
  ins.volume_envelope.points = std::move(points);
  ins.volume_envelope.sustain = sustain;
  ins.fadeout = fadeout;
}

// ---- drums ----

// A drum: one wave struck once and left to ring out (no loop, no envelope), its peak at `peak`.
xm::Instrument one_shot(const char* name, const std::vector<double>& wave, double rate, double peak = 0.92,
                        std::uint8_t panning = xm::Sample{}.panning) {
  xm::Instrument ins = named(name);
  xm::Sample s;
  s.name = name;
  store(s, wave, peak);
  tune_sample(s, rate, kMiddleC);
  s.panning = panning;
  ins.samples.push_back(s);
  return ins;
}

xm::Instrument kick() {
  const double rate = kHalfRate;
  const int n = static_cast<int>(rate * 0.36);
  std::vector<double> w(static_cast<std::size_t>(n));
  det::Noise noise(0x4B1C);
  OnePole click_filter(5000, rate);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    // The pitch falls from about 190 Hz to 52 Hz in the first 60 ms: the thump, short so the low end
    // stays tight.
    const double hz = 52.0 + 138.0 * decay(t, 0.028);
    phase += hz / rate;
    const double body = det::sin_cycles(phase) * decay(t, 0.12) * std::fmin(1.0, t / 0.0008);
    const double click = click_filter.low(noise.bipolar()) * decay(t, 0.004) * 1.8;
    const double x = 1.6 * body + click;
    w[i] = x / (1.0 + std::fabs(x) * 0.6);  // gentle saturation gives the body some punch
  }
  return one_shot("kick", w, rate);
}

xm::Instrument snare() {
  const int n = static_cast<int>(kRate * 0.34);
  std::vector<double> w(static_cast<std::size_t>(n));
  det::Noise noise(0x5A4E);
  OnePole hp(1800), lp(7000), lp2(7000);
  double p1 = 0, p2 = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / kRate;
    p1 += (185.0 + 40.0 * decay(t, 0.01)) / kRate;
    p2 += 330.0 / kRate;
    const double tone = 0.55 * det::sin_cycles(p1) * decay(t, 0.055) + 0.25 * det::sin_cycles(p2) * decay(t, 0.035);
    const double hiss = lp2.low(lp.low(hp.high(noise.bipolar()))) * decay(t, 0.11) * 2.4;
    w[i] = (tone + hiss) * std::fmin(1.0, t / 0.0005);
  }
  return one_shot("snare", w, kRate);
}

xm::Instrument hat(bool open) {
  const int n = static_cast<int>(kRate * (open ? 0.45 : 0.10));
  std::vector<double> w(static_cast<std::size_t>(n));
  det::Noise noise(open ? 0x0BE7u : 0xC105u);
  OnePole hp1(4500), hp2(4500), lp1(7000), lp2(7000);
  for (int i = 0; i < n; ++i) {
    const double t = i / kRate;
    // Metallic: noise mixed with two detuned high squares, high-passed twice and the very top taken off.
    const double metal = (std::fmod(t * 3917.0, 1.0) < 0.5 ? 0.3 : -0.3) + (std::fmod(t * 5243.0, 1.0) < 0.5 ? 0.2 : -0.2);
    const double x = lp2.low(lp1.low(hp2.high(hp1.high(noise.bipolar() + metal))));
    // The open hat's tail is faded to nothing over its last 50 ms.
    const double tail = open ? std::fmin(1.0, (n - i) / (0.05 * kRate)) : 1.0;
    w[i] = x * decay(t, open ? 0.15 : 0.022) * std::fmin(1.0, t / 0.0004) * tail;
  }
  return one_shot(open ? "open hat" : "closed hat", w, kRate, 0.9, 0xD8);  // right, as the drummer's hi-hat
}

xm::Instrument crash() {
  const int n = static_cast<int>(kRate * 1.3);
  std::vector<double> w(static_cast<std::size_t>(n));
  det::Noise noise(0xC4A5);
  OnePole hp1(3800), hp2(2500), lp(6000);
  for (int i = 0; i < n; ++i) {
    const double t = i / kRate;
    const double ring = 0.25 * (std::fmod(t * 3371.0, 1.0) < 0.5 ? 1 : -1) * (std::fmod(t * 4713.0, 1.0) < 0.5 ? 1 : -1);
    const double x = lp.low(hp2.high(hp1.high(noise.bipolar() + ring)));
    // Its tail fades to nothing over the last 0.4 s.
    const double tail = std::fmin(1.0, (n - i) / (0.4 * kRate));
    w[i] = x * (0.35 * decay(t, 0.08) + 0.65 * decay(t, 0.45)) * std::fmin(1.0, t / 0.001) * tail;
  }
  return one_shot("crash", w, kRate, 0.85, 0xB0);  // the crash cymbal, right of the kit's centre
}

// ---- tonal voices ----

// A plucked saw bass: the attack (whole periods) has a bright low-pass that closes quickly; the loop is
// one period of the closed sound.
xm::Instrument bass() {
  xm::Instrument ins = named("bass");
  xm::Sample s;
  s.name = "bass";
  const int period = 337;  // 130.86 Hz at 44.1 kHz: about C-3
  const double hz = kRate / period;
  const int attack_periods = 36;
  const int harmonics = harmonics_below(hz, 2.0, 9000.0);
  std::vector<double> table(period);
  for (int i = 0; i < period; ++i) table[i] = det::sin_cycles(static_cast<double>(i) / period);
  const int n = period * (attack_periods + 1);
  std::vector<double> w(static_cast<std::size_t>(n), 0.0);
  std::vector<double> cut(static_cast<std::size_t>(attack_periods + 1));
  for (int p = 0; p <= attack_periods; ++p) {
    const double t = static_cast<double>(p * period) / kRate;
    cut[p] = p == attack_periods ? 1100.0 : 1100.0 + 3400.0 * decay(t, 0.06);
  }
  for (int i = 0; i < n; ++i) {
    const int p = i / period;
    const double c = cut[p];
    double v = 0;
    for (int k = 1; k <= harmonics; ++k) {
      const double x = k * hz / c;
      const double a = (1.0 / k) / (1.0 + x * x * x * x);
      v += a * table[(i * k) % period];
    }
    v += 0.15 * table[i % period];  // a little extra weight on the fundamental
    w[i] = v;
  }
  store(s, w, 0.95);
  s.loop = xm::Loop::forward;
  s.loop_start = static_cast<std::uint32_t>(period * attack_periods);
  s.loop_length = static_cast<std::uint32_t>(period);
  tune_sample(s, kRate, hz);
  ins.samples.push_back(s);
  envelope(ins, {{0, 64}, {6, 54}, {40, 44}}, 2, 2400);
  return ins;
}

// A warm pad: three saws detuned by about 6.6 cents (261, 262 and 263 Hz, whole cycles in one second),
// softened by a low-pass; the volume envelope gives it a slow swell and a long release.
xm::Instrument pad() {
  xm::Instrument ins = named("pad");
  xm::Sample s;
  s.name = "pad";
  const int n = static_cast<int>(kHalfRate);  // one second: every whole-hertz partial fits
  const std::vector<int> voices = {261, 262, 263};
  const int harmonics = harmonics_below(263.0, 2.5, 15000.0);
  std::vector<double> w = harmonic_loop(
      n, voices, harmonics,
      [](int k, int) {
        const double x = k * 262.0 / 3200.0;
        return (1.0 / k) / (1.0 + x * x);
      },
      0x9AD);
  store(s, w, 0.9);
  s.loop = xm::Loop::forward;
  s.loop_start = 0;
  s.loop_length = static_cast<std::uint32_t>(n);
  tune_sample(s, kHalfRate, 262.0);
  ins.samples.push_back(s);
  envelope(ins, {{0, 0}, {12, 64}, {60, 50}}, 2, 700);
  return ins;
}

// The lead: a square with some saw mixed in, two voices 2 Hz apart; two key ranges so the high notes
// carry fewer harmonics and stay clear of aliasing.
xm::Instrument lead() {
  xm::Instrument ins = named("lead");
  const int n = static_cast<int>(kHalfRate / 2);  // half a second: partials on a 2 Hz grid
  const std::vector<int> voices = {131, 132};  // 262 and 264 Hz
  for (int range = 0; range < 2; ++range) {
    xm::Sample s;
    s.name = range ? "lead high" : "lead low";
    const int harmonics = harmonics_below(264.0, range ? 4.2 : 2.0, 14000.0);
    std::vector<double> w = harmonic_loop(
        n, voices, harmonics,
        [](int k, int) {
          const double x = k * 263.0 / 9000.0;
          return ((k % 2) ? 1.0 : 0.45) / k / (1.0 + x * x);
        },
        0x1EAD);
    store(s, w, 0.9);
    s.loop = xm::Loop::forward;
    s.loop_start = 0;
    s.loop_length = static_cast<std::uint32_t>(n);
    tune_sample(s, kHalfRate, 263.0);
    s.panning = 0x58;  // left of centre: its echo answers from the right
    ins.samples.push_back(s);
  }
  for (int i = 60; i < 96; ++i) ins.sample_map[i] = 1;  // C-5 and up
  envelope(ins, {{0, 0}, {2, 64}, {14, 50}}, 2, 1400);
  ins.vibrato_type = 0;  // sine
  ins.vibrato_sweep = 24;
  ins.vibrato_depth = 4;
  ins.vibrato_rate = 10;
  return ins;
}

// A bell: inharmonic partials, each decaying at its own rate, not looped.
xm::Instrument bell() {
  xm::Instrument ins = named("bell");
  xm::Sample s;
  s.name = "bell";
  const double hz = 2.0 * kMiddleC;
  const double rate = kHalfRate;
  const int n = static_cast<int>(rate * 1.5);
  struct Partial {
    double ratio, amp, tau;
  };
  const Partial partials[] = {{1.0, 1.0, 0.9}, {2.0, 0.45, 0.55}, {2.76, 0.3, 0.35}, {4.07, 0.18, 0.2}, {5.43, 0.1, 0.12}};
  std::vector<double> w(static_cast<std::size_t>(n), 0.0);
  for (const Partial& p : partials) {
    for (int i = 0; i < n; ++i) {
      const double t = i / rate;
      w[i] += p.amp * det::sin_cycles(hz * p.ratio * t) * decay(t, p.tau);
    }
  }
  // A soft start, and the tail faded to nothing over the last 0.3 s.
  for (int i = 0; i < n; ++i) w[i] *= std::fmin(1.0, (i / rate) / 0.002) * std::fmin(1.0, (n - i) / (0.3 * rate));
  store(s, w, 0.9);
  tune_sample(s, rate, hz);
  s.panning = 0x28;  // left; its echo answers from the right
  ins.samples.push_back(s);
  envelope(ins, {{0, 64}, {40, 40}, {120, 0}}, -1, 2000);
  return ins;
}

// The arpeggio voice: a band-limited square, one period looped, with a short plucky envelope.
xm::Instrument arp() {
  xm::Instrument ins = named("arp");
  xm::Sample s;
  s.name = "arp";
  const int period = 169;  // 260.9 Hz
  const double hz = kRate / period;
  const int harmonics = harmonics_below(hz, 4.5, 15000.0);
  std::vector<double> w = harmonic_loop(
      period, {1}, harmonics, [](int k, int) { return (k % 2) ? 1.0 / k : 0.12 / k; }, 0x0A2B);
  store(s, w, 0.85);
  s.loop = xm::Loop::forward;
  s.loop_start = 0;
  s.loop_length = static_cast<std::uint32_t>(period);
  s.panning = 0x20;  // the arpeggios sit left, the echo right
  tune_sample(s, kRate, hz);
  ins.samples.push_back(s);
  envelope(ins, {{0, 64}, {4, 40}, {16, 18}, {40, 0}}, -1, 3000);
  return ins;
}

}  // namespace

void tune_sample(xm::Sample& s, double rate, double hz) {
  // Played at 8363 Hz with no transpose, a sample sounds C-4; we need 12 log2(261.63 rate / (8363 hz))
  // semitones more, split into whole semitones and 128ths.
  const double semitones = 12.0 * det::log2(kMiddleC * rate / (8363.0 * hz));
  const double scaled = std::floor(semitones * 128.0 + 0.5);
  const int total = static_cast<int>(scaled);
  const int whole = total >= 0 ? total / 128 : -((-total + 127) / 128);
  s.relative_note = static_cast<std::int8_t>(whole);
  s.finetune = static_cast<std::int8_t>(total - whole * 128);
}

std::vector<xm::Instrument> make_instruments() {
  return {kick(), snare(), hat(false), hat(true), crash(), bass(), pad(), lead(), bell(), arp()};
}

}  // namespace tune
