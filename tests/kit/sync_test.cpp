// Synchronisation marks as the show sees them through music_poll: scanned from the module by the kit,
// heard when their row's first tick plays.
#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "kit/sync_scan.h"
#include "state/show.h"
#include "support/show_fixture.h"
#include "support/timing.h"

namespace {

using testing_support::ShowRig;
using testing_support::kRow;
using testing_support::kTick;

xm::Module module_with(int channels, std::vector<xm::Pattern> patterns, std::vector<std::uint8_t> orders,
                       int restart = 0) {
  xm::Module m;
  m.channels = channels;
  m.patterns = std::move(patterns);
  m.orders = std::move(orders);
  m.restart = restart;
  m.instruments.push_back(fixtures::square_instrument());
  return m;
}

void mark(xm::Pattern& p, int row, int channel, int value) {
  p.at(row, channel).effect = xm::kEffectSync;
  p.at(row, channel).param = static_cast<std::uint8_t>(value);
}

void effect(xm::Pattern& p, int row, int channel, char letter, int param) {
  p.at(row, channel).effect = xm::effect_letter(letter);
  p.at(row, channel).param = static_cast<std::uint8_t>(param);
}

// The position as music_poll leaves it at emulated time t (time only moves forward).
std::int32_t position_at(pc::Nanos t) {
  pc::machine().advance_to(t);
  show::music_poll();
  return show::MusicState.position;
}

// Polls as a music wait does until value n is seen, and checks that this happens within one tick after
// emulated time t (the poll that sees it runs a few microseconds after the tick starts).
void expect_heard_at(std::int32_t n, pc::Nanos t) {
  show::music_wait_without_abort(n);
  EXPECT_GE(pc::machine().now(), t) << "mark " << n;
  EXPECT_LT(pc::machine().now(), t + kTick) << "mark " << n;
}

TEST(SyncMarks, BeforeTheFirstMarkThePositionIsMinusOneThenW00GivesZero) {
  xm::Pattern p(8, 2);
  mark(p, 2, 1, 0x00);
  mark(p, 4, 1, 0x07);
  ShowRig rig(module_with(2, {p}, {0}));
  rig.start();
  EXPECT_EQ(position_at(0), -1);
  EXPECT_EQ(position_at(2 * kRow - kTick), -1);
  EXPECT_EQ(position_at(2 * kRow + kTick), 0);
  EXPECT_EQ(position_at(4 * kRow + kTick), 7);
}

TEST(SyncMarks, TheHighestNumberedChannelOfARowWins) {
  xm::Pattern p(4, 6);
  mark(p, 1, 2, 0x11);
  mark(p, 1, 5, 0x22);
  mark(p, 2, 5, 0x33);
  mark(p, 2, 1, 0x44);
  ShowRig rig(module_with(6, {p}, {0}));
  rig.start();
  EXPECT_EQ(position_at(kRow + kTick), 0x22);
  EXPECT_EQ(position_at(2 * kRow + kTick), 0x33);
}

TEST(SyncMarks, AMarkMissedBetweenPollsIsSeenAgainAfterTheSongWraps) {
  // Rows 0, 1 and 4 carry 1, 2 and 3; the song (8 rows, 0.96 s) wraps to its start.
  xm::Pattern p(8, 2);
  mark(p, 0, 1, 1);
  mark(p, 1, 1, 2);
  mark(p, 4, 1, 3);
  ShowRig rig(module_with(2, {p}, {0}));
  rig.start();
  EXPECT_EQ(position_at(kTick), 1);
  EXPECT_EQ(position_at(5 * kRow), 3);  // 2 came and went between the polls
  // The value is kept across the wrap until a mark of the repeated part: 1 at 0.96 s, then 2 at 1.08 s.
  EXPECT_EQ(position_at(8 * kRow - kTick), 3);
  expect_heard_at(2, 9 * kRow);
}

TEST(SyncMarks, APatternDelayHoldsTheRowAndItsMarkOnce) {
  // Row 1 carries mark 5 and a delay of two more rows; the mark on row 2 comes three rows later.
  xm::Pattern p(4, 2);
  mark(p, 1, 1, 5);
  effect(p, 1, 0, 'E', 0xE2);
  mark(p, 2, 1, 6);
  ShowRig rig(module_with(2, {p}, {0}));
  rig.start();
  EXPECT_EQ(position_at(kRow + kTick), 5);
  EXPECT_EQ(position_at(4 * kRow - kTick), 5);
  expect_heard_at(6, 4 * kRow);
}

TEST(SyncMarks, APatternLoopFiresItsMarksOnEveryPass) {
  // Rows 0-3 loop once more (E60 at row 0, E61 at row 3): row 1's 7 and row 2's 8 fire twice.
  xm::Pattern p(8, 2);
  effect(p, 0, 0, 'E', 0x60);
  mark(p, 1, 1, 7);
  mark(p, 2, 1, 8);
  effect(p, 3, 0, 'E', 0x61);
  mark(p, 4, 1, 9);
  ShowRig rig(module_with(2, {p}, {0}));
  rig.start();
  EXPECT_EQ(position_at(2 * kRow + kTick), 8);
  expect_heard_at(7, 5 * kRow);  // the second pass of row 1
  expect_heard_at(8, 6 * kRow);
  expect_heard_at(9, 8 * kRow);  // after the loop, row 4
}

TEST(SyncMarks, ARowSkippedByAPatternBreakNeverFires) {
  // Row 2 of the first pattern breaks to the next pattern; row 3, with mark 0x0B, is never played. The
  // song is then 7 rows long: a's rows 0-2 and b's four rows.
  xm::Pattern a(4, 2), b(4, 2);
  mark(a, 1, 1, 0x0A);
  effect(a, 2, 0, 'D', 0x00);
  mark(a, 3, 1, 0x0B);
  mark(b, 0, 1, 0x0C);
  ShowRig rig(module_with(2, {a, b}, {0, 1}));
  rig.start();
  EXPECT_EQ(position_at(3 * kRow - kTick), 0x0A);
  EXPECT_EQ(position_at(3 * kRow + kTick), 0x0C);
  for (pc::Nanos t = 3 * kRow + kTick; t < 16 * kRow; t += kTick) ASSERT_NE(position_at(t), 0x0B) << "at " << t;
}

}  // namespace

