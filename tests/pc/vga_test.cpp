// The VGA as the machine models it: the marks on each latched frame, the DAC, the shifted rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/machine_rig.h"

namespace {

using testing_support::MachineRig;
using pc::vga_timing::frame_start;

struct Marks {
  bool vram, colours;
};

// One row per write between two latches: the marks of the next two frames, against the frame before.
TEST(FrameMarks, SayWhatChangedSinceTheFrameBefore) {
  struct Case {
    const char* what;
    std::function<void(pc::Machine&)> write;
    Marks next, after;
  };
  const Marks repeat{true, true};
  const Case cases[] = {
      {"nothing written", [](pc::Machine&) {}, repeat, repeat},
      {"a row written as it was", [](pc::Machine& m) { m.vram_set(0, 0, pc::kScreenWidth); }, repeat, repeat},
      {"a pixel changed", [](pc::Machine& m) { m.vram_set(100, 7, 1); }, {false, true}, repeat},
      {"a whole frame filled", [](pc::Machine& m) { m.vram_fill(3); }, {false, true}, repeat},
      {"a DAC entry written as it was",
       [](pc::Machine& m) {
         m.outb(pc::port::dac_write_index, 9);
         for (int c = 0; c < 3; ++c) m.outb(pc::port::dac_data, 0);
       },
       repeat, repeat},
      {"a DAC entry changed",
       [](pc::Machine& m) {
         m.outb(pc::port::dac_write_index, 9);
         m.outb(pc::port::dac_data, 5);
       },
       {true, false}, repeat},
      {"only the DAC index set", [](pc::Machine& m) { m.outb(pc::port::dac_write_index, 9); }, repeat, repeat},
      // Video memory was all zero, as the mode set leaves it; the mode and the palette are new.
      {"mode 13h set", [](pc::Machine& m) { m.bios_set_mode(pc::kMode13h); }, {true, false}, repeat},
      // The row's cost runs over the next frame's start: that frame was latched before the row was stored,
      // and the one after shows it.
      {"a row stored after the latch its cost ran over",
       [](pc::Machine& m) {
         m.advance_to(frame_start(2) - 10);
         m.vram_set(0, 9, pc::kScreenWidth);
       },
       repeat, {false, true}},
  };
  for (const Case& c : cases) {
    MachineRig rig;
    rig.machine.advance_to(frame_start(1));
    c.write(rig.machine);
    rig.machine.advance_to(frame_start(3));
    const auto& f = rig.host.frames;
    ASSERT_EQ(f.size(), 3u) << c.what;
    EXPECT_FALSE(f[0].vram_repeats || f[0].colours_repeat) << c.what << ": the first frame repeats none";
    EXPECT_EQ(f[1].vram_repeats, c.next.vram) << c.what;
    EXPECT_EQ(f[1].colours_repeat, c.next.colours) << c.what;
    EXPECT_EQ(f[2].vram_repeats, c.after.vram) << c.what;
    EXPECT_EQ(f[2].colours_repeat, c.after.colours) << c.what;
  }
}

// Every latched frame is the memory and the colours as they stood at its latch, and its marks say what
// the frame before held: whatever the writes between latches were (a byte, bytes far apart, a copy torn by
// a retrace, a write undone before the latch, the DAC alone), none is missed and none is invented.
TEST(FrameMarks, EachFrameIsTheMachineAtItsLatchAndItsMarksAreTrue) {
  // Keeps, beside each frame, video memory and the DAC as the machine holds them at the latch.
  struct Witness : pc::MachineHost {
    pc::Machine* machine = nullptr;
    std::vector<pc::DisplayedFrame> frames;
    std::vector<std::vector<std::uint8_t>> vram, dac;
    void frame_latched(const pc::DisplayedFrame& f) override {
      frames.push_back(f);
      vram.emplace_back(machine->vram(), machine->vram() + pc::kFrameBytes);
      dac.emplace_back(machine->dac(), machine->dac() + pc::kPaletteBytes);
    }
  };
  static std::vector<std::uint8_t> picture(pc::kFrameBytes);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + 1);
  static const std::vector<int> kShifts = [] {
    std::vector<int> s(pc::kScreenHeight);
    for (int r = 0; r < pc::kScreenHeight; ++r) s[static_cast<std::size_t>(r)] = r % 5 - 2;
    return s;
  }();
  struct Case {
    const char* what;
    std::function<void(pc::Machine&, int)> frame;  // what is written during frame period k
    bool changes = true;  // the picture changes now and then (else every frame after the first repeats)
  };
  const Case cases[] = {
      {"one byte of video memory, a different one each frame",
       [](pc::Machine& m, int k) { m.vram_set(static_cast<std::size_t>(k * 997) % pc::kFrameBytes, 9, 1); }},
      {"the last byte changed every other frame",
       [](pc::Machine& m, int k) {
         if (k % 2) m.vram_set(pc::kFrameBytes - 1, static_cast<std::uint8_t>(k), 1);
       }},
      {"bytes far apart: the first rewritten as it was, the last changed",
       [](pc::Machine& m, int k) {
         m.vram_set(0, 0, 1);
         m.vram_set(pc::kFrameBytes - 1, static_cast<std::uint8_t>(k / 2), 1);
       }},
      {"a pixel changed and put back before the latch",
       [](pc::Machine& m, int) {
         m.vram_set(500, 4, 1);
         m.vram_set(500, 0, 1);
       },
       false},
      {"the palette alone, one component, changed every third frame",
       [](pc::Machine& m, int k) {
         m.outb(pc::port::dac_write_index, 200);
         m.outb(pc::port::dac_data, static_cast<std::uint8_t>(k / 3 % 64));
       }},
      {"whole-frame copies across the retraces (each frame torn)",
       [](pc::Machine& m, int k) {
         if (k % 3) picture[static_cast<std::size_t>(k * 4099) % pc::kFrameBytes] ^= 0x11;
         m.vram_copy(picture.data());
       }},
      {"shifted rows, the same each frame", [](pc::Machine& m, int) { m.vram_shifted_rows(picture.data(), kShifts.data(), 3); },
       false},
      {"shifted rows, the fill changed every other frame",
       [](pc::Machine& m, int k) { m.vram_shifted_rows(picture.data(), kShifts.data(), static_cast<std::uint8_t>(k / 2)); }},
      {"a fill, then a write of one row in the middle",
       [](pc::Machine& m, int k) {
         m.vram_fill(static_cast<std::uint8_t>(k / 4));
         m.vram_set(100 * pc::kScreenWidth, static_cast<std::uint8_t>(k), pc::kScreenWidth);
       }},
  };
  for (const Case& c : cases) {
    MachineRig rig;
    Witness witness;
    witness.machine = &rig.machine;
    rig.machine.set_host(&witness);
    rig.machine.bios_set_mode(pc::kMode13h);
    // Each frame's writes start at a different point of the frame period, so some run over its latch.
    for (int k = 1; k <= 40; ++k) {
      rig.machine.advance_to(frame_start(k) + (k % 7) * 2 * pc::kMilli);
      c.frame(rig.machine, k);
    }
    const auto& f = witness.frames;
    ASSERT_GE(f.size(), 40u) << c.what;
    int changed = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const std::vector<std::uint8_t> vram(f[i].vram.begin(), f[i].vram.end());
      const std::vector<std::uint8_t> dac(f[i].dac.begin(), f[i].dac.end());
      EXPECT_EQ(vram, witness.vram[i]) << c.what << ": frame " << i << "'s video memory";
      EXPECT_EQ(dac, witness.dac[i]) << c.what << ": frame " << i << "'s DAC";
      if (i == 0) continue;
      EXPECT_EQ(f[i].vram_repeats, witness.vram[i] == witness.vram[i - 1]) << c.what << ": frame " << i;
      EXPECT_EQ(f[i].colours_repeat, witness.dac[i] == witness.dac[i - 1]) << c.what << ": frame " << i;
      changed += !f[i].repeats();
    }
    if (c.changes) {
      EXPECT_GT(changed, 3) << c.what << ": the case changes nothing";
    } else {
      EXPECT_LE(changed, 1) << c.what << ": only the first frame after the mode set differs";
    }
    rig.machine.set_host(nullptr);
  }
}

