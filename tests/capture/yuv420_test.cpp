// The recorder's 4:2:0 pictures for ffmpeg: the sharp scale of the show's pictures in YUV, each chroma
// sample the mean of the four it stands for, at every video size and from both builds of its loops.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/capture/y4m.h"
#include "host/capture/yuv420.h"
#include "host/image.h"
#include "scenes/kernels.h"

namespace {

using scenes::KernelSet;

// Every pixel and palette entry unlike its neighbours, so that a sample taken from the wrong pixel or row,
// or rounded the wrong way, shows.
pc::DisplayedFrame noise_frame(unsigned seed) {
  pc::DisplayedFrame f;
  f.mode = pc::kMode13h;
  std::mt19937 rng(seed);
  for (auto& p : f.vram) p = static_cast<std::uint8_t>(rng());
  for (auto& c : f.dac) c = static_cast<std::uint8_t>(rng() % 64);
  return f;
}

struct Planes {
  std::vector<std::uint8_t> y, u, v;
  bool operator==(const Planes&) const = default;
};

// Written out plainly: the frame's Y, U and V at 320 x 200, scaled as the window's reference scales red,
// green and blue, then U and V halved each way by the rounded mean of each 2 x 2 block.
Planes reference(const pc::DisplayedFrame& frame, host::ImageSize size) {
  std::vector<std::uint8_t> planes;
  host::frame_to_yuv444(frame, 0, planes);
  std::vector<std::uint8_t> packed(pc::kFrameBytes * 3);
  for (std::size_t i = 0; i < pc::kFrameBytes; ++i)
    for (std::size_t c = 0; c < 3; ++c) packed[i * 3 + c] = planes[c * pc::kFrameBytes + i];
  const std::vector<std::uint8_t> scaled = host::scale_sharp(packed, size);
  const auto w = static_cast<std::size_t>(size.width), h = static_cast<std::size_t>(size.height);
  Planes p{std::vector<std::uint8_t>(w * h), std::vector<std::uint8_t>(w * h / 4), std::vector<std::uint8_t>(w * h / 4)};
  for (std::size_t i = 0; i < w * h; ++i) p.y[i] = scaled[i * 3];
  for (std::size_t y = 0; y < h / 2; ++y)
    for (std::size_t x = 0; x < w / 2; ++x)
      for (std::size_t c = 1; c <= 2; ++c) {
        int sum = 2;
        for (std::size_t dy = 0; dy < 2; ++dy)
          for (std::size_t dx = 0; dx < 2; ++dx) sum += scaled[((2 * y + dy) * w + 2 * x + dx) * 3 + c];
        (c == 1 ? p.u : p.v)[y * w / 2 + x] = static_cast<std::uint8_t>(sum / 4);
      }
  return p;
}

Planes scaled(host::Yuv420Scaler& scaler, const pc::DisplayedFrame& frame) {
  const auto w = static_cast<std::size_t>(scaler.size().width), h = static_cast<std::size_t>(scaler.size().height);
  Planes p{std::vector<std::uint8_t>(w * h, 0xA5), std::vector<std::uint8_t>(w * h / 4, 0xA5),
           std::vector<std::uint8_t>(w * h / 4, 0xA5)};
  scaler.scale(frame, {p.y.data(), p.u.data(), p.v.data()});
  return p;
}

std::string first_difference(const Planes& got, const Planes& want, int width) {
  const char* names[] = {"Y", "U", "V"};
  const std::vector<std::uint8_t>* g[] = {&got.y, &got.u, &got.v};
  const std::vector<std::uint8_t>* w[] = {&want.y, &want.u, &want.v};
  for (int k = 0; k < 3; ++k) {
    const int row = k == 0 ? width : width / 2;
    for (std::size_t i = 0; i < w[k]->size(); ++i)
      if ((*g[k])[i] != (*w[k])[i])
        return std::string(names[k]) + " at " + std::to_string(i % row) + "," + std::to_string(i / row) + ": " +
               std::to_string((*g[k])[i]) + " for " + std::to_string((*w[k])[i]);
  }
  return "none";
}

struct Size {
  const char* what;
  host::ImageSize size;
};

const Size kSizes[] = {
    {"make record's size (four columns and 4.8 rows a source pixel)", {1280, 960}},
    {"the window's start size", {960, 720}},
    {"full HD's 4:3", {1440, 1080}},
    {"exactly 4:3 of the source", {320, 240}},
    {"not a multiple of the AVX2 build's 32 pixels", {1282, 962}},
    {"just above a whole multiple, odd halves", {646, 486}},
    {"smaller than the source", {200, 150}},
    {"the smallest", {2, 2}},
};

// One scaler through the sizes (as the recorder's is made once) and through changing frames, so that the
// rows it keeps from one frame to the next are tested too.
TEST(Yuv420Scaler, EqualsThePlainReferenceAtEverySizeInBothBuilds) {
  const KernelSet chosen = scenes::kernel_set();
  pc::DisplayedFrame text = noise_frame(9);
  text.mode = pc::kModeText;
  pc::DisplayedFrame rows_changed = noise_frame(1);
  for (int x = 0; x < pc::kScreenWidth; x += 3) rows_changed.vram[static_cast<std::size_t>(77 * pc::kScreenWidth + x)] ^= 0x33;
  pc::DisplayedFrame colours_changed = rows_changed;
  colours_changed.dac[3 * 40 + 1] ^= 5;
  const struct {
    const char* what;
    pc::DisplayedFrame frame;
  } frames[] = {
      {"noise", noise_frame(1)},
      {"the same with one row changed", rows_changed},
      {"the same with one colour changed", colours_changed},
      {"text mode (black)", text},
      {"other noise", noise_frame(2)},
  };
  for (const KernelSet set : {KernelSet::portable, KernelSet::avx2}) {
    if (!scenes::use_kernel_set(set)) continue;  // no AVX2 here
    const char* build = set == KernelSet::avx2 ? "AVX2" : "portable";
    for (const Size& s : kSizes) {
      host::Yuv420Scaler scaler;
      scaler.resize(s.size);
      for (const auto& f : frames) {
        const Planes got = scaled(scaler, f.frame), want = reference(f.frame, s.size);
        EXPECT_TRUE(got == want) << build << ", " << s.what << " (" << s.size.width << "x" << s.size.height
                                 << "), " << f.what << ": first difference " << first_difference(got, want, s.size.width);
      }
    }
  }
  scenes::use_kernel_set(chosen);
}

// The rows' loop alone, on pixels with every byte random (the fourth too, which it must ignore), at widths
// around the AVX2 build's 32 pixels: both builds give the same bytes, and those are the plain means.
TEST(Yuv420Scaler, BothBuildsOfTheRowsLoopGiveThePlainMeans) {
  const KernelSet chosen = scenes::kernel_set();
  std::mt19937 rng(4);
  for (const int width : {2, 30, 32, 34, 62, 64, 96, 1280, 1282}) {
    std::vector<std::uint32_t> top(static_cast<std::size_t>(width)), bottom(top.size());
    for (auto& p : top) p = static_cast<std::uint32_t>(rng());
    for (auto& p : bottom) p = static_cast<std::uint32_t>(rng());
    Planes want{std::vector<std::uint8_t>(top.size() * 2), std::vector<std::uint8_t>(top.size() / 2),
                std::vector<std::uint8_t>(top.size() / 2)};
    for (std::size_t x = 0; x < top.size(); ++x) {
      want.y[x] = static_cast<std::uint8_t>(top[x] & 0xFF);
      want.y[top.size() + x] = static_cast<std::uint8_t>(bottom[x] & 0xFF);
    }
    for (std::size_t x = 0; x < top.size() / 2; ++x) {
      auto mean = [&](int shift) {
        unsigned sum = 2;
        for (const std::uint32_t p : {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]}) sum += p >> shift & 0xFF;
        return static_cast<std::uint8_t>(sum / 4);
      };
      want.u[x] = mean(8);
      want.v[x] = mean(16);
    }
    for (const KernelSet set : {KernelSet::portable, KernelSet::avx2}) {
      if (!scenes::use_kernel_set(set)) continue;
      Planes got{std::vector<std::uint8_t>(want.y.size(), 0xA5), std::vector<std::uint8_t>(want.u.size(), 0xA5),
                 std::vector<std::uint8_t>(want.v.size(), 0xA5)};
      host::yuv420_rows(top.data(), bottom.data(), width, got.y.data(), got.y.data() + width, got.u.data(), got.v.data());
      EXPECT_TRUE(got == want) << (set == KernelSet::avx2 ? "AVX2" : "portable") << ", width " << width
                               << ": first difference " << first_difference(got, want, width);
    }
  }
  scenes::use_kernel_set(chosen);
}

}  // namespace
