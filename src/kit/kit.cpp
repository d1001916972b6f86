#include "kit/kit.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "kit/module.h"
#include "kit/no_sound.h"
#include "kit/player.h"
#include "pc/pc.h"

namespace kit {
namespace {

struct KitState {
  Config config;
  Settings settings;
  bool initialised = false;
  std::unique_ptr<Output> output;
  std::unique_ptr<Player> player;
  std::vector<Module*> modules;  // loaded and not yet freed
  PlayInfo info{0, 0, 0, 0, 0, -1};
  std::int32_t sync_value = -1;
  std::string device_reason;
  std::string file_reason;  // what was wrong with the module's file, for the messages that name it
  std::string module_path;  // the module's file with its folder, while a load fails
  std::uint64_t last_info_ops = ~std::uint64_t{0};
  pc::Nanos last_info_end = -1;
};

KitState& kit() {
  static KitState state;
  return state;
}

// Every kit call is a safe point and costs a few microseconds of the period machine.
void enter_kit() {
  pc::Machine& m = pc::machine();
  m.safe_point();
  m.charge(pc::cost::kit_call);
}

// Takes the events heard by now; the latest one's value is the synchronisation value.
void take_heard_events(KitState& k, pc::Nanos now) {
  if (!k.player) return;
  SyncEvent e;
  while (k.player->events().front(e) && e.heard <= now) {
    k.sync_value = e.value;
    k.player->events().pop();
    if (k.config.mark_sink) k.config.mark_sink(e.value, e.heard);
  }
}

// Stops the output driving the player, then ends the player (its destructor ends libxmp's player).
void stop_playing(KitState& k) {
  if (k.output) k.output->stop();
  k.player.reset();
}

// Shuts down what init and play set up. Nothing here can fail: an output's stop only stops feeding the
// player and waits for a callback in progress, and SDL closes a device without a result.
void shut_down(KitState& k) {
  stop_playing(k);
  k.output.reset();
  k.initialised = false;
}

}  // namespace

std::string error_message(int code) {
  switch (code) {
    case ok: return "OK";
    case err_no_memory: return "Not enough memory";
    case err_file_not_found: return "File does not exist";
    // The text alone for a file that is not XM or too old; a reason only where the kit found one more.
    case err_invalid_module:
      return "Invalid module file" + (kit().file_reason.empty() ? "" : ": " + kit().file_reason);
    case err_sound_device: return "Unable to open sound device: " + kit().device_reason;
    case err_not_initialised: return "Sound kit is not initialised";
    case err_invalid_handle: return "Invalid module handle";
    case err_file_read: return "Unable to read file" + (kit().file_reason.empty() ? "" : " " + kit().file_reason);
    default: return "Undefined error";
  }
}

void reset(Config config) {
  KitState& k = kit();
  shut_down(k);
  for (Module* m : k.modules) delete m;
  k = KitState{};
  k.config = std::move(config);
}

const Settings& settings() { return kit().settings; }

void hold_output(bool held) {
  if (kit().output) kit().output->hold(held);
}

std::int32_t last_sync_value() { return kit().info.sync_value; }

void set_defaults() {
  KitState& k = kit();
  k.settings = k.config.defaults;
  const auto& devices = k.config.devices;
  // The system's default device when there is one, unless the host chose another.
  k.settings.device = k.config.chosen_device.value_or(devices.empty() ? -1 : 0);
  k.settings.device_name.clear();
  if (k.settings.device >= 0 && k.settings.device < static_cast<int>(devices.size()))
    k.settings.device_name = devices[static_cast<std::size_t>(k.settings.device)];
}

void setup_menu() {
  KitState& k = kit();
  if (!k.config.menu_screen) return;
  const bool device_confirmed = run_menu(*k.config.menu_screen, k.config.devices, k.settings);
  k.config.menu_screen->finish();
  // A device the user chose must open; only an unasked default may fall back to silence.
  if (device_confirmed) k.config.fallback_to_silence = false;
}

namespace {

// Opens the chosen device, or falls back to "No Sound" where the kit may.
void open_output(KitState& k) {
  if (k.settings.device >= 0 && k.config.open_device) {
    std::string reason;
    k.output = k.config.open_device(k.settings, reason);
    if (!k.output) {
      if (!k.config.fallback_to_silence) {
        k.device_reason = reason;
        error_exit(err_sound_device);
      }
      pc::runtime().err(pc::runtime().program() + ": no sound device (" + reason + "), playing silently\n");
      k.settings.device = -1;
      k.settings.device_name.clear();
    }
  } else {
    k.settings.device = -1;
  }
  if (!k.output) k.output = std::make_unique<NoSoundOutput>(k.config.sample_sink);
}
}  // namespace

void init() {
  // Setting up the output allocates (a device's buffers, "No Sound"'s player state): running out of
  // memory there is the kit's error, not an exception out of it.
  try {
    open_output(kit());
  } catch (const std::bad_alloc&) {
    error_exit(err_no_memory);
  }
  kit().initialised = true;
}


namespace {

int refuse_too_large(KitState& k, const char* file_name) {
  k.file_reason = std::string(file_name) + " is larger than " + std::to_string(kMaxModuleBytes >> 20) + " MiB";
  return err_invalid_module;
}

// Reads the whole module into memory, up to the size limit. On failure returns the kit's code and
// leaves the reason in k.file_reason.
int read_module_file(KitState& k, const char* file_name, std::vector<std::uint8_t>& bytes) {
  pc::Runtime& rt = pc::runtime();
  pc::File* f = rt.open(file_name, "rb");
  if (!f) {
    const pc::Runtime::OpenFailure& why = rt.last_open_failure();
    if (why.fault == pc::Runtime::OpenFault::missing) return err_file_not_found;
    k.file_reason = std::string(file_name) + ": " + why.reason;
    return err_file_read;
  }
  // The size at open decides, and the read stops one byte past the limit: a file that grows meanwhile
  // is refused the same way instead of being read until memory runs out.
  if (rt.size(f) > kMaxModuleBytes) {
    rt.close(f);
    return refuse_too_large(k, file_name);
  }
  bytes.reserve(rt.size(f));
  std::uint8_t chunk[65536];
  std::size_t n;
  while (bytes.size() <= kMaxModuleBytes && (n = rt.read(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  const std::string read_error = rt.read_error(f);
  rt.close(f);
  if (!read_error.empty()) {
    k.file_reason = std::string(file_name) + ": " + read_error;
    return err_file_read;
  }
  if (bytes.size() > kMaxModuleBytes) return refuse_too_large(k, file_name);
  return ok;
}

int load_module_bytes(KitState& k, std::vector<std::uint8_t>& bytes, Module** module) {
  auto loaded = std::make_unique<Module>();
  if (scan_sync_marks(bytes.data(), bytes.size(), loaded->sync) != ScanResult::ok) return err_invalid_module;
  for (const std::size_t at : loaded->sync.unsafe_effect_bytes) bytes[at] = 0;
  loaded->ctx = xmp_create_context();
  if (!loaded->ctx) return err_no_memory;
  const int loaded_code = xmp_load_module_from_memory(loaded->ctx, bytes.data(), static_cast<long>(bytes.size()));
  if (loaded_code != 0) {
    xmp_free_context(loaded->ctx);
    loaded->ctx = nullptr;
    return loaded_code == -XMP_ERROR_SYSTEM ? err_no_memory : err_invalid_module;
  }
  k.modules.reserve(k.modules.size() + 1);  // the push below cannot fail once the module is ours
  *module = loaded.release();
  k.modules.push_back(*module);
  return ok;
}

}  // namespace

int load_module(const char* file_name, int /*upload_samples*/, Module** module) {
  KitState& k = kit();
  enter_kit();
  if (!k.initialised) return err_not_initialised;
  k.file_reason.clear();
  k.module_path = pc::runtime().shown_path(file_name);
  // Every allocation of a load (the file's bytes, the mark table, the module) may fail: that is the
  // kit's out-of-memory error, never an exception out of the kit.
  try {
    std::vector<std::uint8_t> bytes;
    const int read = read_module_file(k, file_name, bytes);
    if (read != ok) return read;
    const int loaded = load_module_bytes(k, bytes, module);
    if (loaded == ok) k.module_path.clear();
    return loaded;
  } catch (const std::bad_alloc&) {
    return err_no_memory;
  } catch (const std::length_error&) {
    return err_no_memory;
  }
}

PlayHandle play_module(Module* module, int /*extra_channels*/) {
  KitState& k = kit();
  enter_kit();
  if (!k.initialised) error_exit(err_not_initialised);
  if (!module) error_exit(err_invalid_handle);
  try {
    k.player = std::make_unique<Player>(*module);
  } catch (const std::bad_alloc&) {
    error_exit(err_no_memory);
  }
  if (k.player->start(k.settings.rate, k.settings.sixteen_bit, k.settings.stereo, k.output->heard()) != 0) {
    k.player.reset();
    error_exit(err_undefined);
  }
  k.sync_value = -1;
  // The recorder lines its sound up with the frames from here: the first sample is heard now.
  pc::runtime().event({pc::ShowEvent::Kind::play});
  k.output->start(*k.player, pc::machine().now());
  return 1;
}

int get_info(PlayHandle /*handle*/, PlayInfo** info) {
  KitState& k = kit();
  enter_kit();
  pc::Machine& m = pc::machine();
  if (k.output) {
    pc::Nanos next = k.output->pump(m.now());
    take_heard_events(k, m.now());
    // Nothing but this call since the last one (no operation on the machine, no time but this call's
    // own): the caller is spinning on the value, which cannot change before the next event can be heard,
    // so go there at once.
    const bool spinning =
        m.operations() == k.last_info_ops && m.now() == k.last_info_end + pc::cost::kit_call;
    if (spinning && next > m.now()) {
      m.skip_to(next);
      // A key that came during the skipped spin interrupted it on the real machine, before the player
      // got this far: deliver it first, and if a handler ran, report the value as it was, so that the
      // caller's next test sees ESC before it sees a mark heard after the key.
      const std::uint64_t before = m.operations();
      m.safe_point();
      if (m.operations() == before) {
        k.output->pump(m.now());
        take_heard_events(k, m.now());
      }
    }
  }
  k.last_info_ops = m.operations();
  k.last_info_end = m.now();
  if (k.player) {
    k.info.position = k.player->position.load(std::memory_order_relaxed);
    k.info.row = k.player->row.load(std::memory_order_relaxed);
  }
  k.info.sync_value = k.sync_value;
  *info = &k.info;
  return ok;
}

void stop_module(Module* /*module*/) {
  enter_kit();
  stop_playing(kit());
}

int free_module(Module* module) {
  KitState& k = kit();
  enter_kit();
  for (auto it = k.modules.begin(); it != k.modules.end(); ++it) {
    if (*it == module) {
      k.modules.erase(it);
      delete module;
      return ok;
    }
  }
  return err_invalid_handle;
}

// The period kit could fail here ("FATAL MIDAS uninitialization failure: ..."); ours cannot (see shut_down),
// so close has no error path of its own.
void close() { shut_down(kit()); }

void error_exit(int code) {
  KitState& k = kit();
  const std::string message = error_message(code);
  // The output and the player use the module's libxmp context until they are stopped: close first.
  close();
  for (Module* m : k.modules) delete m;
  k.modules.clear();
  pc::runtime().err("MIDAS Error: " + message + "\n");
  // The kit's words stay as they were; which file they are about, with its folder, follows.
  const bool about_the_module = code == err_file_not_found || code == err_invalid_module || code == err_file_read;
  if (about_the_module && !k.module_path.empty())
    pc::runtime().err(pc::runtime().program() + ": the module: " + k.module_path + "\n");
  throw pc::ProgramExit{255};
}

}  // namespace kit
