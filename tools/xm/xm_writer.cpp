/*
 * Serializes an in-memory module to XM bytes, little-endian and strictly front to back. The write
 * function checks the module-wide limits, emits the fixed header and order table, then hands one
 * shared Out buffer to write_pattern and write_instrument in turn. Those two check their own
 * limits as they go, so an exception can come midway; the buffer is local to write, and the
 * partial bytes are dropped with it. Field order is the format itself, so moving a call changes
 * the meaning of the bytes after it. write_file puts the finished bytes on disk.
 */
#include "xm/xm_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace xm {
namespace {

// Growing byte buffer whose writers append at the end, except patch_u16, which fills in a field
// reserved earlier. Values wider than their field keep only the low bits, so range checks belong
// to the callers.
class Out {
 public:
  std::vector<std::uint8_t> bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // Takes exactly width bytes whatever the length of s: longer text is cut, shorter text is
  // padded. A string that fills the width gets no terminator.
  void text(const std::string& s, std::size_t width, char pad = ' ') {
    for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : pad);
  }
  void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  // Overwrites two bytes that must already exist at offset at; the buffer does not grow.
  void patch_u16(std::size_t at, unsigned v) {
    bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
};

// The channel count is not stored with the pattern, only in the module header, so a pattern of
// another width would be unpacked wrongly.
void write_pattern(Out& out, const Pattern& p, int channels) {
  if (p.rows < 1 || p.rows > 256) throw std::invalid_argument("xm: a pattern has 1 to 256 rows");
  if (p.channels != channels) throw std::invalid_argument("xm: pattern channel count differs from the module's");
  out.u32(9);  // header length
  out.u8(0);   // packing type
  out.u16(static_cast<unsigned>(p.rows));
  // The packed size is known only after the cells are written, so its place is remembered and a
  // zero is put there until the patch below.
  const std::size_t size_at = out.bytes.size();
  out.u16(0);
  const std::size_t start = out.bytes.size();
  bool all_empty = true;
  for (const Cell& c : p.cells) all_empty = all_empty && c.empty();
  if (all_empty) return;  // packed size 0: an empty pattern, no data
  for (const Cell& c : p.cells) {
    // Packed: a mask byte with 0x80 set, then only the fields it names.
    unsigned mask = 0x80;
    if (c.note) mask |= 0x01;
    if (c.instrument) mask |= 0x02;
    if (c.volume) mask |= 0x04;
    if (c.effect) mask |= 0x08;
    if (c.param) mask |= 0x10;
    // A cell with note 49 and instrument 1 becomes 0x83, 49, 1. An empty cell still costs the
    // single byte 0x80, which keeps later cells in their row and channel.
    out.u8(mask);
    if (c.note) out.u8(c.note);
    if (c.instrument) out.u8(c.instrument);
    if (c.volume) out.u8(c.volume);
    if (c.effect) out.u8(c.effect);
    if (c.param) out.u8(c.param);
  }
  const std::size_t size = out.bytes.size() - start;
  // Reachable within the other limits: 256 rows of 64 full cells at 6 bytes each come to 98304.
  if (size > 0xFFFF) throw std::invalid_argument("xm: packed pattern data over 65535 bytes");
  out.patch_u16(size_at, static_cast<unsigned>(size));
}

// Builds the flag byte: an enabled envelope with sustain point 2 and no loop gives 1 + 2 = 3. The
// loop bit needs both ends set.
unsigned envelope_type(const Envelope& e) {
  unsigned t = 0;
  if (e.on) t |= 1;
  if (e.sustain >= 0) t |= 2;
  if (e.loop_start >= 0 && e.loop_end >= 0) t |= 4;
  return t;
}

// Fills all 12 slots, 48 bytes, so the fields that follow stay at fixed offsets; the real point
// count is written separately.
void write_envelope_points(Out& out, const Envelope& e) {
  if (e.points.size() > 12) throw std::invalid_argument("xm: an envelope has at most 12 points");
  for (std::size_t i = 0; i < 12; ++i) {
    if (i < e.points.size()) {
      out.u16(e.points[i].first);
      out.u16(e.points[i].second);
    } else {
      out.u16(0);
      out.u16(0);
    }
  }
}

void write_instrument(Out& out, const Instrument& ins) {
  const std::size_t n = ins.samples.size();
  if (n > 16) throw std::invalid_argument("xm: an instrument has at most 16 samples");
  // An instrument without samples ends after its 29 common bytes.
  const std::size_t header_size = n ? 263 : 29;
  const std::size_t start = out.bytes.size();
  out.u32(static_cast<std::uint32_t>(header_size));
  out.text(ins.name, 22, '\0');
  out.u8(0);  // type
  out.u16(static_cast<unsigned>(n));
  if (n) {
    out.u32(40);  // sample header size
    for (std::uint8_t s : ins.sample_map) out.u8(s);
    write_envelope_points(out, ins.volume_envelope);
    write_envelope_points(out, ins.panning_envelope);
    out.u8(static_cast<unsigned>(ins.volume_envelope.points.size()));
    out.u8(static_cast<unsigned>(ins.panning_envelope.points.size()));
    // An unset index of -1 is stored as 0, which looks like point 0; the flags from envelope_type
    // tell the two apart.
    auto index = [](int i) { return static_cast<unsigned>(i < 0 ? 0 : i); };
    out.u8(index(ins.volume_envelope.sustain));
    out.u8(index(ins.volume_envelope.loop_start));
    out.u8(index(ins.volume_envelope.loop_end));
    out.u8(index(ins.panning_envelope.sustain));
    out.u8(index(ins.panning_envelope.loop_start));
    out.u8(index(ins.panning_envelope.loop_end));
    out.u8(envelope_type(ins.volume_envelope));
    out.u8(envelope_type(ins.panning_envelope));
    out.u8(ins.vibrato_type);
    out.u8(ins.vibrato_sweep);
    out.u8(ins.vibrato_depth);
    out.u8(ins.vibrato_rate);
    out.u16(ins.fadeout);
  }
  // With samples, 241 bytes are written so far and 22 zeros complete the 263; without, the padding
  // is 0. The subtraction is unsigned, so header_size must grow with any field that would pass it.
  out.zeros(header_size - (out.bytes.size() - start));

  // All sample headers, then all sample data.
  for (const Sample& s : ins.samples) {
    // Lengths and loop points are held in frames but stored in bytes: a 16-bit loop start of 100
    // is written as 200.
    const std::uint32_t unit = s.sixteen_bit ? 2 : 1;
    const std::size_t frames = s.frames();
    if (s.loop != Loop::none && (s.loop_length == 0 || s.loop_start + s.loop_length > frames))
      throw std::invalid_argument("xm: a sample loop must lie inside the sample");
    out.u32(static_cast<std::uint32_t>(frames) * unit);
    out.u32(s.loop != Loop::none ? s.loop_start * unit : 0);
    out.u32(s.loop != Loop::none ? s.loop_length * unit : 0);
    out.u8(s.volume > 64 ? 64 : s.volume);
    out.u8(static_cast<std::uint8_t>(s.finetune));
    // The loop kind sits in the low bits and 0x10 marks 16-bit data, so a 16-bit ping-pong sample
    // gives 0x12.
    out.u8(static_cast<unsigned>(s.loop) | (s.sixteen_bit ? 0x10u : 0u));
    out.u8(s.panning);
    out.u8(static_cast<std::uint8_t>(s.relative_note));
    out.u8(0);  // reserved: 0 (0xAD would mark a compressed sample)
    out.text(s.name, 22, '\0');
  }
  for (const Sample& s : ins.samples) {
    // Delta encoding: each stored value is the difference from the previous sample, wrapping.
    if (s.sixteen_bit) {
      std::int16_t prev = 0;
      for (std::int16_t v : s.data16) {
        out.u16(static_cast<std::uint16_t>(v - prev));
        prev = v;
      }
    } else {
      std::int8_t prev = 0;
      for (std::int8_t v : s.data8) {
        // For 100 followed by -100 the difference -200 is stored as 56, and adding 56 to 100 in 8
        // bits wraps back to -100.
        out.u8(static_cast<std::uint8_t>(v - prev));
        prev = v;
      }
    }
  }
}

}  // namespace

