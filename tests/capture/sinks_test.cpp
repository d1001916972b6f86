// The recorder's files, each written from a known frame or sound and read back: pictures, video, sound
// and the log's lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "host/capture/log.h"
#include "host/capture/log_reader.h"
#include "host/capture/wav.h"
#include "host/capture/y4m.h"
#include "host/image.h"
#include "host/png.h"
#include "scenes/kernels.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::uint8_t> slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A frame in mode 13h: pixel index = column (mod 256), DAC entry i = (i mod 64, 63 - i mod 64, 0).
pc::DisplayedFrame test_frame() {
  pc::DisplayedFrame f;
  f.mode = pc::kMode13h;
  for (std::size_t i = 0; i < pc::kFrameBytes; ++i) f.vram[i] = static_cast<std::uint8_t>(i % 320);
  for (int i = 0; i < 256; ++i) {
    f.dac[i * 3] = static_cast<std::uint8_t>(i % 64);
    f.dac[i * 3 + 1] = static_cast<std::uint8_t>(63 - i % 64);
    f.dac[i * 3 + 2] = 0;
  }
  return f;
}

TEST(CapturePictures, DacColoursWidenToFullRange) {
  EXPECT_EQ(host::dac_to_8bit(0), 0);
  EXPECT_EQ(host::dac_to_8bit(63), 255);
  EXPECT_EQ(host::dac_to_8bit(32), 130);  // 32 * 255 / 63 = 129.5, rounded up
  const auto rgb = host::frame_to_rgb(test_frame());
  // Pixel (5, 7): index 5, colour (5, 58, 0).
  const std::size_t at = (7 * 320 + 5) * 3;
  EXPECT_EQ(rgb[at], host::dac_to_8bit(5));
  EXPECT_EQ(rgb[at + 1], host::dac_to_8bit(58));
  EXPECT_EQ(rgb[at + 2], 0);
}

TEST(CapturePictures, TextModeFramesAreBlack) {
  pc::DisplayedFrame f = test_frame();
  f.mode = pc::kModeText;
  const auto rgb = host::frame_to_rgb(f);
  EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<std::ptrdiff_t>(rgb.size()));
}

// A picture whose row r is grey level r (0 to 199) and whose columns alternate black and white.
std::vector<std::uint8_t> rows_and_columns() {
  std::vector<std::uint8_t> rgb(pc::kFrameBytes * 3);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      rgb[(y * 320 + x) * 3] = static_cast<std::uint8_t>(y);
      rgb[(y * 320 + x) * 3 + 1] = x % 2 ? 255 : 0;
      rgb[(y * 320 + x) * 3 + 2] = static_cast<std::uint8_t>(x % 256);
    }
  return rgb;
}

TEST(CapturePictures, WholeMultiplesRepeatEachPixelExactly) {
  const auto scaled = host::scale_sharp(rows_and_columns(), {640, 400});
  ASSERT_EQ(scaled.size(), 640u * 400u * 3u);
  const auto src = rows_and_columns();
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 640; x += 3)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(scaled[(y * 640 + x) * 3 + c], src[((y / 2) * 320 + x / 2) * 3 + c]) << x << "," << y;
}

TEST(CapturePictures, FourByThreeKeepsColumnsSharpAndRowsInOrder) {
  // 1280 x 960: each column four times over (no blend at all across); rows 4.8 times, so a row of the
  // result is one source row or a blend of two neighbours, going down the picture in order.
  const auto scaled = host::scale_sharp(rows_and_columns(), {1280, 960});
  ASSERT_EQ(scaled.size(), 1280u * 960u * 3u);
  int previous_red = -1;
  for (int y = 0; y < 960; ++y) {
    const int red = scaled[(y * 1280) * 3];
    EXPECT_GE(red, previous_red) << y;
    // Centre of output row y lands on source row (y + 0.5) * 200 / 960; a blend never reaches past the
    // neighbour rows.
    const double source_row = (y + 0.5) * 200.0 / 960.0;
    EXPECT_NEAR(red, source_row, 1.0) << y;
    previous_red = red;
    for (int x = 0; x < 1280; ++x) {
      ASSERT_EQ(scaled[(y * 1280 + x) * 3 + 1], (x / 4) % 2 ? 255 : 0) << x << "," << y;
      ASSERT_EQ(scaled[(y * 1280 + x) * 3 + 2], (x / 4) % 256) << x << "," << y;
    }
  }
}

