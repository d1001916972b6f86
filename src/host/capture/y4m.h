// Video as YUV4MPEG2: every displayed frame at the display's own rate (25.175 MHz / (800 x 449) =
// 125875/1796 frames a second), 320 x 200 with pixels 5:6 wide so that players show it at 4:3, colour in
// 4:4:4 so that no pixel's colour bleeds into its neighbour.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace host {

class Y4mWriter {
 public:
  Y4mWriter() = default;
  ~Y4mWriter();
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;

  bool open(const std::string& path, std::string& error);
  void write(const pc::DisplayedFrame& frame);
  // False if anything could not be written.
  bool close(std::string& error);

  static const char* header();

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
  // The planes of the last frame written, and what they were made from: about half of the show's frames
  // repeat the one before, and those are written again as they stand.
  std::vector<std::uint8_t> planes_;
  bool have_last_ = false;
  pc::DisplayedFrame last_;
};

// BT.601 studio range, as players expect from YUV4MPEG2 without a colour range tag.
struct Yuv {
  std::uint8_t y, u, v;
};
Yuv rgb_to_yuv(int r, int g, int b);

// The frame as three 320 x 200 planes, Y, U and V, in BT.601 studio range (black in text mode), each
// followed by extra bytes (zero) for the caller to fill.
void frame_to_yuv444(const pc::DisplayedFrame& frame, std::size_t extra, std::vector<std::uint8_t>& planes);

// Whether two frames show the same picture: the same mode, colours and pixels (the time and number aside).
bool same_picture(const pc::DisplayedFrame& a, const pc::DisplayedFrame& b);

}  // namespace host
