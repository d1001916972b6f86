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

void frame_to_yuv444(const pc::DisplayedFrame& frame, std::size_t extra, std::vector<std::uint8_t>& planes) {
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
  const std::size_t plane = pc::kFrameBytes + extra;
  planes.assign(plane * 3, 0);
  std::uint8_t* out = planes.data();
  for (std::size_t i = 0; i < pc::kFrameBytes; ++i) out[i] = y[frame.vram[i]];
  for (std::size_t i = 0; i < pc::kFrameBytes; ++i) out[plane + i] = u[frame.vram[i]];
  for (std::size_t i = 0; i < pc::kFrameBytes; ++i) out[2 * plane + i] = v[frame.vram[i]];
}

bool same_picture(const pc::DisplayedFrame& a, const pc::DisplayedFrame& b) {
  return a.mode == b.mode && a.dac == b.dac && a.vram == b.vram;
}

void Y4mWriter::write(const pc::DisplayedFrame& frame) {
  if (!have_last_ || !same_picture(frame, last_)) {
    frame_to_yuv444(frame, 0, planes_);
    have_last_ = true;
    last_ = frame;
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
