#include "scene_rig.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "fixtures/fixtures.h"
#include "gfx/vga.h"
#include "main/loaders.h"
#include "main/show.h"

namespace fades_test {

const Scene kScene1{"scene1", &show::scene1_loader, "tonvex.001", 2, false, {1, 2, 3}};
const Scene kScene2{"scene2", &show::scene2_loader, "tonvex.002", 2, true, {4, 5, 6, 7}};
const Scene kScene7{"scene7", &show::scene7_loader, "tonvex.007", 3, true, {54, 55, 56, 57, 64, 65}};

Palette uniform(std::uint8_t value) {
  Palette p;
  p.fill(value);
  return p;
}

Palette palette_of(const std::uint8_t* bytes) {
  Palette p;
  std::copy(bytes, bytes + p.size(), p.begin());
  return p;
}

Palette dac_of(const pc::DisplayedFrame& frame) { return frame.dac; }
Palette dac_of(const pc::Machine& machine) { return palette_of(machine.dac()); }

bool shows(const pc::DisplayedFrame& frame, const Picture& picture) {
  return std::equal(picture.begin(), picture.end(), frame.vram.begin());
}

SceneRun::SceneRun(const Scene& s, const std::vector<int>& marks, int rows_per_mark)
    : rig(marks, rows_per_mark), scene(s) {
  fixtures::write_pictures(rig.dir.path());
  std::ifstream in(rig.dir.file(s.file), std::ios::binary);
  for (int i = 0; i < s.pictures; ++i) {
    Picture p(pc::kFrameBytes);
    in.read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(p.size()));
    if (!in) throw std::runtime_error(std::string("short fixture file ") + s.file);
    pictures_.push_back(std::move(p));
  }
  rig.keep_frames = true;
  // A scene that waits for a mark that never comes is ended by ESC here instead of hanging the test.
  rig.options.limit = seconds(60);
}

void SceneRun::run(bool abort_on_entry) {
  rig.start();
  if (scene.after_scene1) gfx::set_graphics_mode();
  if (abort_on_entry) show::abort_requested.store(1);
  entered = rig.machine.now();
  entry_dac = dac_of(rig.machine);
  entry_vram.assign(rig.machine.vram(), rig.machine.vram() + pc::kFrameBytes);
  scene.loader();
  returned = rig.machine.now();
}

const pc::DisplayedFrame& SceneRun::frame_at(pc::Nanos t) const {
  const auto& frames = rig.frames;
  auto it = std::upper_bound(frames.begin(), frames.end(), t,
                             [](pc::Nanos time, const pc::DisplayedFrame& f) { return time < f.time; });
  if (it == frames.begin()) throw std::logic_error("no frame latched by then");
  return *(it - 1);
}

const pc::DisplayedFrame& SceneRun::last_graphics_frame() const {
  auto it = std::find_if(rig.frames.rbegin(), rig.frames.rend(),
                         [](const pc::DisplayedFrame& f) { return f.mode == pc::kMode13h; });
  if (it == rig.frames.rend()) throw std::logic_error("no frame in mode 13h");
  return *it;
}

std::optional<int> steps_shown(const Palette& shown, const Palette& from, const Palette& to, int step, bool up) {
  for (int k = 1; k <= 64; ++k) {
    bool all = true;
    for (std::size_t i = 0; i < shown.size() && all; ++i) {
      const int w = from[i], t = to[i];
      const int expected = up ? (w >= t ? t : std::min(w + k * step, t)) : (w <= t ? t : std::max(w - k * step, t));
      all = shown[i] == expected;
    }
    if (all) return k;
  }
  return std::nullopt;
}

namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put32(png, crc32(body.data(), body.size()));
}

// An RGB PNG with the pixel rows in stored (uncompressed) deflate blocks: no library needed.
std::vector<std::uint8_t> encode_png(const pc::DisplayedFrame& frame) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      const std::uint8_t index = frame.vram[static_cast<std::size_t>(y * pc::kScreenWidth + x)];
      for (int c = 0; c < 3; ++c) {
        const int v = frame.dac[index * 3u + static_cast<unsigned>(c)];
        raw.push_back(static_cast<std::uint8_t>(v << 2 | v >> 4));
      }
    }
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  put32(z, b << 16 | a);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, pc::kScreenWidth);
  put32(header, pc::kScreenHeight);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

}  // namespace

void keep_still(const std::string& name, const pc::DisplayedFrame& frame) {
  const char* dir = std::getenv("TONVEX_STILLS_DIR");
  if (!dir || !*dir) return;
  const std::vector<std::uint8_t> png = encode_png(frame);
  std::ofstream out(std::string(dir) + "/" + name + ".png", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace fades_test
