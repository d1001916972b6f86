#include "host/capture/y4m.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/image.h"
#include "scenes/kernels.h"

namespace host {

const char* Y4mWriter::header() { return "YUV4MPEG2 W320 H200 F125875:1796 Ip A5:6 C444\n"; }

Yuv rgb_to_yuv(int r, int g, int b) {
  // The usual 8-bit integer form of the BT.601 matrix: Y in 16..235, U and V in 16..240.
  return Yuv{static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
             static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
             static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

Y4mWriter::~Y4mWriter() {
  std::string error;
  close(error);
}

bool Y4mWriter::open(const std::string& path, std::string& error) {
  path_ = path;
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::fputs(header(), f_);
  slots_ = std::make_unique<pc::DisplayedFrame[]>(kSlots);
  for (int i = kSlots - 1; i >= 0; --i) free_.push_back(i);
  thread_ = std::thread([this] { run(); });
  return true;
}

namespace {

// Each pixel's Y, U and V from one table of the 256 colours (Y in the low byte, then U, then V), into
// three planes that are plane bytes apart.
void planes_portable(const std::uint8_t* pixels, const std::uint32_t* yuv, std::uint8_t* out, std::size_t plane) {
  for (std::size_t i = 0; i < pc::kFrameBytes; ++i) {
    const std::uint32_t c = yuv[pixels[i]];
    out[i] = static_cast<std::uint8_t>(c);
    out[plane + i] = static_cast<std::uint8_t>(c >> 8);
    out[2 * plane + i] = static_cast<std::uint8_t>(c >> 16);
  }
}

#if TONVEX_HAVE_AVX2_KERNELS
// 32 pixels at a time: four gathers of eight colours, each colour's bytes grouped by plane within its
// 128-bit lane, then the planes' groups of four put together in pixel order.
TONVEX_AVX2 void planes_avx2(const std::uint8_t* pixels, const std::uint32_t* yuv, std::uint8_t* out,
                             std::size_t plane) {
  static_assert(pc::kFrameBytes % 32 == 0);
  const int* table = reinterpret_cast<const int*>(yuv);
  // Within a lane of four colours: Y0..Y3, U0..U3, V0..V3, then nothing.
  const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1,  //
                                         0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (std::size_t i = 0; i < pc::kFrameBytes; i += 32) {
    __m256i g[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i index =
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + i + 8 * static_cast<std::size_t>(k))));
      g[k] = _mm256_shuffle_epi8(_mm256_i32gather_epi32(table, index, 4), group);
    }
    // Lane 0 of g[k] holds pixels 8k..8k+3, lane 1 pixels 8k+4..8k+7.
    const __m256i ab_lo = _mm256_unpacklo_epi32(g[0], g[1]);  // Y(a) Y(b) U(a) U(b)
    const __m256i cd_lo = _mm256_unpacklo_epi32(g[2], g[3]);
    const __m256i ab_hi = _mm256_unpackhi_epi32(g[0], g[1]);  // V(a) V(b) - -
    const __m256i cd_hi = _mm256_unpackhi_epi32(g[2], g[3]);
    const __m256i y = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(ab_lo, cd_lo), order);
    const __m256i u = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(ab_lo, cd_lo), order);
    const __m256i v = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(ab_hi, cd_hi), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), y);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + plane + i), u);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * plane + i), v);
  }
}
#endif

}  // namespace

std::array<std::uint32_t, 256> yuv_colours(const pc::DisplayedFrame& frame) {
  const bool text = frame.mode != pc::kMode13h;
  const RgbPalette p = rgb_palette(frame.dac.data());
  std::array<std::uint32_t, 256> yuv{};
  for (std::size_t i = 0; i < 256; ++i) {
    const Yuv c = text ? rgb_to_yuv(0, 0, 0) : rgb_to_yuv(p[i][0], p[i][1], p[i][2]);
    yuv[i] = c.y | static_cast<std::uint32_t>(c.u) << 8 | static_cast<std::uint32_t>(c.v) << 16;
  }
  return yuv;
}

void frame_to_yuv444(const pc::DisplayedFrame& frame, std::size_t extra, std::vector<std::uint8_t>& planes) {
  // The colours change per frame, the pixels per index: convert the 256 entries, then look each pixel
  // up once for all three planes.
  const std::array<std::uint32_t, 256> table = yuv_colours(frame);
  const std::uint32_t* yuv = table.data();
  const std::size_t plane = pc::kFrameBytes + extra;
  planes.resize(plane * 3);
  std::uint8_t* out = planes.data();
#if TONVEX_HAVE_AVX2_KERNELS
  if (scenes::kernel_set() == scenes::KernelSet::avx2) planes_avx2(frame.vram.data(), yuv, out, plane);
  else
#endif
    planes_portable(frame.vram.data(), yuv, out, plane);
  for (std::size_t k = 1; k <= 3; ++k) std::fill_n(out + k * plane - extra, extra, 0);
}

void Y4mWriter::write(const pc::DisplayedFrame& frame) {
  if (!f_) return;
  int slot = -1;
  if (last_slot_ < 0 || !frame.repeats()) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      freed_.wait(lock, [&] { return !free_.empty(); });
      slot = free_.back();
      free_.pop_back();
    }
    slots_[static_cast<std::size_t>(slot)] = frame;
    last_slot_ = slot;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(slot);
  }
  work_.notify_one();
}

void Y4mWriter::run() {
  for (;;) {
    int slot;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      slot = queue_.front();
      queue_.pop_front();
    }
    if (slot >= 0) {
      frame_to_yuv444(slots_[static_cast<std::size_t>(slot)], 0, planes_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(slot);
      }
      freed_.notify_one();
    }
    std::fputs("FRAME\n", f_);
    std::fwrite(planes_.data(), 1, planes_.size(), f_);
    if (std::ferror(f_) && !write_errno_) write_errno_ = errno;  // errno is this thread's own
  }
}

bool Y4mWriter::close(std::string& error) {
  if (!f_) return true;
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  // Closed whatever happened before: a failed write must not keep the file open.
  const bool written = !std::ferror(f_);
  const bool ok = std::fclose(f_) == 0 && written;
  f_ = nullptr;
  if (!ok) error = path_ + ": " + std::strerror(write_errno_ ? write_errno_.load() : errno);
  return ok;
}

std::string Y4mWriter::error() const {
  const int e = write_errno_.load();
  return e ? path_ + ": " + std::strerror(e) : std::string();
}

}  // namespace host
