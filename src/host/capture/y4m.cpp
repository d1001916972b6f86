#include "host/capture/y4m.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/image.h"

namespace host {

const char* Y4mWriter::header() { return "YUV4MPEG2 W320 H200 F125875:1796 Ip A5:6 C444\n"; }

Yuv rgb_to_yuv(int r, int g, int b) {
  // The usual 8-bit integer form of the BT.601 matrix: Y in 16..235, U and V in 16..240.
  return Yuv{static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
             static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
             static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

Y4mWriter::~Y4mWriter() {
  if (f_) std::fclose(f_);
}

bool Y4mWriter::open(const std::string& path, std::string& error) {
  path_ = path;
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::fputs(header(), f_);
  return true;
}

void Y4mWriter::write(const pc::DisplayedFrame& frame) {
  const bool same = have_last_ && frame.mode == last_mode_ && frame.dac == last_dac_ && frame.vram == last_vram_;
  if (!same) {
    // The colours change per frame, the pixels per index: convert the 256 entries, then look each pixel
    // up, one plane at a time.
    const bool text = frame.mode != pc::kMode13h;
    const RgbPalette p = rgb_palette(frame.dac.data());
    std::uint8_t y[256], u[256], v[256];
    for (int i = 0; i < 256; ++i) {
      const Yuv c = text ? rgb_to_yuv(0, 0, 0) : rgb_to_yuv(p[i][0], p[i][1], p[i][2]);
      y[i] = c.y;
      u[i] = c.u;
      v[i] = c.v;
    }
    planes_.resize(pc::kFrameBytes * 3);
    std::uint8_t* out = planes_.data();
    for (std::size_t i = 0; i < pc::kFrameBytes; ++i) out[i] = y[frame.vram[i]];
    for (std::size_t i = 0; i < pc::kFrameBytes; ++i) out[pc::kFrameBytes + i] = u[frame.vram[i]];
    for (std::size_t i = 0; i < pc::kFrameBytes; ++i) out[2 * pc::kFrameBytes + i] = v[frame.vram[i]];
    have_last_ = true;
    last_mode_ = frame.mode;
    last_dac_ = frame.dac;
    last_vram_ = frame.vram;
  }
  std::fputs("FRAME\n", f_);
  std::fwrite(planes_.data(), 1, planes_.size(), f_);
}

bool Y4mWriter::close(std::string& error) {
  if (!f_) return true;
  // Closed whatever happened before: a failed write must not keep the file open.
  const bool written = !std::ferror(f_);
  const bool ok = std::fclose(f_) == 0 && written;
  f_ = nullptr;
  if (!ok) error = path_ + ": " + std::strerror(errno);
  return ok;
}

}  // namespace host
