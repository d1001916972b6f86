#include "show/sequence.h"

#include "gfx/tables.h"
#include "gfx/vga.h"
#include "pc/pc.h"
#include "scenes/scenes.h"
#include "show/loaders.h"
#include "state/data_files.h"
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
  restore_keyboard_handler();
  music_stop();
  gfx::set_text_mode();
  pc::runtime().out(kBanner);
  pc::runtime().event("banner");
}

int run_program() {
  if (!check_data_files()) return 1;
  try {
    main_sequence();
  } catch (const pc::ProgramExit& exit) {
    pc::runtime().event("exit " + std::to_string(exit.status));
    return exit.status;
  }
  pc::runtime().event("exit 0");
  return 0;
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
