/*
 * Checks the 4:3 box that host::letterbox() places in windows of several shapes, down to an empty
 * one.
 */
#include <gtest/gtest.h>

#include "host/image.h"

namespace {

struct Case {
  const char* what;
  int width, height;
  host::Rect expected;
};

// Sizes and offsets both round down: in 1001x600 the height allows 800 across, and the 201 left
// over gives x = 100; in 641x1000 the width allows 480.75 down, cut to 480, and y is 260.
TEST(Letterbox, TheFourByThreePictureFillsTheLargestCentredBox) {
  const Case cases[] = {
      {"the window's own 4:3 size", 960, 720, {0, 0, 960, 720}},
      {"a wide screen: bars left and right", 1920, 1080, {240, 0, 1440, 1080}},
      {"a tall window: bars top and bottom", 800, 1000, {0, 200, 800, 600}},
      {"an odd wide size rounds the picture down and centres it", 1001, 600, {100, 0, 800, 600}},
      {"an odd tall size", 641, 1000, {0, 260, 641, 480}},
      {"a window one pixel high", 100, 1, {49, 0, 1, 1}},
      {"an empty window", 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const host::Rect r = host::letterbox(c.width, c.height);
    EXPECT_EQ(r, c.expected) << c.what << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    EXPECT_LE(r.x + r.w, c.width) << c.what;
    EXPECT_LE(r.y + r.h, c.height) << c.what;
  }
}

}  // namespace
