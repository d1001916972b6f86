// The flip-book's 226 steps. Loop A is the ten pictures 0, 1, 2, 3, 4, 5, 6, 10, 11, 14; cycle B the six
// pictures 7, 8, 9, 12, 13, 15. The book runs loop A seven times, then four passes of loop A in which each
// of the first nine pictures of a pass is followed by the next picture of cycle B (B runs on from pass to
// pass without restarting: six whole cycles), then loop A eight times; then it starts again.
#include "scenes/scene5.h"

namespace scenes {

const std::uint8_t flipbook_sequence[kFlipbookLength] = {
    // 0 to 69: loop A seven times.
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    // 70 to 145: loop A four times with cycle B woven in; 108 to 145 repeat 70 to 107.
    0, 7, 1, 8, 2, 9, 3, 12, 4, 13, 5, 15, 6, 7, 10, 8, 11, 9, 14,
    0, 12, 1, 13, 2, 15, 3, 7, 4, 8, 5, 9, 6, 12, 10, 13, 11, 15, 14,
    0, 7, 1, 8, 2, 9, 3, 12, 4, 13, 5, 15, 6, 7, 10, 8, 11, 9, 14,
    0, 12, 1, 13, 2, 15, 3, 7, 4, 8, 5, 9, 6, 12, 10, 13, 11, 15, 14,
    // 146 to 225: loop A eight times.
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
    0, 1, 2, 3, 4, 5, 6, 10, 11, 14,
};

}  // namespace scenes
