// The window's CPU scaler gives the reference scale's pixels, byte for byte, at every window size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "host/sharp_scaler.h"
#include "scenes/kernels.h"

namespace {

// Every pixel and every palette entry different from its neighbours, so that any blend taken from the
// wrong pixel, with the wrong weight or rounded differently shows.
pc::DisplayedFrame noise_frame(unsigned seed) {
  pc::DisplayedFrame f;
  f.mode = pc::kMode13h;
  std::mt19937 rng(seed);
  for (auto& p : f.vram) p = static_cast<std::uint8_t>(rng());
  for (auto& c : f.dac) c = static_cast<std::uint8_t>(rng() % 64);
  return f;
}

constexpr host::PixelLayout kRgba{0, 8, 16, 0xFF000000u};  // bytes R, G, B, A on a little-endian machine

struct Target {
  std::size_t pitch;
  std::vector<std::uint8_t> bytes;
};

// Scales into a target whose rows have pad bytes after them, each set to a mark the scaler must not touch.
Target scale_into(host::SharpScaler& scaler, const pc::DisplayedFrame& frame, host::ImageSize size,
                  host::PixelLayout layout, std::size_t pad) {
  Target t{static_cast<std::size_t>(size.width) * 4 + pad, {}};
  t.bytes.assign(t.pitch * static_cast<std::size_t>(size.height), 0xA5);
  scaler.resize(size);
  scaler.scale(frame, layout, t.bytes.data(), t.pitch);
  return t;
}

// The target's pixels as R, G, B bytes, checking each pixel's fill bits and the pad after each row.
std::vector<std::uint8_t> as_rgb(const Target& t, host::ImageSize size, std::size_t pad, const char* what) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3);
  for (int y = 0; y < size.height; ++y) {
    const std::uint8_t* row = t.bytes.data() + static_cast<std::size_t>(y) * t.pitch;
    for (int x = 0; x < size.width; ++x) {
      rgb.insert(rgb.end(), row + x * 4, row + x * 4 + 3);
      if (row[x * 4 + 3] != 0xFF) ADD_FAILURE() << what << ": pixel " << x << "," << y << " not opaque";
    }
    for (std::size_t i = 0; i < pad; ++i)
      if (row[size.width * 4 + i] != 0xA5) ADD_FAILURE() << what << ": row " << y << " wrote past its end";
  }
  return rgb;
}

int first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return static_cast<int>(i);
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

struct Size {
  const char* what;
  host::ImageSize size;
};

const Size kSizes[] = {
    {"the window's start size (whole multiples 3 and 4)", {960, 720}},
    {"full screen on a 1920 x 1080 display", {1440, 1080}},
    {"exactly the picture's 4:3 size", {320, 240}},
    {"twice that", {640, 480}},
    {"odd sizes, just above a whole multiple", {961, 721}},
    {"odd sizes, just below one", {959, 719}},
    {"one pixel more than the source", {321, 201}},
    {"smaller than the source: a shrink only", {200, 150}},
    {"a 4K screen: each source pixel nine columns wide, past the scaler's short-run stores", {2880, 2160}},
    {"a tall window's letterbox", {641, 480}},
    {"tiny", {3, 2}},
    {"one pixel", {1, 1}},
};

// In both builds of the scaler's loops (the portable one, and AVX2's where the processor has it), side by
// side.
class SharpScalerBuild : public testing::TestWithParam<scenes::KernelSet> {};