TEST(CapturePictures, PngHoldsThePixels) {
  testing_support::TempDir dir;
  const auto rgb = host::frame_to_rgb(test_frame());
  std::string error;
  ASSERT_TRUE(host::write_png(dir.file("f.png"), rgb, {320, 200}, error)) << error;
  std::vector<std::uint8_t> back;
  host::ImageSize size;
  ASSERT_TRUE(host::read_png(dir.file("f.png"), back, size, error)) << error;
  EXPECT_EQ(size, (host::ImageSize{320, 200}));
  EXPECT_EQ(back, rgb);
  EXPECT_FALSE(host::write_png(dir.file("missing/f.png"), rgb, {320, 200}, error));
  EXPECT_NE(error.find("missing/f.png"), std::string::npos);
}

TEST(CaptureVideo, Y4mFramesCarryTheColoursOfTheirOwnDac) {
  EXPECT_EQ(host::rgb_to_yuv(0, 0, 0).y, 16);
  EXPECT_EQ(host::rgb_to_yuv(255, 255, 255).y, 235);
  for (const auto& c : {host::rgb_to_yuv(0, 0, 0), host::rgb_to_yuv(255, 255, 255)}) {
    EXPECT_EQ(c.u, 128);
    EXPECT_EQ(c.v, 128);
  }
  EXPECT_EQ(host::rgb_to_yuv(255, 0, 0).v, 240);
  EXPECT_EQ(host::rgb_to_yuv(0, 0, 255).u, 240);

  testing_support::TempDir dir;
  pc::DisplayedFrame first = test_frame(), second = test_frame();
  second.dac.fill(63);  // every entry white: the same pixels, another picture
  std::string error;
  host::Y4mWriter y4m;
  ASSERT_TRUE(y4m.open(dir.file("v.y4m"), error)) << error;
  y4m.write(first);
  y4m.write(second);
  ASSERT_TRUE(y4m.close(error)) << error;

  const auto bytes = slurp(dir.file("v.y4m"));
  const std::string header = host::Y4mWriter::header();
  ASSERT_EQ(bytes.size(), header.size() + 2 * (6 + 3 * pc::kFrameBytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
  const std::size_t frame1 = header.size(), frame2 = frame1 + 6 + 3 * pc::kFrameBytes;
  EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(frame2),
                        bytes.begin() + static_cast<std::ptrdiff_t>(frame2 + 6)),
            "FRAME\n");
  // Pixel (5, 7) of the first frame: colour (5, 58, 0) in 6 bits.
  const std::size_t px = 7 * 320 + 5;
  const host::Yuv c = host::rgb_to_yuv(host::dac_to_8bit(5), host::dac_to_8bit(58), 0);
  EXPECT_EQ(bytes[frame1 + 6 + px], c.y);
  EXPECT_EQ(bytes[frame1 + 6 + pc::kFrameBytes + px], c.u);
  EXPECT_EQ(bytes[frame1 + 6 + 2 * pc::kFrameBytes + px], c.v);
  EXPECT_EQ(bytes[frame2 + 6 + px], 235);
}

// Repeated frames are written again from the planes already made; each frame of a run must still be what a
// fresh writer makes of it alone, whatever changed from the frame before (nothing, the DAC, the mode, pixels).
TEST(CaptureVideo, EachFrameOfARunIsWhatItGivesAlone) {
  std::vector<pc::DisplayedFrame> frames(7, test_frame());
  frames[2].dac[30] = 1;
  frames[3] = frames[2];
  frames[3].mode = pc::kModeText;
  frames[4] = frames[2];
  frames[5].vram[63'999] = 200;
  frames[6] = frames[5];
  testing_support::TempDir dir;
  std::string error;
  auto written = [&](const std::string& name, const std::vector<pc::DisplayedFrame>& run) {
    host::Y4mWriter y4m;
    EXPECT_TRUE(y4m.open(dir.file(name), error)) << error;
    for (const auto& f : run) y4m.write(f);
    EXPECT_TRUE(y4m.close(error)) << error;
    const auto bytes = slurp(dir.file(name));
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(std::strlen(host::Y4mWriter::header())),
                                     bytes.end());
  };
  const auto run = written("run.y4m", frames);
  const std::size_t frame_bytes = 6 + 3 * pc::kFrameBytes;
  ASSERT_EQ(run.size(), frames.size() * frame_bytes);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const auto alone = written("alone.y4m", {frames[k]});
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), run.begin() + static_cast<std::ptrdiff_t>(k * frame_bytes)))
        << "frame " << k;
  }
}

