// The window's scaler: the picture rules of image.h (the DAC's colours, the sharp 4:3 scale) applied
// incrementally, straight into a window's 32-bit pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/image.h"
#include "pc/machine.h"

namespace host {

// How SharpScaler::scale writes its target.
struct ScaleInto {
  // The target still holds what the last call wrote there (same size, place and layout); then, if the
  // colours are the same, only the rows that show a source row that changed are written again.
  bool kept = false;
  // Each run of identical target rows is written once, at its image row: target row y shows image row
  // image_row(y), and the target has image_rows() rows.
  bool distinct_rows = false;
};

// scale_sharp for a window: the same pixels, byte for byte, from a displayed frame straight into 32-bit
// pixels in place (the window's surface, or memory shared with the display server), fast enough to run for
// every changed frame. Where each target pixel samples is worked out once per size. A target row is a
// sequence of runs: a source pixel's columns, each the same colour, and the single columns on a boundary
// between two source pixels, each a blend. So each row is made short, one entry per run (a few hundred
// pixels, in the cache), and expanded straight into the target, each target column taking its run's
// entry; only the rows on a boundary between two source rows are blended, entry by entry.
class SharpScaler {
 public:
  void resize(ImageSize size);
  ImageSize size() const { return size_; }
  // The target rows a call wrote: from first up to end.
  struct Rows {
    int first = 0;
    int end = 0;
  };
  // Writes size().height rows of size().width pixels, each row pitch bytes after the one before. A frame
  // in text mode is black, as frame_to_rgb has it.
  Rows scale(const pc::DisplayedFrame& frame, PixelLayout layout, std::uint8_t* target, std::size_t pitch,
             ScaleInto into = {});
  // The same scale of 320 x 200 pixels with the colours given as their 32-bit values: each of the four
  // bytes is blended on its own, so any four 8-bit channels scale as red, green and blue do (the recorder
  // scales Y, U and V this way).
  Rows scale_pixels(const std::uint8_t* vram, const std::array<std::uint32_t, 256>& pixels, std::uint8_t* target,
                    std::size_t pitch, ScaleInto into = {});
  // Whether the last call wrote target row y (with distinct_rows: whether the row's picture is new, its
  // image row written with the first of them): a kept target's other rows still show what they showed.
  bool wrote(int y) const { return wrote_[static_cast<std::size_t>(y)] != 0; }
  int image_row(int y) const { return image_row_[static_cast<std::size_t>(y)]; }
  int image_rows() const { return image_rows_; }

  using Tap = ScaleTap;
  // A target pixel that falls within one source pixel (not on a boundary between two).
  static bool within_one(const Tap& t) { return t.a == t.b || t.weight == 0; }

  // A short row has this many entries after its last, read (never shown) by the expansion's wide loads.
  static constexpr int kEntryPad = 8;

 private:
  // A source row as its runs show it in a target row within it.
  const std::uint32_t* row(int source_row);
  // The runs of a target row on the boundary between two source rows, made in between_.
  const std::uint32_t* blend_rows(const Tap& v);
  // Puts the blended pixels in their entries of a short row.
  void place_blended(std::uint32_t* row) const;
  const std::uint16_t* across_of(int source_row) const;

  ImageSize size_;
  int entries_ = 0;                  // runs in a target row
  std::vector<std::int32_t> shows_;  // per target column, its run's entry (each the one before or the next)
  std::vector<std::uint16_t> pixel_entry_, pixel_source_;  // the runs of one source pixel: entry, pixel
  // Each source pixel is one run and there are no boundary columns (a width that is a whole multiple of
  // the source's): then run x is entry x and shows source pixel x.
  bool runs_are_pixels_ = false;
  // Otherwise, per entry, the source pixel whose colour it takes (a boundary column's first), and whether
  // every eight entries in a row take theirs from eight consecutive pixels at most (a target at least as
  // wide as the source); then a short row is picked from the row's colours, made once a row in colours_.
  std::vector<std::int32_t> entry_pixel_;
  bool entries_pickable_ = false;
  std::array<std::uint32_t, pc::kScreenWidth + kEntryPad> colours_{};
  std::vector<Tap> ty_;
  std::vector<int> image_row_;
  std::vector<std::uint8_t> wrote_;  // per target row, as wrote() says
  int image_rows_ = 0;
  // The target columns on a boundary between two source pixels: each one's entry, its two source pixels,
  // and for each byte of its pixel the two weights (each column's four times over, so that the blends run
  // on all the bytes of all the columns in one go).
  std::vector<std::uint16_t> blend_entry_;
  std::vector<std::uint16_t> blend_a_, blend_b_;
  std::vector<std::uint16_t> byte_wa_, byte_wb_;
  // Scratch for the blends: the two pixels each blends, and the blended pixels, one per column.
  std::vector<std::uint32_t> blend_pa_, blend_pb_, blended_;
  // The frame being scaled and its colours as the target's pixels.
  const std::uint8_t* vram_ = nullptr;
  std::array<std::uint32_t, 256> pixels_{};
  // Two source rows as short rows, kept while the target rows need them, with the blends across of their
  // boundary columns (each byte of the pixel, in 1/256ths).
  std::vector<std::uint32_t> rows_[2];
  std::vector<std::uint16_t> across_[2];
  std::vector<std::uint32_t> between_;
  // What the last call scaled, to tell which source rows changed since.
  bool has_last_ = false;
  std::array<std::uint8_t, pc::kFrameBytes> last_vram_{};
  std::array<std::uint32_t, 256> last_pixels_{};
  int row_of_[2] = {-1, -1};
  int last_used_ = 0;
};

}  // namespace host
