// Scene 5, the flip-book: its sequence, state and step, as its tests and benchmark reach them.
#pragma once

#include <cstdint>

namespace scenes {

constexpr int kFlipbookLength = 226;

// The order of the sixteen pictures. Each entry is an image number, that is, which of the loader's sixteen
// buffer variables (show::scene5_images) to show: the table is fixed when the program is built, while the
// buffers exist only while the loader holds them.
extern const std::uint8_t flipbook_sequence[kFlipbookLength];

struct Scene5State {
  // The entry to show next, 0 to 225. Never reset by the show; it runs once a program run.
  int flipbook_index = 0;
};
extern Scene5State scene5_state;

// Copies the picture of the current entry to video memory and moves on to the next entry (225 wraps to 0).
void flipbook_step();

}  // namespace scenes