// The planes come from a portable loop or from one for AVX2: both give the same bytes for any pixels and
// colours, in both modes, and leave the room after each plane zero.
TEST(CaptureVideo, BothBuildsOfThePlanesAreTheSame) {
  if (!scenes::kernel_set_available(scenes::KernelSet::avx2)) GTEST_SKIP() << "this processor has no AVX2";
  pc::DisplayedFrame f;
  f.mode = pc::kMode13h;
  std::uint32_t x = 12345;
  auto next = [&] { return static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16); };
  for (auto& p : f.vram) p = next();
  for (auto& c : f.dac) c = next() & 63;
  for (const std::uint8_t mode : {pc::kMode13h, pc::kModeText}) {
    f.mode = mode;
    std::vector<std::uint8_t> planes[2];
    for (const auto set : {scenes::KernelSet::portable, scenes::KernelSet::avx2}) {
      ASSERT_TRUE(scenes::use_kernel_set(set));
      planes[set == scenes::KernelSet::avx2].assign(10, 0x77);  // a buffer that held something before
      host::frame_to_yuv444(f, 100, planes[set == scenes::KernelSet::avx2]);
    }
    EXPECT_TRUE(planes[0] == planes[1]) << "mode " << int{mode};
    ASSERT_EQ(planes[0].size(), 3 * (pc::kFrameBytes + 100));
    // Pixel 1234 in the luma plane is its colour's, and the room after the first plane is zero.
    const auto rgb = host::rgb_palette(f.dac.data())[f.vram[1234]];
    EXPECT_EQ(planes[0][1234], mode == pc::kMode13h ? host::rgb_to_yuv(rgb[0], rgb[1], rgb[2]).y : 16);
    EXPECT_EQ(std::count(planes[0].begin() + pc::kFrameBytes, planes[0].begin() + pc::kFrameBytes + 100, 0), 100);
  }
  scenes::use_kernel_set(scenes::KernelSet::avx2);
}

TEST(CaptureSound, WavHeaderDescribesTheSamples) {
  const struct {
    int rate, bits, channels;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {44100, 16, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {8000, 8, 1, {0x80, 0x81, 0x7F}},  // odd length: a pad byte follows the data chunk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    testing_support::TempDir dir;
    host::WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.open(dir.file("s.wav"), c.rate, c.bits, c.channels, error)) << error;
    wav.write(c.data.data(), 1);
    wav.write(c.data.data() + 1, c.data.size() - 1);
    ASSERT_TRUE(wav.close(error)) << error;
    const auto b = slurp(dir.file("s.wav"));
    const std::size_t pad = c.data.size() % 2;
    ASSERT_EQ(b.size(), 44 + c.data.size() + pad);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le16(b, 20), 1);  // PCM
    EXPECT_EQ(le16(b, 22), c.channels);
    EXPECT_EQ(le32(b, 24), static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(le32(b, 28), static_cast<std::uint32_t>(c.rate * c.channels * c.bits / 8));
    EXPECT_EQ(le16(b, 32), c.channels * c.bits / 8);
    EXPECT_EQ(le16(b, 34), c.bits);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), c.data.size());
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 44, b.begin() + 44 + static_cast<std::ptrdiff_t>(c.data.size())),
              c.data);
  }
}

// Whether this process still holds a descriptor on path.
bool holds_open(const std::string& path) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec) == path) return true;
  }
  return false;
}