// A latch after a write of the whole frame trades video memory for the latched frame, and video memory
// is then behind until a write or a read brings it up. Runs of whole-frame writes mixed with other writes
// give the same frames, and end on the same video memory, whether it is read at every latch (never behind
// at a write) or never.
TEST(FrameMarks, FramesAreTheSameWhetherVideoMemoryIsReadAtEachLatchOrNot) {
  struct Reader : pc::MachineHost {
    pc::Machine* machine = nullptr;  // null: video memory is never read
    std::vector<pc::DisplayedFrame> frames;
    void frame_latched(const pc::DisplayedFrame& f) override {
      frames.push_back(f);
      if (machine) (void)machine->vram();
    }
  };
  static std::vector<std::uint8_t> picture(pc::kFrameBytes);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 13 + i / 320);
  static const std::vector<int> kShifts = [] {
    std::vector<int> s(pc::kScreenHeight);
    for (int r = 0; r < pc::kScreenHeight; ++r) s[static_cast<std::size_t>(r)] = (r * 3) % 41 - 20;
    return s;
  }();
  const auto change_picture = [](int k) { picture[static_cast<std::size_t>(k * 7919) % pc::kFrameBytes] ^= 0x5A; };
  struct Case {
    const char* what;
    std::function<void(pc::Machine&, int)> frame;  // what is written during frame period k
  };
  const Case cases[] = {
      {"a copy, then a byte far from where the copy changed",
       [&](pc::Machine& m, int k) {
         change_picture(k);
         m.vram_copy(picture.data());
         m.vram_set(static_cast<std::size_t>(k * 4001) % pc::kFrameBytes, static_cast<std::uint8_t>(k), 1);
       }},
      {"a copy every other frame, a row in between",
       [&](pc::Machine& m, int k) {
         change_picture(k);
         if (k % 2) m.vram_copy(picture.data());
         else m.vram_write(static_cast<std::size_t>(k % 200) * pc::kScreenWidth, picture.data(), pc::kScreenWidth);
       }},
      {"shifted rows, then a copy torn by the retrace, then bytes at both ends",
       [&](pc::Machine& m, int k) {
         change_picture(k);
         m.vram_shifted_rows(picture.data(), kShifts.data(), static_cast<std::uint8_t>(k));
         m.vram_copy(picture.data());
         m.vram_set(0, static_cast<std::uint8_t>(k), 3);
         m.vram_set(pc::kFrameBytes - 3, static_cast<std::uint8_t>(k + 1), 3);
       }},
      // After the latch that traded, the first writes are far apart: what lies between them is behind.
      {"a copy, then in the next frame two bytes far apart",
       [&](pc::Machine& m, int k) {
         change_picture(k);
         if (k % 2) {
           m.vram_copy(picture.data());
         } else {
           m.vram_set(static_cast<std::size_t>(k * 37), static_cast<std::uint8_t>(k), 1);
           m.vram_set(pc::kFrameBytes - 1 - static_cast<std::size_t>(k * 53), static_cast<std::uint8_t>(k), 1);
         }
       }},
      {"shifted rows, then in the next frame two rows far apart",
       [&](pc::Machine& m, int k) {
         change_picture(k);
         if (k % 2) {
           m.vram_shifted_rows(picture.data(), kShifts.data(), static_cast<std::uint8_t>(k));
         } else {
           m.vram_write(static_cast<std::size_t>(k) * pc::kScreenWidth, picture.data(), pc::kScreenWidth);
           m.vram_write(static_cast<std::size_t>(190 - k % 50) * pc::kScreenWidth, picture.data() + 640, pc::kScreenWidth);
         }
       }},
      {"shifted rows whole before the latch, then a copy that it tears, then a row",
       [&](pc::Machine& m, int k) {
         if (k % 3) return;  // the writes take longer than a frame: the next ones wait two frames
         change_picture(k);
         m.advance_to(frame_start(k + 1) - 9 * pc::kMilli);  // the rows take 8 ms, the copy as long
         m.vram_shifted_rows(picture.data(), kShifts.data(), static_cast<std::uint8_t>(k));
         m.vram_copy(picture.data());
         m.vram_set(static_cast<std::size_t>(k % 10) * pc::kScreenWidth, static_cast<std::uint8_t>(k), pc::kScreenWidth);
       }},
      {"a fill, shifted rows, and nothing else for three frames",
       [&](pc::Machine& m, int k) {
         if (k % 4 == 0) m.vram_fill(static_cast<std::uint8_t>(k));
         if (k % 4 == 1) m.vram_shifted_rows(picture.data(), kShifts.data(), 2);
       }},
      {"the mode set again between copies",
       [&](pc::Machine& m, int k) {
         change_picture(k);
         if (k % 5 == 0) m.bios_set_mode(pc::kMode13h);
         m.vram_copy(picture.data());
         if (k % 3 == 0) m.vram_set(31'999, 7, 2);
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<pc::DisplayedFrame>> runs;
    std::vector<std::vector<std::uint8_t>> ends;
    const std::vector<std::uint8_t> start = picture;
    for (const bool read : {true, false}) {
      picture = start;
      MachineRig rig;
      Reader reader;
      reader.machine = read ? &rig.machine : nullptr;
      rig.machine.set_host(&reader);
      rig.machine.bios_set_mode(pc::kMode13h);
      // Each frame's writes start at a different point of the frame period, so some run over its latch.
      for (int k = 1; k <= 40; ++k) {
        rig.machine.advance_to(frame_start(k) + (k % 7) * 2 * pc::kMilli);
        c.frame(rig.machine, k);
      }
      rig.machine.set_host(nullptr);
      runs.push_back(reader.frames);
      ends.emplace_back(rig.machine.vram(), rig.machine.vram() + pc::kFrameBytes);
    }
    ASSERT_EQ(runs[1].size(), runs[0].size()) << c.what;
    ASSERT_GE(runs[0].size(), 40u) << c.what;
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
      EXPECT_TRUE(runs[1][i].vram == runs[0][i].vram) << c.what << ": frame " << i;
      EXPECT_EQ(runs[1][i].vram_repeats, runs[0][i].vram_repeats) << c.what << ": frame " << i;
      EXPECT_EQ(runs[1][i].time, runs[0][i].time) << c.what << ": frame " << i;
    }
    EXPECT_TRUE(ends[1] == ends[0]) << c.what << ": video memory at the end";
  }
}

}  // namespace