TEST_P(SharpScalerBuild, GivesTheReferenceScaleByteForByteAtEverySize) {
  const scenes::KernelSet chosen = scenes::kernel_set();
  const scenes::KernelSet set = GetParam();
  if (!scenes::use_kernel_set(set)) GTEST_SKIP() << "no AVX2 here";
  const char* build = set == scenes::KernelSet::avx2 ? "AVX2" : "portable";
  host::SharpScaler scaler;  // one scaler through all the sizes, as a window being resized
  for (unsigned seed = 1; seed <= 2; ++seed) {
    const pc::DisplayedFrame frame = noise_frame(seed);
    const std::vector<std::uint8_t> rgb = host::frame_to_rgb(frame);
    for (const Size& s : kSizes) {
      const std::vector<std::uint8_t> expected = host::scale_sharp(rgb, s.size);
      const Target t = scale_into(scaler, frame, s.size, kRgba, 12);
      const std::vector<std::uint8_t> got = as_rgb(t, s.size, 12, s.what);
      const int at = first_difference(got, expected);
      EXPECT_EQ(at, -1) << build << ", " << s.what << " (" << s.size.width << "x" << s.size.height
                        << "): first difference at pixel " << at / 3 % s.size.width << "," << at / 3 / s.size.width;
    }
  }
  scenes::use_kernel_set(chosen);
}

INSTANTIATE_TEST_SUITE_P(Scaler, SharpScalerBuild, testing::Values(scenes::KernelSet::portable, scenes::KernelSet::avx2),
                         [](const testing::TestParamInfo<scenes::KernelSet>& p) {
                           return std::string(p.param == scenes::KernelSet::avx2 ? "AVX2" : "Portable");
                         });

// Written distinct (each run of identical target rows once, as the X server is sent it) straight into an
// image, the picture put back together row by row from image_row is still the reference's, at every size
// and in both builds; the image's rows start anywhere (a pitch with pad bytes after each row, the image
// itself off the alignment its wide stores want), and no pad byte is written. The runs are real ones (far
// fewer image rows than target rows where each source row is three or more), kept by a second, kept call that redraws one changed row.
class SharpScalerDistinctRows : public testing::TestWithParam<std::tuple<scenes::KernelSet, Size>> {};

TEST_P(SharpScalerDistinctRows, PutBackTogetherAreTheReferenceScale) {
  const scenes::KernelSet chosen = scenes::kernel_set();
  const auto& [set, s] = GetParam();
  if (!scenes::use_kernel_set(set)) GTEST_SKIP() << "no AVX2 here";
  const char* build = set == scenes::KernelSet::avx2 ? "AVX2" : "portable";
  host::SharpScaler scaler;
  const host::ImageSize size = s.size;
  pc::DisplayedFrame frame = noise_frame(7);
  scaler.resize(size);
  constexpr std::size_t kPad = 12, kOff = 4;
  const std::size_t pitch = static_cast<std::size_t>(size.width) * 4 + kPad;
  std::vector<std::uint8_t> memory(kOff + pitch * static_cast<std::size_t>(scaler.image_rows()) + 64, 0xA5);
  std::uint8_t* image = memory.data() + kOff;
  image += (64 - reinterpret_cast<std::uintptr_t>(image) % 64) % 64 + kOff;  // 4 bytes past a line's start
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) frame.vram[static_cast<std::size_t>(100 * pc::kScreenWidth + 5)] ^= 0x5A;
    scaler.scale(frame, kRgba, image, pitch, {.kept = pass == 1, .distinct_rows = true});
    Target whole{pitch, {}};
    for (int y = 0; y < size.height; ++y) {
      const std::uint8_t* row = image + static_cast<std::size_t>(scaler.image_row(y)) * pitch;
      whole.bytes.insert(whole.bytes.end(), row, row + pitch);
    }
    const std::vector<std::uint8_t> expected = host::scale_sharp(host::frame_to_rgb(frame), size);
    const int at = first_difference(as_rgb(whole, size, kPad, s.what), expected);
    EXPECT_EQ(at, -1) << build << ", " << s.what << " (" << size.width << "x" << size.height << "), pass " << pass
                      << ": first difference at pixel " << at / 3 % size.width << "," << at / 3 / size.width;
  }
  if (size.height >= 3 * pc::kScreenHeight) {  // each source row three target rows or more
    EXPECT_LT(scaler.image_rows(), size.height * 2 / 3) << s.what;
  }
  scenes::use_kernel_set(chosen);
}

