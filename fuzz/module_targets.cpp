// The module targets: the mark scan and the kit's load, and load-and-play with polls.
#include <string>

#include "fuzz/harness.h"
#include "fuzz/rig.h"
#include "kit/sync_scan.h"

namespace fuzz {
namespace {

constexpr const char* kName = "tonvex.xm";

void check_scan(const std::uint8_t* data, std::size_t size) {
  kit::SyncTable table;
  if (kit::scan_sync_marks(data, size, table) != kit::ScanResult::ok) return;
  for (const auto& rows : table.marks)
    for (const std::int16_t mark : rows)
      if (mark < -1 || mark > 255) broken("the scan's marks are -1..255");
}

// Loads the input through the kit as the show does; null if the kit refused it.
kit::Module* load(const std::uint8_t* data, std::size_t size) {
  write_file(scratch_folder() + "/" + kName, data, size);
  kit::set_defaults();
  kit::init();
  kit::Module* module = nullptr;
  const int code = kit::load_module(kName, 1, &module);
  if (code == kit::ok) {
    if (!module) broken("a load that succeeds gives a module");
    return module;
  }
  if (code != kit::err_invalid_module && code != kit::err_no_memory && code != kit::err_file_read)
    broken("a load fails only as invalid, out of memory or unreadable");
  if (kit::error_message(code).empty()) broken("every load error has a message");
  return nullptr;
}

void unload(kit::Module* module) {
  if (kit::free_module(module) != kit::ok) broken("a loaded module frees");
  kit::close();
}

}  // namespace

int module_load(const std::uint8_t* data, std::size_t size) {
  check_scan(data, size);
  Rig rig;
  if (kit::Module* module = load(data, size)) unload(module);
  return 0;
}

int play(const std::uint8_t* data, std::size_t size) {
  Rig rig;
  kit::Module* module = load(data, size);
  if (!module) return 0;
  try {
    const kit::PlayHandle handle = kit::play_module(module, 0);
    // A second of music, polled every 2.5 ms as a scene's loop would (the kit skips a spin ahead).
    for (int i = 0; i < 400; ++i) {
      rig.machine.charge(2500 * pc::kMicro);
      kit::PlayInfo* info = nullptr;
      if (kit::get_info(handle, &info) != kit::ok || !info) broken("the information call does not fail");
      if (info->sync_value < -1 || info->sync_value > 255) broken("the synchronisation value is -1..255");
    }
    kit::stop_module(module);
  } catch (const pc::ProgramExit& exit) {
    // The kit's error exit (the player would not start): it has closed the kit and freed the module.
    if (exit.status != 255 || rig.err.rfind("MIDAS Error: ", 0) != 0) broken("the kit's error exit is 255 with its line");
    return 0;
  }
  unload(module);
  return 0;
}

}  // namespace fuzz
