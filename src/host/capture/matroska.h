// Raw pictures with their times, for ffmpeg to read from a pipe: a Matroska stream with one video track of
// uncompressed 4:2:0 frames (Y, then U, then V, as the "I420" layout), each frame in a cluster of its own
// that says when it is shown, in microseconds. Only the frames that differ from the one before need go
// down the pipe: each lasts until the next one's time. The segment has no size (it ends with the stream),
// so the stream is written as it goes, and a frame's bytes follow its header without being copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/image.h"

namespace host {

// A displayed frame lasts kFrameSecondsNum / kFrameSecondsDen s, the machine's frame period (800 x 449
// dots at 25.175 MHz): the time base that the frames' times are whole multiples of.
inline constexpr std::uint64_t kFrameSecondsNum = 1796, kFrameSecondsDen = 125875;

// When displayed frame n is shown, in microseconds, to the nearest: the time a frame header takes.
constexpr std::uint64_t frame_time_us(std::uint64_t n) {
  return (n * kFrameSecondsNum * 1'000'000u + kFrameSecondsDen / 2) / kFrameSecondsDen;
}

// The stream's start: the EBML header, the segment, its timing (a tick is a microsecond) and the track.
std::vector<std::uint8_t> matroska_video_header(ImageSize size);

// What goes before a frame of the given bytes shown at time_us: its cluster and block headers.
std::vector<std::uint8_t> matroska_frame_header(std::uint64_t time_us, std::size_t bytes);

}  // namespace host