// One row per rule of the DAC: where a run of writes to 0x3C9 lands, from the index written to 0x3C8.
TEST(Dac, KeepsSixBitsAndMovesItsIndexOnThroughAllEntries) {
  struct Entry {
    int index;
    std::uint8_t r, g, b;
  };
  struct Case {
    const char* what;
    int start;
    std::vector<std::uint8_t> values;
    std::vector<Entry> expect;
  };
  const Case cases[] = {
      {"a value keeps its low six bits", 1, {0xFF, 0x40, 0x7F}, {{1, 0x3F, 0x00, 0x3F}}},
      {"after each blue the next entry", 10, {1, 2, 3, 4, 5, 6}, {{10, 1, 2, 3}, {11, 4, 5, 6}, {12, 0, 0, 0}}},
      {"after entry 255, entry 0", 255, {7, 8, 9, 10, 11, 12}, {{255, 7, 8, 9}, {0, 10, 11, 12}, {1, 0, 0, 0}}},
      {"all 256 entries and one more: the first written twice",
       0,
       [] {
         std::vector<std::uint8_t> v(257 * 3, 1);
         v[0] = 2;
         v[256 * 3] = 3;
         return v;
       }(),
       {{0, 3, 1, 1}, {255, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    MachineRig rig;
    rig.machine.outb(pc::port::dac_write_index, static_cast<std::uint8_t>(c.start));
    for (std::uint8_t v : c.values) rig.machine.outb(pc::port::dac_data, v);
    for (const Entry& e : c.expect) {
      const std::uint8_t* d = rig.machine.dac() + e.index * 3;
      EXPECT_EQ(d[0], e.r) << c.what << ", entry " << e.index << " red";
      EXPECT_EQ(d[1], e.g) << c.what << ", entry " << e.index << " green";
      EXPECT_EQ(d[2], e.b) << c.what << ", entry " << e.index << " blue";
    }
  }
}

TEST(Dac, HasNoReadIndex) {
  MachineRig rig;
  rig.machine.outb(pc::port::dac_write_index, 0);
  rig.machine.outb(pc::port::dac_data, 5);
  EXPECT_EQ(rig.machine.inb(pc::port::dac_data), 0xFF);
  EXPECT_EQ(rig.machine.inb(0x3C7), 0xFF);
}

namespace {

// The shifted rows' one call against the writes it stands for, made one by one on a second machine: the
// same latched frames (content and time), clock and count of operations, wherever the retrace falls. The
// start is put so that the retrace comes a given number of bytes into a given row's charges: inside its
// fill, on the fill's last byte, inside the kept part, at the row's very end.
TEST(ShiftedRows, AreTheRowsSetAndWrittenOneByOne) {
  struct Case {
    const char* what;
    int (*shift)(int row);
  };
  const Case cases[] = {
      {"no row moves", [](int) { return 0; }},
      {"every row one right", [](int) { return 1; }},
      {"every row one left", [](int) { return -1; }},
      {"a wave of rows", [](int r) { return (r * 7) % 51 - 25; }},
      {"the quick path's widest fills", [](int r) { return r % 2 ? 32 : -32; }},
      {"fills a byte wider", [](int r) { return r % 2 ? -33 : 33; }},
      {"rows all but gone", [](int r) { return r % 3 == 0 ? 319 : r % 3 == 1 ? -319 : 0; }},
  };
  std::vector<std::uint8_t> src(pc::kFrameBytes);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 29 + i / 320 + 1);
  const auto one_by_one = [&src](pc::Machine& m, const int* shift) {
    for (int r = 0; r < pc::kScreenHeight; ++r) {
      const int s = shift[r];
      const auto row = static_cast<std::size_t>(r) * pc::kScreenWidth;
      const auto n = static_cast<std::size_t>(s < 0 ? -s : s);
      if (s > 0) m.vram_set(row, 5, n);
      if (s >= 0) m.vram_write(row + n, src.data() + row, pc::kScreenWidth - n);
      if (s < 0) {
        m.vram_write(row, src.data() + row + n, pc::kScreenWidth - n);
        m.vram_set(row + pc::kScreenWidth - n, 5, n);
      }
    }
  };
  constexpr int kRow = 7;
  for (const Case& c : cases) {
    int shift[pc::kScreenHeight];
    for (int r = 0; r < pc::kScreenHeight; ++r) shift[r] = c.shift(r);
    const int fill = shift[kRow] < 0 ? -shift[kRow] : shift[kRow];
    for (int into : {0, 1, fill - 1, fill, fill + 1, 200, pc::kScreenWidth - 1, pc::kScreenWidth}) {
      if (into < 0) continue;
      MachineRig alone, together;
      for (MachineRig* rig : {&alone, &together}) {
        rig->machine.vram_fill(250);
        rig->machine.advance_to(frame_start(2) - (kRow * pc::kScreenWidth + into) * pc::cost::vram_byte);
      }
      one_by_one(alone.machine, shift);
      together.machine.vram_shifted_rows(src.data(), shift, 5);
      for (MachineRig* rig : {&alone, &together}) rig->machine.advance_to(frame_start(3));
      const auto& a = alone.host.frames;
      const auto& t = together.host.frames;
      ASSERT_EQ(a.size(), 3u) << c.what;
      ASSERT_EQ(t.size(), a.size()) << c.what << ", " << into << " bytes into row " << kRow;
      for (std::size_t f = 0; f < a.size(); ++f) {
        EXPECT_EQ(t[f].time, a[f].time) << c.what;
        EXPECT_EQ(t[f].vram_repeats, a[f].vram_repeats) << c.what << ", frame " << f;
        EXPECT_TRUE(t[f].vram == a[f].vram) << c.what << ", " << into << " bytes into row " << kRow << ", frame " << f;
      }
      EXPECT_EQ(together.machine.operations(), alone.machine.operations()) << c.what;
      EXPECT_EQ(together.machine.now(), alone.machine.now()) << c.what;
    }
  }
}

// The DAC's data port written in one call against the same writes made one by one on a second machine:
// the same latched frames (time, colours and their marks), clock, count of operations, services, keys
// taken and stops, wherever the writes start (a retrace or a service due before, during or at the last
// of them; a key or a stop waiting).
class ServiceCounter : public testing_support::FrameKeeper {
 public:
  void service(pc::Machine& m) override { serviced.push_back(m.now()); }
  std::vector<pc::Nanos> serviced;
};

TEST(DacData, OneCallIsTheWritesOneByOne) {
  constexpr std::size_t kWrites = 3 * 256 + 5;  // a whole palette and round again past entry 0
  constexpr pc::Nanos us = pc::kMicro;
  const pc::Nanos latch = frame_start(2);
  struct Case {
    const char* what;
    pc::Nanos start;
    std::function<void(pc::Machine&)> before;
  };
  const auto nothing = [](pc::Machine&) {};
  const Case cases[] = {
      {"between retraces", latch - 5'000 * us, nothing},
      {"a retrace on the first write", latch - us, nothing},
      {"a retrace on the second write", latch - 2 * us, nothing},
      {"a retrace halfway", latch - 300 * us, nothing},
      {"a retrace on the last write", latch - static_cast<pc::Nanos>(kWrites) * us, nothing},
      {"a retrace just after the last write", latch - static_cast<pc::Nanos>(kWrites + 1) * us, nothing},
      // The index's write had the service (the first safe point has it); the next is due 1 ms later.
      {"a service due on the first write", latch - 5'000 * us, [](pc::Machine& m) { m.advance_to(m.now() + 999 * us); }},
      {"a service due halfway", latch - 5'000 * us, [](pc::Machine& m) { m.advance_to(m.now() + 400 * us); }},
      {"a key waiting, interrupts on", latch - 300 * us, [](pc::Machine& m) { m.press_key(0x1C); }},
      {"a key waiting, interrupts off", latch - 300 * us,
       [](pc::Machine& m) {
         m.cli();
         m.press_key(0x1C);
       }},
      {"a stop asked for", latch - 300 * us, [](pc::Machine& m) { m.request_stop(7); }},
  };
  std::vector<std::uint8_t> values(kWrites);
  for (std::size_t i = 0; i < kWrites; ++i) values[i] = static_cast<std::uint8_t>(i * 37 + 11);  // above 63 too
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Rig {
      pc::Machine machine;
      pc::Runtime runtime;
      ServiceCounter host;
      Rig() { machine.set_host(&host); }
      ~Rig() { machine.set_host(nullptr); }
    };
    Rig alone, together;
    int stopped_alone = 0, stopped_together = 0;
    for (Rig* rig : {&alone, &together}) {
      const pc::Session session(rig->machine, rig->runtime);  // the keyboard handler's port calls go to it
      rig->machine.bios_set_mode(pc::kMode13h);
      rig->machine.advance_to(c.start);
      rig->machine.outb(pc::port::dac_write_index, 250);
      c.before(rig->machine);
      try {
        if (rig == &alone) {
          for (const std::uint8_t v : values) rig->machine.outb(pc::port::dac_data, v);
        } else {
          rig->machine.outb_dac_data(values.data(), values.size());
        }
      } catch (const pc::HostStop& stop) {
        (rig == &alone ? stopped_alone : stopped_together) = stop.status;
      }
      rig->machine.advance_to(frame_start(3));
    }
    EXPECT_EQ(stopped_together, stopped_alone);
    EXPECT_EQ(together.machine.now(), alone.machine.now());
    EXPECT_EQ(together.machine.operations(), alone.machine.operations());
    EXPECT_EQ(together.host.serviced, alone.host.serviced);
    EXPECT_EQ(together.machine.keys_pending(), alone.machine.keys_pending());
    EXPECT_EQ(together.machine.keyboard_irq_in_service(), alone.machine.keyboard_irq_in_service());
    EXPECT_TRUE(std::equal(together.machine.dac(), together.machine.dac() + pc::kPaletteBytes, alone.machine.dac()));
    const auto& a = alone.host.frames;
    const auto& t = together.host.frames;
    ASSERT_EQ(t.size(), a.size());
    for (std::size_t f = 0; f < a.size(); ++f) {
      EXPECT_EQ(t[f].time, a[f].time) << "frame " << f;
      EXPECT_EQ(t[f].colours_repeat, a[f].colours_repeat) << "frame " << f;
      EXPECT_TRUE(t[f].dac == a[f].dac) << "frame " << f;
    }
  }
}

}  // namespace
