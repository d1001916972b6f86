#include "show/sequence.h"

#include <new>
#include <string>

#include "gfx/tables.h"
#include "gfx/vga.h"
#include "pc/pc.h"
#include "scenes/scenes.h"
#include "show/loaders.h"
#include "state/data_files.h"
#include "state/images.h"
#include "state/show.h"

namespace show {

void main_sequence() {
  gfx::build_lookup_tables();
  music_start();
  // The flag is tested afresh before each scene: once ESC has been pressed, every later scene is skipped
  // and its file is never opened.
  void (*const loaders[7])() = {scene1_loader, scene2_loader, scene3_loader, scene4_loader,
                                scene5_loader, scene6_loader, scene7_loader};
  for (auto* loader : loaders)
    if (!aborted()) loader();
  // From here the show ends by itself: a host's way out would only cut its shut-down short.
  pc::machine().hold_stops();
  restore_keyboard_handler();
  music_stop();
  gfx::set_text_mode();
  pc::runtime().out(kBanner);
  pc::runtime().event({pc::ShowEvent::Kind::banner});
}

namespace {

// The shut-down of a show that did not come back from its scenes by itself (the host ended it, or a
// scene file failed): what its loader would have freed, then steps 4 to 6 of the sequence for whatever
// had been set up.
void shut_down_in_order() {
  pc::machine().hold_stops();
  release_remaining_images();
  if (saved_keyboard_vector != pc::Vector{}) restore_keyboard_handler();
  if (music_module)
    music_stop();
  else
    kit::close();
  gfx::set_text_mode();
}

}  // namespace

int run_program() {
  if (!check_data_files()) return 1;
  int status = 0;
  try {
    try {
      main_sequence();
    } catch (const pc::HostStop& stop) {
      pc::runtime().event({pc::ShowEvent::Kind::stopped});
      shut_down_in_order();
      pc::runtime().out(kBanner);
      pc::runtime().event({pc::ShowEvent::Kind::banner});
      status = stop.status;
    } catch (const LoadFailure& failure) {
      shut_down_in_order();
      pc::runtime().err(failure.message + "\n");
      status = 1;
    } catch (const std::bad_alloc&) {
      shut_down_in_order();
      pc::runtime().err(pc::runtime().program() + ": not enough memory for a scene's images\n");
      status = 1;
    }
  } catch (const pc::ProgramExit& exit) {
    status = exit.status;  // the kit's error exit, which has said why
  }
  pc::runtime().event({pc::ShowEvent::Kind::exit, {}, status});
  return status;
}

ShowRun::ShowRun(pc::Machine& machine, pc::Runtime& runtime, const kit::Config& config)
    : session_(machine, runtime) {
  kit::reset(config);
  reset_sequencer_state();
}

ShowRun::~ShowRun() { kit::reset(); }

int run_show(pc::Machine& machine, pc::Runtime& runtime, const kit::Config& config) {
  const ShowRun run(machine, runtime, config);
  return run_program();
}

void reset_sequencer_state() {
  abort_requested.store(0);
  MusicState = MusicStateRecord{};
  music_module = nullptr;
  music_handle = 0;
  saved_keyboard_vector = pc::Vector{};
  scenes::reset_scene_state();
}

}  // namespace show
