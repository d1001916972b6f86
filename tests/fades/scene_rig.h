// What the fade scenes' tests share: a show rig with the fixture pictures written beside the module, the
// scenes as table rows, palettes as values, and a look at the latched frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "support/show_fixture.h"
#include "support/timing.h"

namespace fades_test {

using Palette = std::array<std::uint8_t, pc::kPaletteBytes>;
using Picture = std::vector<std::uint8_t>;

Palette uniform(std::uint8_t value);
Palette palette_of(const std::uint8_t* bytes);
Palette dac_of(const pc::DisplayedFrame& frame);
Palette dac_of(const pc::Machine& machine);
bool shows(const pc::DisplayedFrame& frame, const Picture& picture);

constexpr pc::Nanos seconds(double s) { return static_cast<pc::Nanos>(s * 1e9); }
using testing_support::kFramePeriod;

struct Scene {
  const char* name;
  void (*loader)();
  const char* file;
  int pictures;
  bool after_scene1;  // runs in the graphics mode that scene 1 set
  std::vector<int> marks;  // the marks it waits for, in order
};
extern const Scene kScene1, kScene2, kScene7;

// A scene on a fresh machine, with its marks rows_per_mark rows (0.12 s each) apart and the fixture
// pictures in its data file.
class SceneRun {
 public:
  SceneRun(const Scene& scene, const std::vector<int>& marks, int rows_per_mark = 16);
  // Runs the scene through its loader; abort_on_entry sets abort_requested just before.
  void run(bool abort_on_entry = false);
  const Picture& picture(int index) const { return pictures_[index]; }
  // The last frame latched at or before t (emulated time).
  const pc::DisplayedFrame& frame_at(pc::Nanos t) const;
  // The last frame latched while the display was in mode 13h.
  const pc::DisplayedFrame& last_graphics_frame() const;

  testing_support::ShowRig rig;
  const Scene& scene;
  pc::Nanos entered = 0, returned = 0;  // emulated times around the scene's call
  Palette entry_dac{};                   // the DAC and video memory as the scene found them
  Picture entry_vram;

 private:
  std::vector<Picture> pictures_;
};

// How many steps k of a fade from `from` toward `to` with the given step the palette shows: the k for
// which every byte sits where k steps put it, if there is one (1 to 64).
std::optional<int> steps_shown(const Palette& shown, const Palette& from, const Palette& to, int step, bool up);

// Writes the frame as it looks on the screen (each pixel through the DAC, 6-bit values scaled to 8) into
// $TONVEX_STILLS_DIR/<name>.png, when that variable is set.
void keep_still(const std::string& name, const pc::DisplayedFrame& frame);

}  // namespace fades_test
