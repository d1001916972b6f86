// The viewer's controls as rules: where each jump goes, the start times the viewers take, and the pause
// mark, which is drawn on a copy of the frame and in colours the picture does not lose.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/pause_mark.h"
#include "host/watch.h"

namespace {

using host::Seek;
using host::WatchKey;

// A seek carries a time or a scene and leaves the other at 0: scene keys fill in the scene, the
// ten-second keys the time. Back from 4 s would give -6 s, so it is held at 0. Keys that do not
// move the show give no seek at all.
TEST(Watch, JumpsGoToTheSceneStartsAndTenSecondsOnOrBack) {
  const struct {
    WatchKey key;
    pc::Nanos now;
    int scene;
    std::optional<Seek> to;
  } cases[] = {
      {WatchKey::next_scene, 5 * pc::kSecond, 2, Seek{0, 3}},
      {WatchKey::next_scene, 0, 0, Seek{0, 1}},
      {WatchKey::next_scene, 190 * pc::kSecond, 7, std::nullopt},  // no scene after the last
      {WatchKey::previous_scene, 50 * pc::kSecond, 4, Seek{0, 3}},
      {WatchKey::previous_scene, 3 * pc::kSecond, 1, Seek{0, 1}},  // the first scene's own start
      {WatchKey::forward, 42 * pc::kSecond, 3, Seek{52 * pc::kSecond, 0}},
      {WatchKey::back, 42 * pc::kSecond, 3, Seek{32 * pc::kSecond, 0}},
      {WatchKey::back, 4 * pc::kSecond, 1, Seek{0, 0}},  // not before the start
      {WatchKey::pause, 4 * pc::kSecond, 1, std::nullopt},
      {WatchKey::louder, 4 * pc::kSecond, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto to = host::jump_for(c.key, c.now, c.scene);
    // Stops the test on a mismatch, so that below both optionals are known to hold a value before
    // they are read.
    ASSERT_EQ(to.has_value(), c.to.has_value()) << static_cast<int>(c.key) << " in scene " << c.scene;
    if (to) {
      EXPECT_EQ(to->time, c.to->time) << static_cast<int>(c.key);
      EXPECT_EQ(to->scene, c.to->scene) << static_cast<int>(c.key);
    }
  }
  // A seek is reached once both its time and its scene have come.
  EXPECT_FALSE((Seek{10 * pc::kSecond, 3}.reached(12 * pc::kSecond, 2)));
  // The line above has the time but not the scene; here the scene has come but 9 s is short of 10
  // s. Equality is enough for both.
  EXPECT_FALSE((Seek{10 * pc::kSecond, 3}.reached(9 * pc::kSecond, 3)));
  EXPECT_TRUE((Seek{10 * pc::kSecond, 3}.reached(10 * pc::kSecond, 3)));
  EXPECT_FALSE(Seek{}.any());
}

// With a colon, the seconds need two digits and must stay below 60: "1:23" is 60 + 23 = 83 s,
// while "1:2" and "1:60" are refused. Refused text gives no value, which differs from a start at
// 0.
TEST(Watch, StartTimesAreMinutesAndSecondsOrSeconds) {
  const struct {
    const char* text;
    std::optional<pc::Nanos> t;
  } cases[] = {
      {"1:23", 83 * pc::kSecond}, {"83", 83 * pc::kSecond}, {"0:05.5", 5500 * pc::kMilli}, {"90.25", 90250 * pc::kMilli},
      {"1:2", std::nullopt},      {"1:23:45", std::nullopt}, {"5s", std::nullopt},         {"-3", std::nullopt},
      {"", std::nullopt},         {"1:60", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(host::parse_start(c.text), c.t) << c.text;
  using Kind = pc::ShowEvent::Kind;
  EXPECT_EQ(host::scene_opened({Kind::open, "tonvex.005"}), 5);
  // 0 stands for no scene opened: another file, a number that is not a scene's, or an event that
  // is not an open.
  EXPECT_EQ(host::scene_opened({Kind::open, "tonvex.xm"}), 0);
  EXPECT_EQ(host::scene_opened({Kind::open, "tonvex.008"}), 0);
  EXPECT_EQ(host::scene_opened({Kind::play}), 0);
}

TEST(PauseMark, IsDrawnInItsBoxInColoursThePictureDoesNotUse) {
  pc::DisplayedFrame frame;
  // Keeps the picture to colours 0 to 199, so any pixel of 200 or more inside the box must come
  // from the mark.
  for (std::size_t i = 0; i < frame.vram.size(); ++i) frame.vram[i] = static_cast<std::uint8_t>(i % 200);
  for (std::size_t i = 0; i < frame.dac.size(); ++i) frame.dac[i] = static_cast<std::uint8_t>(i % 64);
  const pc::DisplayedFrame before = frame;
  const pc::DisplayedFrame marked = host::with_pause_mark(frame);
  EXPECT_TRUE(frame.vram == before.vram && frame.dac == before.dac) << "the frame itself was drawn on";
  const host::MarkBox box = host::pause_mark_box();
  std::vector<int> inks;
  for (int y = 0; y < pc::kScreenHeight; ++y)
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      const auto at = static_cast<std::size_t>(y * pc::kScreenWidth + x);
      const bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
      if (!inside) {
        ASSERT_EQ(marked.vram[at], frame.vram[at]) << x << "," << y << " outside the mark changed";
      } else {
        ASSERT_GE(marked.vram[at], 200) << "the mark uses a colour of the picture";
        inks.push_back(marked.vram[at]);
      }
    }
  // Sorted first because unique drops only neighbouring repeats; what remains is one entry per
  // colour used.
  std::sort(inks.begin(), inks.end());
  inks.erase(std::unique(inks.begin(), inks.end()), inks.end());
  ASSERT_EQ(inks.size(), 2u) << "text and its box";
  // White on black, and the picture's own colours as they were.
  for (const int ink : inks) {
    // Each colour takes three bytes, so ink 200 starts at byte 600. Black sums to 0 and full white
    // to 189.
    const int sum = marked.dac[3 * ink] + marked.dac[3 * ink + 1] + marked.dac[3 * ink + 2];
    EXPECT_TRUE(sum == 0 || sum == 3 * 63) << ink;
  }
  // 600 bytes are the 200 colours the picture uses, three bytes each.
  EXPECT_TRUE(std::equal(marked.dac.begin(), marked.dac.begin() + 600, frame.dac.begin()));
}

}  // namespace