// Results run from 1 for "C-0" to 96 for "B-7", leaving 0 for no note and 97 for key off; "C-4"
// gives 4 * 12 + 0 + 1 = 49.
std::uint8_t note(const char* name) {
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (!name || std::strlen(name) != 3 || name[2] < '0' || name[2] > '7')
    throw std::invalid_argument(std::string("xm: bad note name ") + (name ? name : ""));
  for (int i = 0; i < 12; ++i)
    if (name[0] == names[i][0] && name[1] == names[i][1])
      return static_cast<std::uint8_t>((name[2] - '0') * 12 + i + 1);
  throw std::invalid_argument(std::string("xm: bad note name ") + name);
}

std::vector<std::uint8_t> write(const Module& m) {
  if (m.channels < 1 || m.channels > 64) throw std::invalid_argument("xm: 1 to 64 channels");
  if (m.orders.empty() || m.orders.size() > 256) throw std::invalid_argument("xm: 1 to 256 orders");
  if (m.patterns.size() > 256) throw std::invalid_argument("xm: at most 256 patterns");
  if (m.instruments.size() > 255) throw std::invalid_argument("xm: at most 255 instruments");
  if (m.restart < 0 || m.restart >= static_cast<int>(m.orders.size()))
    throw std::invalid_argument("xm: the restart position lies inside the order table");
  if (m.speed < 1 || m.speed > 31 || m.bpm < 32 || m.bpm > 255)
    throw std::invalid_argument("xm: speed 1..31, BPM 32..255");

  Out out;
  out.text("Extended Module: ", 17);
  out.text(m.name, 20);
  out.u8(0x1A);
  out.text(m.tracker, 20);
  out.u16(m.version);
  // Header size counted from this field on, itself included: 4 bytes, eight 16-bit fields and the
  // 256-byte order table.
  out.u32(276);
  out.u16(static_cast<unsigned>(m.orders.size()));
  out.u16(static_cast<unsigned>(m.restart));
  out.u16(static_cast<unsigned>(m.channels));
  out.u16(static_cast<unsigned>(m.patterns.size()));
  out.u16(static_cast<unsigned>(m.instruments.size()));
  out.u16(m.linear_frequencies ? 1 : 0);
  out.u16(static_cast<unsigned>(m.speed));
  out.u16(static_cast<unsigned>(m.bpm));
  // The table always takes 256 bytes; unused entries are 0, and the order count above tells where
  // the real ones end.
  for (std::size_t i = 0; i < 256; ++i) out.u8(i < m.orders.size() ? m.orders[i] : 0);
  for (const Pattern& p : m.patterns) write_pattern(out, p, m.channels);
  for (const Instrument& ins : m.instruments) write_instrument(out, ins);
  return out.bytes;
}

void write_file(const Module& module, const std::string& path) {
  // Built before the file is opened, so a rejected module throws without truncating an existing
  // file.
  const std::vector<std::uint8_t> bytes = write(module);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace xm
