// The player that nobody hears: muted and mixed into one byte a sample frame, it must still tick as the
// player that is heard does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fixtures/fixtures.h"
#include "kit/module.h"
#include "kit/player.h"
#include "kit/sync_scan.h"

namespace {

// Loaded as the kit loads a module: its marks scanned, then libxmp's context.
std::unique_ptr<kit::Module> loaded(std::vector<std::uint8_t> bytes) {
  auto m = std::make_unique<kit::Module>();
  EXPECT_EQ(kit::scan_sync_marks(bytes.data(), bytes.size(), m->sync), kit::ScanResult::ok);
  for (const std::size_t at : m->sync.unsafe_effect_bytes) bytes[at] = 0;
  m->ctx = xmp_create_context();
  EXPECT_EQ(xmp_load_module_from_memory(m->ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
  return m;
}

// Notes on every channel, marks, and the tempo and speed changed along the way: ticks of many lengths.
xm::Module busy_module() {
  xm::Module m;
  m.channels = 4;
  m.instruments.push_back(fixtures::square_instrument());
  for (int k = 0; k < 3; ++k) {
    xm::Pattern p(32, m.channels);
    for (int row = 0; row < p.rows; row += 2)
      for (int c = 0; c < m.channels; ++c) {
        xm::Cell& cell = p.at(row, c);
        cell.note = static_cast<std::uint8_t>(37 + (row + 5 * c + 7 * k) % 24);
        cell.instrument = 1;
        cell.volume = static_cast<std::uint8_t>(0x10 + (row * 3 + c * 11) % 65);
      }
    p.at(0, 3).effect = xm::effect_letter('F');
    p.at(0, 3).param = static_cast<std::uint8_t>(90 + 41 * k);  // tempo
    p.at(16, 3).effect = xm::effect_letter('F');
    p.at(16, 3).param = static_cast<std::uint8_t>(3 + k);  // speed
    p.at(8, 2).effect = xm::kEffectSync;
    p.at(8, 2).param = static_cast<std::uint8_t>(k + 1);
    p.at(24, 1).effect = xm::effect_letter('E');
    p.at(24, 1).param = 0xE2;  // the row held twice over
    m.patterns.push_back(p);
  }
  m.orders = {0, 1, 2, 1};
  return m;
}

TEST(Player, OneNobodyHearsTicksAsOneThatIsHeard) {
  const std::vector<std::uint8_t> bytes = xm::write(busy_module());
  const struct {
    const char* what;
    int rate;
    bool sixteen_bit, stereo;
  } cases[] = {
      {"44100 Hz, 16-bit stereo", 44100, true, true},
      {"48000 Hz, 8-bit mono", 48000, false, false},
      {"8000 Hz, 16-bit mono", 8000, true, false},
      {"22050 Hz, 8-bit stereo", 22050, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto heard_module = loaded(bytes), quiet_module = loaded(bytes);
    kit::Player heard(*heard_module), quiet(*quiet_module);
    ASSERT_EQ(heard.start(c.rate, c.sixteen_bit, c.stereo), 0);
    ASSERT_EQ(quiet.start(c.rate, c.sixteen_bit, c.stereo, false), 0);
    quiet.mute();
    EXPECT_EQ(quiet.rate(), c.rate);
    EXPECT_EQ(quiet.bytes_per_frame(), 1u);
    EXPECT_EQ(heard.bytes_per_frame(), (c.sixteen_bit ? 2u : 1u) * (c.stereo ? 2u : 1u));
    std::uint64_t frames = 0, loud = 0;
    int marks = 0;
    // The module through twice over (it plays on from its first order).
    for (int tick = 0; tick < 2 * 4 * 32 * 6 * 3; ++tick) {
      const pc::Nanos at = static_cast<pc::Nanos>(frames * 1'000'000'000ull / static_cast<std::uint64_t>(c.rate));
      const kit::Player::Tick a = heard.play_tick(at), b = quiet.play_tick(at);
      ASSERT_EQ(b.frames, a.frames) << "tick " << tick;
      ASSERT_EQ(b.bytes, b.frames) << "tick " << tick;
      ASSERT_EQ(quiet.position.load(), heard.position.load()) << "tick " << tick;
      ASSERT_EQ(quiet.row.load(), heard.row.load()) << "tick " << tick;
      frames += a.frames;
      const auto* s = static_cast<const std::uint8_t*>(a.data);
      for (std::size_t i = 0; i < a.bytes; ++i) loud += s[i] != (c.sixteen_bit ? 0x00 : 0x80);
      kit::SyncEvent x, y;
      while (heard.events().front(x)) {
        ASSERT_TRUE(quiet.events().front(y)) << "tick " << tick;
        EXPECT_EQ(y.heard, x.heard);
        EXPECT_EQ(y.value, x.value);
        heard.events().pop();
        quiet.events().pop();
        ++marks;
      }
      EXPECT_FALSE(quiet.events().front(y)) << "tick " << tick;
    }
    EXPECT_GE(marks, 2 * 4) << "the module's four marks, at least twice through";
    EXPECT_GT(loud, frames / 2) << "the heard player played silence";
  }
}

}  // namespace
