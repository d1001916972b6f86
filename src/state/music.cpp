/*
 * Starts the module, copies its synchronisation value into MusicState on each poll, and stops it
 * again; the error codes checked here go to kit::error_exit. music_start must come first, since
 * polling and stopping use the handle and module it stores.
 */
#include "state/show.h"

#include "state/data_files.h"

namespace show {

MusicStateRecord MusicState;
kit::Module* music_module = nullptr;
kit::PlayHandle music_handle = 0;

void music_start() {
  kit::set_defaults();
  kit::setup_menu();
  kit::init();
  const int error = kit::load_module(kModuleFile, 1, &music_module);
  if (error != kit::ok) kit::error_exit(error);
  music_handle = kit::play_module(music_module, 0);
  install_keyboard_handler();
}

void music_poll() {
  kit::PlayInfo* info = nullptr;
  const int error = kit::get_info(music_handle, &info);
  if (error != kit::ok) kit::error_exit(error);
  MusicState.position = info->sync_value;  // the record's sixth word
}

void music_stop() {
  kit::stop_module(music_module);
  const int error = kit::free_module(music_module);
  if (error != kit::ok) kit::error_exit(error);
  music_module = nullptr;
  kit::close();
}

bool music_wait(std::int32_t n) {
  for (;;) {
    if (aborted()) return false;
    music_poll();
    // Equality, not "reached": a value that comes and goes between two polls does not end the
    // wait.
    if (MusicState.position == n) return true;
  }
}

void music_wait_without_abort(std::int32_t n) {
  do {
    music_poll();
  } while (MusicState.position != n);
}

}  // namespace show