namespace {

TEST(PlayerSafety, AnEnvelopePositionEffectWithoutAnInstrumentPlaysAndItsRowsMarksStillCount) {
  // Effect L on a channel that has not played a note, on one that played an instrument the module does
  // not have, and on a mark's row: the player would read outside its instrument table for the first
  // two, so the kit takes L out; the marks stay as they were.
  xm::Pattern p(8, 3);
  effect(p, 1, 1, 'L', 9);
  p.at(2, 2).note = xm::note("C-4");
  p.at(2, 2).instrument = 5;
  effect(p, 3, 2, 'L', 0x20);
  mark(p, 3, 0, 0x04);
  effect(p, 5, 0, 'L', 0);
  mark(p, 5, 1, 0x05);
  const xm::Module module = module_with(3, {p}, {0});
  // The scan finds each L's bytes (the sanitizer build also sees the player run clean).
  const std::vector<std::uint8_t> bytes = xm::write(module);
  kit::SyncTable table;
  ASSERT_EQ(kit::scan_sync_marks(bytes.data(), bytes.size(), table), kit::ScanResult::ok);
  int effects = 0;
  for (const std::size_t at : table.unsafe_effect_bytes) effects += bytes[at] == kit::kEnvelopePositionEffect;
  EXPECT_EQ(effects, 3);
  ShowRig rig(module);
  rig.start();
  EXPECT_EQ(position_at(3 * kRow + kTick), 4);
  EXPECT_EQ(position_at(5 * kRow + kTick), 5);
  EXPECT_EQ(position_at(8 * kRow + kTick), 5);
}

}  // namespace
