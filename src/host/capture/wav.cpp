#include "host/capture/wav.h"

#include <cerrno>
#include <cstring>

namespace host {
namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

void put16(std::FILE* f, std::uint32_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, std::uint32_t v) {
  put16(f, v & 0xFFFF);
  put16(f, v >> 16);
}

// The 44-byte header of a PCM file whose data chunk holds data_bytes.
void write_header(std::FILE* f, int rate, int bits, int channels, std::uint32_t data_bytes) {
  const std::uint32_t block = static_cast<std::uint32_t>(channels * bits / 8);
  std::fwrite("RIFF", 1, 4, f);
  put32(f, 36 + data_bytes + (data_bytes & 1));
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, static_cast<std::uint32_t>(channels));
  put32(f, static_cast<std::uint32_t>(rate));
  put32(f, static_cast<std::uint32_t>(rate) * block);
  put16(f, block);
  put16(f, static_cast<std::uint32_t>(bits));
  std::fwrite("data", 1, 4, f);
  put32(f, data_bytes);
}

}  // namespace

WavWriter::~WavWriter() {
  if (f_) std::fclose(f_);
}

bool WavWriter::open(const std::string& path, int rate, int bits, int channels, std::string& error) {
  path_ = path;
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // The sound comes a tick at a time (a few KB) on the show's thread: with stdio's usual 4 KB that was a
  // system call for nearly every tick, about 7,000 in the show.
  // (glibc takes the size only with a buffer given.)
  buffer_.resize(kBufferBytes);
  std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
  write_header(f_, rate, bits, channels, 0);
  // Kept for the header that close writes over this one.
  rate_ = rate;
  bits_ = bits;
  channels_ = channels;
  return true;
}

void WavWriter::write(const void* data, std::size_t bytes) {
  if (std::fwrite(data, 1, bytes, f_) != bytes && error_.empty()) error_ = path_ + ": " + std::strerror(errno);
  data_bytes_ += bytes;
}

bool WavWriter::close(std::string& error) {
  if (!f_) return true;
  bool ok = data_bytes_ <= 0xFFFFFFFFu - 36;
  if (!ok) error = path_ + ": more sound than a WAVE file can hold";
  if (ok) {
    // A data chunk of odd length is followed by a pad byte (RIFF chunks are word-aligned).
    if (data_bytes_ % 2) std::fputc(0, f_);
    ok = std::fseek(f_, 0, SEEK_SET) == 0;
    if (ok) write_header(f_, rate_, bits_, channels_, static_cast<std::uint32_t>(data_bytes_));
    ok = ok && !std::ferror(f_);
    if (!ok) error = path_ + ": " + std::strerror(errno);
  }
  if (std::fclose(f_) != 0 && ok) {
    ok = false;
    error = path_ + ": " + std::strerror(errno);
  }
  f_ = nullptr;
  return ok;
}

}  // namespace host
