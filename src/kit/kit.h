// The sound kit: our stand-in for the period DOS sound system, over libxmp. The show calls the table of
// operations below, in the order the sequencer needs them; everything else (players, devices, the menu's
// screen) is configured by the host through kit::reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/menu.h"
#include "kit/output.h"
#include "pc/clock.h"

namespace kit {

// Error codes: 0 is success. The messages are the kit's own.
enum Error : int {
  ok = 0,
  err_undefined = 1,
  err_no_memory = 2,
  err_file_not_found = 3,
  err_invalid_module = 4,
  err_sound_device = 5,
  err_not_initialised = 6,
  err_invalid_handle = 7,
  err_file_read = 8,
};
// The kit's message for a code ("File does not exist", ...). For err_sound_device, err_file_read and a
// module refused for its size it carries the reason recorded by the failing call, naming the file.
std::string error_message(int code);

// XM modules are far smaller (a long song with many samples is a few MiB); a larger file is refused
// before it is read, so a huge file or one that grows cannot exhaust memory.
inline constexpr std::size_t kMaxModuleBytes = 16u << 20;

struct Module;
using PlayHandle = std::uint32_t;

// The information record. The sixth 32-bit word is the synchronisation value: the parameter of the last
// synchronisation mark heard, -1 before the first.
struct PlayInfo {
  std::uint32_t flags;
  std::uint32_t position;  // order position
  std::uint32_t pattern;
  std::uint32_t row;
  std::uint32_t tick;
  std::int32_t sync_value;
};
static_assert(offsetof(PlayInfo, sync_value) == 5 * sizeof(std::uint32_t));

// ---- the operations table ----
void set_defaults();
void setup_menu();
void init();
int load_module(const char* file_name, int upload_samples, Module** module);
PlayHandle play_module(Module* module, int extra_channels);
int get_info(PlayHandle handle, PlayInfo** info);
void stop_module(Module* module);
int free_module(Module* module);
void close();
[[noreturn]] void error_exit(int code);

// ---- host configuration ----
struct Config {
  // The screen of the setup menu; null: no menu (standard input or output is not a terminal).
  std::shared_ptr<MenuScreen> menu_screen;
  // The audio devices the host offers, in menu order (the system's default first); empty: "No Sound" only.
  std::vector<std::string> devices;
  // Opens an output for a device; null: devices cannot be opened.
  std::function<std::unique_ptr<Output>(const Settings&, std::string& reason)> open_device;
  // Where "No Sound" sends the mixed samples (a recorder); null: they are dropped.
  SampleSink sample_sink;
  // Each synchronisation mark as the kit takes it from the player: its value and the emulated time at which
  // it was heard (a recorder's log); null: nobody is told.
  std::function<void(std::int32_t value, pc::Nanos heard)> mark_sink;
  // The settings that set_defaults puts in place (a recorder chooses its sound format here, as the menu
  // would); the device is chosen_device's.
  Settings defaults;
  // The device set_defaults puts in place: an index into devices (0, the system's default, may be chosen
  // even when the host lists none) or -1 for "No Sound". Unset: the system's default, or "No Sound" when
  // the host lists no device.
  std::optional<int> chosen_device;
  // Whether the menu was shown and confirmed a device: decided by setup_menu. When the menu is skipped a
  // default device that cannot be opened falls back to "No Sound" with a line on standard error.
  bool fallback_to_silence = true;
};
// A fresh kit, in its initial configuration, for a new program run.
void reset(Config config = {});
// What the kit holds now (after set_defaults and the menu).
const Settings& settings();
// The listener paused the show or resumed it (the host, on the show's thread): the output holds its sound.
void hold_output(bool held);

// The synchronisation value of the last information record the kit handed out: -1 before the first mark.
std::int32_t last_sync_value();

}  // namespace kit
