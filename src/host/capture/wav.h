// Sound as a RIFF WAVE file of PCM samples in the kit's format (8-bit unsigned or 16-bit signed little-end,
// mono or stereo). The sizes in the header are written when the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, int rate, int bits, int channels, std::string& error);
  void write(const void* data, std::size_t bytes);
  bool close(std::string& error);
  // The first write that failed, as "FILE: reason", or empty: the recorder looks after each frame.
  const std::string& error() const { return error_; }

 private:
  std::FILE* f_ = nullptr;
  std::vector<char> buffer_;  // stdio's, for f_ (which must be closed before it goes)
  std::string path_;
  std::string error_;
  std::uint64_t data_bytes_ = 0;
  int rate_ = 0, bits_ = 0, channels_ = 0;
};

}  // namespace host