// One case per build and size: the large sizes' reference scales take seconds under the sanitizers.
INSTANTIATE_TEST_SUITE_P(
    Scaler, SharpScalerDistinctRows,
    testing::Combine(testing::Values(scenes::KernelSet::portable, scenes::KernelSet::avx2), testing::ValuesIn(kSizes)),
    [](const testing::TestParamInfo<SharpScalerDistinctRows::ParamType>& p) {
      const host::ImageSize size = std::get<1>(p.param).size;
      return std::string(std::get<0>(p.param) == scenes::KernelSet::avx2 ? "AVX2_" : "Portable_") +
             std::to_string(size.width) + "x" + std::to_string(size.height);
    });

// The sizes above take both kinds of target row: copies of a row within one source row, and blends on the
// boundary between two. In noise, a copy row equals a neighbour; a blended row equals neither.
TEST(SharpScaler, TheSizesTakeBothCopiedAndBlendedRows) {
  const pc::DisplayedFrame frame = noise_frame(3);
  host::SharpScaler scaler;
  for (const host::ImageSize size : {host::ImageSize{960, 720}, host::ImageSize{1440, 1080}}) {
    const Target t = scale_into(scaler, frame, size, kRgba, 0);
    int copies = 0, blends = 0;
    const std::size_t row_bytes = static_cast<std::size_t>(size.width) * 4;
    for (int y = 1; y + 1 < size.height; ++y) {
      const std::uint8_t* row = t.bytes.data() + static_cast<std::size_t>(y) * t.pitch;
      const bool same_above = std::memcmp(row, row - t.pitch, row_bytes) == 0;
      const bool same_below = std::memcmp(row, row + t.pitch, row_bytes) == 0;
      (same_above || same_below ? copies : blends)++;
    }
    EXPECT_GT(copies, size.height / 2) << size.width << "x" << size.height;
    EXPECT_GT(blends, size.height / 10) << size.width << "x" << size.height;
  }
}

// A window keeps what was drawn: after a frame that changes some rows, only the target rows showing them
// are drawn again, and the picture is still the reference's of the new frame.
TEST(SharpScaler, OnAKeptTargetRedrawsOnlyTheRowsThatChanged) {
  const host::ImageSize size{960, 720};
  const pc::DisplayedFrame before = noise_frame(5);
  struct Case {
    const char* what;
    std::vector<int> rows;  // source rows changed
    bool new_colours;
    int step = 7;  // every step-th pixel of each changed row
  };
  std::vector<int> lower_half;
  for (int r = 100; r < pc::kScreenHeight; ++r) lower_half.push_back(r);
  const Case cases[] = {
      {"one row", {57}, false},
      {"the first and the last rows", {0, 199}, false},
      {"a band", {100, 101, 102, 103, 104, 105}, false},
      {"two bands apart", {20, 21, 150, 151, 152}, false},
      {"one byte", {133}, false, pc::kScreenWidth},
      {"the lower half (a frame split at the retrace, drawn on between its halves)", lower_half, false},
      {"nothing", {}, false},
      {"the colours", {}, true},
  };
  for (const Case& c : cases) {
    pc::DisplayedFrame after = before;
    for (int r : c.rows)
      for (int x = 0; x < pc::kScreenWidth; x += c.step)
        after.vram[static_cast<std::size_t>(r * pc::kScreenWidth + x)] ^= 0x5A;
    if (c.new_colours) after.dac[3 * 9] ^= 1;
    host::SharpScaler scaler;
    Target t = scale_into(scaler, before, size, kRgba, 0);
    const std::vector<std::uint8_t> old_rgb = host::scale_sharp(host::frame_to_rgb(before), size);
    const std::vector<std::uint8_t> new_rgb = host::scale_sharp(host::frame_to_rgb(after), size);
    const host::SharpScaler::Rows written = scaler.scale(after, kRgba, t.bytes.data(), t.pitch, {.kept = true});
    EXPECT_EQ(as_rgb(t, size, 0, c.what), new_rgb) << c.what;
    // Every target row that differs was written and is marked so; none outside the rows showing the
    // change was (with new colours, every row is).
    const std::size_t row_bytes = static_cast<std::size_t>(size.width) * 3;
    int first = size.height, end = 0;
    for (int y = 0; y < size.height; ++y) {
      const bool differs = std::memcmp(old_rgb.data() + y * row_bytes, new_rgb.data() + y * row_bytes, row_bytes) != 0;
      if (differs) {
        first = std::min(first, y);
        end = y + 1;
      }
      EXPECT_EQ(scaler.wrote(y), differs || c.new_colours) << c.what << ": target row " << y;
    }
    if (end == 0) {
      EXPECT_EQ(written.end, written.first) << c.what << ": nothing to draw";
      continue;
    }
    EXPECT_LE(written.first, first) << c.what;
    EXPECT_GE(written.end, end) << c.what;
    EXPECT_LE(end - first, written.end - written.first) << c.what;
    if (!c.new_colours) {
      EXPECT_LE(written.end - written.first, end - first + 2) << c.what << ": drew rows that did not change";
    }
  }
}

