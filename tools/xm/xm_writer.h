// Writes Extended Modules (XM, version 0x0104): header, packed patterns, instruments with envelopes and
// one or more samples, 8- and 16-bit delta-encoded sample data. Tests build their fixture modules with it
// and the show's tune is composed with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

constexpr std::uint8_t kKeyOff = 97;
// Effect types as numbers: the tracker letters 0-9 are 0-9, A-Z are 10-35.
constexpr std::uint8_t effect_letter(char c) {
  return static_cast<std::uint8_t>(c >= '0' && c <= '9' ? c - '0' : c - 'A' + 10);
}
constexpr std::uint8_t kEffectSync = effect_letter('W');  // 0x20

// A note number from a name like "C-4" or "F#3" (1 = C-0).
std::uint8_t note(const char* name);

struct Cell {
  std::uint8_t note = 0;        // 1..96, 97 key off, 0 none
  std::uint8_t instrument = 0;  // 1-based, 0 none
  std::uint8_t volume = 0;      // volume column byte (0x10..0x50 set volume 0..64), 0 none
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
  bool empty() const { return !note && !instrument && !volume && !effect && !param; }
};

struct Pattern {
  int rows = 64;
  int channels = 0;
  std::vector<Cell> cells;  // row-major: rows x channels
  Pattern() = default;
  Pattern(int rows_, int channels_) : rows(rows_), channels(channels_), cells(rows_ * channels_) {}
  Cell& at(int row, int channel) { return cells[row * channels + channel]; }
  const Cell& at(int row, int channel) const { return cells[row * channels + channel]; }
};

struct Envelope {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> points;  // (tick, value 0..64); at most 12
  bool on = false;
  int sustain = -1;  // point index, -1 none
  int loop_start = -1;
  int loop_end = -1;
};

enum class Loop : std::uint8_t { none = 0, forward = 1, ping_pong = 2 };

struct Sample {
  std::string name;
  bool sixteen_bit = false;
  std::vector<std::int8_t> data8;
  std::vector<std::int16_t> data16;
  Loop loop = Loop::none;
  std::uint32_t loop_start = 0;   // in sample frames
  std::uint32_t loop_length = 0;  // in sample frames
  std::uint8_t volume = 64;
  std::int8_t finetune = 0;
  std::uint8_t panning = 128;
  std::int8_t relative_note = 0;
  std::size_t frames() const { return sixteen_bit ? data16.size() : data8.size(); }
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;
  std::array<std::uint8_t, 96> sample_map{};  // note -> sample index within the instrument
  Envelope volume_envelope;
  Envelope panning_envelope;
  std::uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
  std::uint16_t fadeout = 0;
};

struct Module {
  std::string name;
  std::string tracker = "FastTracker v2.00";
  std::uint16_t version = 0x0104;
  int channels = 8;
  std::vector<std::uint8_t> orders;
  int restart = 0;
  bool linear_frequencies = true;
  int speed = 6;
  int bpm = 125;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// The file's bytes. Throws std::invalid_argument for a module the format cannot hold.
std::vector<std::uint8_t> write(const Module& module);
// Writes the file; throws std::runtime_error if it cannot.
void write_file(const Module& module, const std::string& path);

}  // namespace xm
