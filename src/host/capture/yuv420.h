// The recorder's picture for an encoder: a displayed frame scaled to the video's size with sharp pixels
// (the window's scale, image.h) and turned into 4:2:0 planes, Y at the full size and U and V at half the
// size each way, so that ffmpeg has nothing left to do but encode.
//
// The scale is done once, on 32-bit pixels that hold a colour's Y, U and V in their low three bytes (the
// window's scaler blends each byte on its own, so these scale as red, green and blue would); then each
// pair of rows gives its two rows of Y and one row of U and of V, each the mean of the four samples it
// stands for. That last step has a portable build and one for AVX2 that give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/image.h"
#include "host/sharp_scaler.h"
#include "pc/machine.h"

namespace host {

// Where the three planes go: Y rows of width bytes, U and V rows of width / 2 bytes, each row straight
// after the one before.
struct Yuv420Planes {
  std::uint8_t* y = nullptr;
  std::uint8_t* u = nullptr;
  std::uint8_t* v = nullptr;
};

class Yuv420Scaler {
 public:
  // Both sides even.
  void resize(ImageSize size);
  ImageSize size() const { return scaler_.size(); }
  void scale(const pc::DisplayedFrame& frame, Yuv420Planes out);

 private:
  SharpScaler scaler_;
  // The scaled picture, each run of identical rows once (SharpScaler's distinct rows), kept from one call to
  // the next so that only the rows showing a changed source row are scaled again.
  std::vector<std::uint32_t> image_;
  bool kept_ = false;
};

// Two rows of packed pixels (Y, U, V in bytes 0, 1, 2) as two rows of Y and one of U and one of V: width
// pixels (even), each chroma sample (a + b + c + d + 2) / 4 of the four pixels it covers. Exposed so that
// tests hold both builds to the same bytes.
void yuv420_rows(const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint8_t* y_top,
                 std::uint8_t* y_bottom, std::uint8_t* u, std::uint8_t* v);

}  // namespace host
