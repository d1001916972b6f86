/*
 * Runs one fade scene on an emulated machine and answers questions about the frames it showed. The
 * SceneRun constructor writes the fixture files and reads the scene's pictures back for
 * comparison; run() then starts the rig, notes the state the scene finds and calls its loader. The
 * frame lookups search rig.frames, so they come after run(). Palettes are copied out as values,
 * which lets steps_shown() compare a latched one with a computed fade.
 */
#include "scene_rig.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "fixtures/fixtures.h"
#include "gfx/vga.h"
#include "host/image.h"
#include "host/png.h"
#include "show/loaders.h"
#include "state/show.h"

namespace fades_test {

const Scene kScene1{"scene1", &show::scene1_loader, "tonvex.001", 2, false, {1, 2, 3}};
const Scene kScene2{"scene2", &show::scene2_loader, "tonvex.002", 2, true, {4, 5, 6, 7}};
const Scene kScene7{"scene7", &show::scene7_loader, "tonvex.007", 3, true, {54, 55, 56, 57, 64, 65}};

Palette uniform(std::uint8_t value) {
  Palette p;
  p.fill(value);
  return p;
}

Palette palette_of(const std::uint8_t* bytes) {
  Palette p;
  std::copy(bytes, bytes + p.size(), p.begin());
  return p;
}

Palette dac_of(const pc::DisplayedFrame& frame) { return frame.dac; }
Palette dac_of(const pc::Machine& machine) { return palette_of(machine.dac()); }

bool shows(const pc::DisplayedFrame& frame, const Picture& picture) {
  return std::equal(picture.begin(), picture.end(), frame.vram.begin());
}

// The files must be written before the stream opens one. The scene member is a reference, so the
// row passed in has to outlive the run.
SceneRun::SceneRun(const Scene& s, const std::vector<int>& marks, int rows_per_mark)
    : rig(marks, rows_per_mark), scene(s) {
  fixtures::write_pictures(rig.dir.path());
  std::ifstream in(rig.dir.file(s.file), std::ios::binary);
  for (int i = 0; i < s.pictures; ++i) {
    Picture p(pc::kFrameBytes);
    in.read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(p.size()));
    // A file that did not open fails here too, since its stream is already in the failed state.
    if (!in) throw std::runtime_error(std::string("short fixture file ") + s.file);
    pictures_.push_back(std::move(p));
  }
  rig.keep_frames = true;
  // A scene that waits for a mark that never comes is ended by ESC here instead of hanging the test.
  rig.options.limit = seconds(60);
}

void SceneRun::run(bool abort_on_entry) {
  rig.start();
  // The mode is set before the entry snapshot, so entry_dac and entry_vram hold what the loader
  // itself meets.
  if (scene.after_scene1) gfx::set_graphics_mode();
  if (abort_on_entry) show::abort_requested.store(1);
  entered = rig.machine.now();
  entry_dac = dac_of(rig.machine);
  entry_vram.assign(rig.machine.vram(), rig.machine.vram() + pc::kFrameBytes);
  scene.loader();
  returned = rig.machine.now();
}

const pc::DisplayedFrame& SceneRun::frame_at(pc::Nanos t) const {
  const auto& frames = rig.frames;
  // Needs the frames in time order. It finds the first frame later than t and steps back one, so
  // with latches at 10 and 20, t = 20 gives the frame at 20 and t = 19 the one at 10.
  auto it = std::upper_bound(frames.begin(), frames.end(), t,
                             [](pc::Nanos time, const pc::DisplayedFrame& f) { return time < f.time; });
  if (it == frames.begin()) throw std::logic_error("no frame latched by then");
  return *(it - 1);
}

const pc::DisplayedFrame& SceneRun::last_graphics_frame() const {
  auto it = std::find_if(rig.frames.rbegin(), rig.frames.rend(),
                         [](const pc::DisplayedFrame& f) { return f.mode == pc::kMode13h; });
  if (it == rig.frames.rend()) throw std::logic_error("no frame in mode 13h");
  return *it;
}

std::optional<int> steps_shown(const Palette& shown, const Palette& from, const Palette& to, int step, bool up) {
  // The smallest matching k wins, because once every byte is on its target all later k match too:
  // 0 to 63 by 8 gives 8, as min(64, 63) is 63. A palette still at its start matches no k unless
  // it is already the target.
  for (int k = 1; k <= 64; ++k) {
    bool all = true;
    for (std::size_t i = 0; i < shown.size() && all; ++i) {
      const int w = from[i], t = to[i];
      const int expected = up ? (w >= t ? t : std::min(w + k * step, t)) : (w <= t ? t : std::max(w - k * step, t));
      all = shown[i] == expected;
    }
    if (all) return k;
  }
  return std::nullopt;
}

void keep_still(const std::string& name, const pc::DisplayedFrame& frame) {
  const char* dir = std::getenv("TONVEX_STILLS_DIR");
  // An empty variable counts as unset.
  if (!dir || !*dir) return;
  std::string error;
  host::write_png(std::string(dir) + "/" + name + ".png", host::frame_to_rgb(frame), host::ImageSize{320, 200},
                  error);
}

}  // namespace fades_test