TEST(CaptureFiles, AFullDiskIsReportedAndTheFileIsGivenBack) {
  const std::string full = "/dev/full";  // takes any open, fails every write with ENOSPC
  if (access(full.c_str(), W_OK) != 0) GTEST_SKIP() << full << " is not there";
  const std::vector<std::uint8_t> sound(65536, 0x80);
  const struct {
    const char* sink;
    std::function<bool(std::string&)> write_and_close;
  } cases[] = {
      {"sound", [&](std::string& error) {
         host::WavWriter wav;
         if (!wav.open(full, 8000, 8, 1, error)) return true;
         wav.write(sound.data(), sound.size());
         return wav.close(error);
       }},
      {"log", [&](std::string& error) {
         host::CaptureLog log;
         if (!log.open(full, error)) return true;
         log.frame(test_frame(), -1);
         return log.close(error);
       }},
      {"video", [&](std::string& error) {
         host::Y4mWriter y4m;
         if (!y4m.open(full, error)) return true;
         y4m.write(test_frame());
         return y4m.close(error);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sink);
    std::string error;
    EXPECT_FALSE(c.write_and_close(error));
    EXPECT_EQ(error, full + ": " + std::strerror(ENOSPC));
    EXPECT_FALSE(holds_open(full));
  }
}

TEST(CaptureLog, EventsBecomeObjectsWithTheirFields) {
  using Kind = pc::ShowEvent::Kind;
  const struct {
    pc::ShowEvent event;
    const char* json;
  } cases[] = {
      {{Kind::open, "tonvex.001"}, R"({"event":"open","file":"tonvex.001","t":5})"},
      {{Kind::exit, {}, 255}, R"({"event":"exit","status":255,"t":5})"},
      {{Kind::esc}, R"({"event":"esc","t":5})"},
      {{Kind::limit}, R"({"event":"limit","t":5})"},
      {{Kind::banner}, R"({"event":"banner","t":5})"},
      {{Kind::open, "a\"b"}, R"({"event":"open","file":"a\"b","t":5})"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::event_json(c.event, 5), c.json) << c.event.text();
}

TEST(CaptureLog, LinesReadBackAsWritten) {
  testing_support::TempDir dir;
  std::string error;
  host::CaptureLog log;
  ASSERT_TRUE(log.open(dir.file("l.jsonl"), error)) << error;
  pc::DisplayedFrame f = test_frame();
  f.number = 41;
  f.time = 599'261'171;
  log.frame(f, -1);
  log.mark(2, 1'920'004'000);
  log.mode(pc::kModeText, 44'161'004'000);
  log.event({pc::ShowEvent::Kind::open, "tonvex.001"}, 5'000);
  ASSERT_TRUE(log.close(error)) << error;

  std::vector<host::LogLine> lines;
  ASSERT_TRUE(host::read_log(dir.file("l.jsonl"), lines, error)) << error;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].is_frame());
  EXPECT_EQ(lines[0].number("frame"), 41);
  EXPECT_EQ(lines[0].number("t"), 599'261'171);
  EXPECT_EQ(lines[0].text("mode"), "13h");
  EXPECT_EQ(lines[0].number("sync"), -1);
  EXPECT_EQ(lines[0].text("vram"), host::hash_hex(host::fnv1a64(f.vram.data(), f.vram.size())));
  EXPECT_EQ(lines[0].text("dac"), host::hash_hex(host::fnv1a64(f.dac.data(), f.dac.size())));
  EXPECT_NE(lines[0].text("vram"), lines[0].text("dac"));
  EXPECT_TRUE(lines[1].is_event("mark"));
  EXPECT_EQ(lines[1].number("value"), 2);
  EXPECT_EQ(lines[1].number("t"), 1'920'004'000);
  EXPECT_EQ(lines[2].text("mode"), "03h");
  EXPECT_EQ(lines[3].text("file"), "tonvex.001");
}

TEST(CaptureLog, FourHashesAtOnceAreTheHashesOneByOne) {
  std::vector<std::uint8_t> blocks[4];
  for (int b = 0; b < 4; ++b)
    for (std::size_t i = 0; i < 1'000; ++i) blocks[b].push_back(static_cast<std::uint8_t>(i * (2 * b + 1) + b));
  const std::uint8_t* const data[4] = {blocks[0].data(), blocks[1].data(), blocks[2].data(), blocks[3].data()};
  for (std::size_t n : {0u, 1u, 999u, 1'000u}) {
    std::uint64_t four[4];
    host::fnv1a64_four(data, n, four);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(four[b], host::fnv1a64(data[b], n)) << "block " << b << ", " << n << " bytes";
  }
}

// Frames wait for their hashes in batches and repeated pictures reuse the hash before: every line must
// still carry its own frame's hashes, in the order the calls came, whether the log is closed with a batch
// half full or dropped without a close.
TEST(CaptureLog, BatchedAndReusedHashesAreEachFramesOwnInOrder) {
  std::vector<pc::DisplayedFrame> frames(11, test_frame());
  // 1 repeats 0, 4 repeats 3, 6 repeats 5 (the fourth picture, so its batch has just been hashed), 8
  // repeats 7, 10 changes only the DAC; the close finds a batch of two.
  const int changed[] = {2, 3, 5, 7, 9};
  for (int k : changed)
    for (int j = k; j < 11; ++j) frames[static_cast<std::size_t>(j)].vram[static_cast<std::size_t>(k * 1'000)] ^= 0x5A;
  frames[10].dac[7] ^= 1;
  for (std::size_t k = 0; k < frames.size(); ++k) frames[k].number = static_cast<std::int64_t>(k);

  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "dropped");
    testing_support::TempDir dir;
    std::string error;
    {
      host::CaptureLog log;
      ASSERT_TRUE(log.open(dir.file("l.jsonl"), error)) << error;
      for (std::size_t k = 0; k < frames.size(); ++k) {
        log.frame(frames[k], static_cast<std::int32_t>(k));
        if (k % 3 == 1) log.mark(static_cast<std::int32_t>(k), 0);
      }
      if (closed) {
        ASSERT_TRUE(log.close(error)) << error;
      }
    }
    std::vector<host::LogLine> lines;
    ASSERT_TRUE(host::read_log(dir.file("l.jsonl"), lines, error)) << error;
    ASSERT_EQ(lines.size(), frames.size() + 4);
    std::size_t at = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const host::LogLine& line = lines[at++];
      ASSERT_TRUE(line.is_frame());
      EXPECT_EQ(line.number("frame"), static_cast<std::int64_t>(k));
      EXPECT_EQ(line.text("vram"), host::hash_hex(host::fnv1a64(frames[k].vram.data(), pc::kFrameBytes))) << "frame " << k;
      EXPECT_EQ(line.text("dac"), host::hash_hex(host::fnv1a64(frames[k].dac.data(), pc::kPaletteBytes))) << "frame " << k;
      if (k % 3 == 1) {
        EXPECT_EQ(lines[at++].number("value"), static_cast<std::int64_t>(k));
      }
    }
  }
}

// The writer holds a few frames for hashing at a time: a run of many more, each its own picture, with
// lines between, waits for room and still comes out whole and in order.
TEST(CaptureLog, ManyMoreFramesThanTheWriterHoldsComeOutInOrder) {
  testing_support::TempDir dir;
  std::string error;
  std::vector<std::string> hashes;
  {
    host::CaptureLog log;
    ASSERT_TRUE(log.open(dir.file("l.jsonl"), error)) << error;
    pc::DisplayedFrame f = test_frame();
    for (std::int64_t k = 0; k < 100; ++k) {
      f.number = k;
      f.vram[static_cast<std::size_t>(k) * 600] ^= 0xA5;
      hashes.push_back(host::hash_hex(host::fnv1a64(f.vram.data(), pc::kFrameBytes)));
      log.frame(f, -1);
      log.mark(static_cast<std::int32_t>(k), 0);
    }
    ASSERT_TRUE(log.close(error)) << error;
  }
  std::vector<host::LogLine> lines;
  ASSERT_TRUE(host::read_log(dir.file("l.jsonl"), lines, error)) << error;
  ASSERT_EQ(lines.size(), 200u);
  for (std::size_t k = 0; k < 100; ++k) {
    EXPECT_EQ(lines[2 * k].number("frame"), static_cast<std::int64_t>(k));
    EXPECT_EQ(lines[2 * k].text("vram"), hashes[k]) << "frame " << k;
    EXPECT_EQ(lines[2 * k + 1].number("value"), static_cast<std::int64_t>(k));
  }
}

// The writer hashes frames in batches on threads of its own and writes each batch in its turn: whatever
// the run, the file must be, byte for byte, the lines made one at a time in order with each frame's own
// hashes. A run is a string, a frame a letter: C its own picture, R the picture before again, P only
// the colours changed, T text mode (colours changed), and m a mark's line before the next frame.
TEST(CaptureLog, BatchedLinesAreTheLinesMadeOneByOne) {
  const int batch = host::LogWriter::kBatch;
  const auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const struct {
    const char* what;
    std::string run;
  } cases[] = {
      {"one frame", "C"},
      {"a batch less one", times("C", batch - 1)},
      {"a batch", times("C", batch)},
      {"a batch and one", times("C", batch + 1)},
      {"two batches and the end mid-batch", times("C", 2 * batch + 3)},
      {"repeats between changes", times("CRR", 2 * batch + 1)},
      {"repeats first, a batch ends on a repeat", "RR" + times("C", batch) + "R"},
      {"colours only between changes", times("CPP", batch + 2) + "P"},
      {"marks between frames and at the end", times("mCmR", batch + 1) + "m"},
      {"a long still picture between batches", times("C", batch + 2) + times("R", 300) + times("C", batch)},
      {"text mode and back", times("C", batch - 2) + "TTRT" + times("C", 3)},
      {"many more frames than the writer holds", times("CCRmP", 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pc::DisplayedFrame f = test_frame();
    std::string expected, error;
    testing_support::TempDir dir;
    {
      host::CaptureLog log;
      ASSERT_TRUE(log.open(dir.file("l.jsonl"), error)) << error;
      std::int64_t number = 0;
      for (const char letter : c.run) {
        if (letter == 'm') {
          log.mark(static_cast<std::int32_t>(number), 7 * number);
          expected += "{\"event\":\"mark\",\"value\":" + std::to_string(number) + ",\"t\":" + std::to_string(7 * number) + "}\n";
          continue;
        }
        const bool first = number == 0;
        f.vram_repeats = !first && letter != 'C';
        f.colours_repeat = !first && (letter == 'C' || letter == 'R');
        if (letter == 'C') f.vram[static_cast<std::size_t>(number * 997) % pc::kFrameBytes] ^= static_cast<std::uint8_t>(number | 1);
        if (letter == 'P') f.dac[static_cast<std::size_t>(number) % pc::kPaletteBytes] ^= 1;
        f.mode = letter == 'T' ? pc::kModeText : pc::kMode13h;
        if (letter == 'T') f.dac[5] ^= 2;
        f.number = number;
        f.time = number * 14'268'123 - 5;
        const auto sync = static_cast<std::int32_t>(number % 5) - 1;
        log.frame(f, sync);
        char line[200];
        std::snprintf(line, sizeof line, "{\"frame\":%lld,\"t\":%lld,\"mode\":\"%s\",\"sync\":%d,\"vram\":\"%s\",\"dac\":\"%s\"}\n",
                      static_cast<long long>(f.number), static_cast<long long>(f.time), host::mode_name(f.mode).c_str(),
                      static_cast<int>(sync), host::hash_hex(host::fnv1a64(f.vram.data(), pc::kFrameBytes)).c_str(),
                      host::hash_hex(host::fnv1a64(f.dac.data(), pc::kPaletteBytes)).c_str());
        expected += line;
        ++number;
      }
      ASSERT_TRUE(log.close(error)) << error;
    }
    const std::vector<std::uint8_t> written = slurp(dir.file("l.jsonl"));
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
  }
}

TEST(CaptureLog, HashIsFnv1a) {
  // Published FNV-1a 64 test vectors, so that other tools can check a log.
  EXPECT_EQ(host::fnv1a64(nullptr, 0), 0xcbf29ce484222325ull);
  const std::uint8_t a[] = {'a'};
  EXPECT_EQ(host::fnv1a64(a, 1), 0xaf63dc4c8601ec8cull);
  const std::uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(host::fnv1a64(foobar, 6), 0x85944171f73967e8ull);
}

TEST(CaptureLog, MalformedLinesAreRefused) {
  for (const char* line : {"", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":1} x", "[1]", "{\"a\":1.5}", "{a:1}"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(host::parse_log_line(line).has_value());
  }
}

}  // namespace