// Without kept (a new surface), everything is drawn whatever came before.
TEST(SharpScaler, ATargetNotKeptIsDrawnWhole) {
  const host::ImageSize size{640, 480};
  const pc::DisplayedFrame frame = noise_frame(6);
  host::SharpScaler scaler;
  Target t = scale_into(scaler, frame, size, kRgba, 0);
  std::fill(t.bytes.begin(), t.bytes.end(), 0x33);  // what a new surface holds
  const host::SharpScaler::Rows written = scaler.scale(frame, kRgba, t.bytes.data(), t.pitch);
  EXPECT_EQ(written.first, 0);
  EXPECT_EQ(written.end, size.height);
  EXPECT_EQ(as_rgb(t, size, 0, "not kept"), host::scale_sharp(host::frame_to_rgb(frame), size));
}

TEST(SharpScaler, PutsEachChannelWhereTheLayoutSays) {
  pc::DisplayedFrame frame;
  frame.mode = pc::kMode13h;
  frame.vram.fill(7);
  frame.dac[7 * 3] = 63;      // red 255
  frame.dac[7 * 3 + 1] = 21;  // green 85
  frame.dac[7 * 3 + 2] = 0;
  struct Case {
    host::PixelLayout layout;
    std::uint32_t pixel;
  };
  const Case cases[] = {
      {{16, 8, 0, 0xFF000000u}, 0xFFFF5500u},  // ARGB
      {{0, 8, 16, 0}, 0x000055FFu},            // XBGR, no alpha
      {{24, 16, 8, 0xFFu}, 0xFF5500FFu},       // RGBA
  };
  host::SharpScaler scaler;
  for (const Case& c : cases) {
    std::vector<std::uint32_t> out(640 * 480);
    scaler.resize({640, 480});
    scaler.scale(frame, c.layout, reinterpret_cast<std::uint8_t*>(out.data()), 640 * 4);
    EXPECT_EQ(out.front(), c.pixel);
    EXPECT_EQ(out.back(), c.pixel);
  }
}

TEST(SharpScaler, ATextModeFrameIsBlackAsTheRecorderHasIt) {
  pc::DisplayedFrame frame = noise_frame(4);
  frame.mode = pc::kModeText;
  host::SharpScaler scaler;
  const Target t = scale_into(scaler, frame, {960, 720}, kRgba, 0);
  const std::vector<std::uint8_t> rgb = as_rgb(t, {960, 720}, 0, "text mode");
  EXPECT_EQ(rgb, host::scale_sharp(host::frame_to_rgb(frame), {960, 720}));
  EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<long>(rgb.size()));
}

}  // namespace
