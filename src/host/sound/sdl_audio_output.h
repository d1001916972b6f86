// The sound card of the window host: an SDL2 audio output device. The kit's device output mixes the player
// in the device's callback; this file opens the device at the settings the kit holds and stamps each
// callback on the count of what the device has been given, to which it holds the pacer's timebase.
#pragma once

#include <SDL2/SDL_audio.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/sound/injected_faults.h"
#include "host/timebase.h"
#include "kit/device_output.h"
#include "kit/menu.h"

namespace host {

// What SDL calls the default device when it cannot tell its name (and what its disk and dummy drivers
// call their only device).
inline constexpr const char* kSystemDefaultDevice = "System audio output device";

// Starts SDL's audio (on the thread that runs the window) and lists the output devices that exist now, in
// menu order: the system's default first, as SDL names it, then every other device SDL lists. None when
// SDL's audio cannot start or lists no device: opening the default then fails with SDL's reason.
std::vector<std::string> sdl_audio_devices();

// How many of its buffers (of the size obtained) an SDL driver holds, not yet heard, when it calls for the
// next one: what lies between the sound it has been given and the sound coming out (as SDL 2.26's drivers
// queue it). alsa_periods: the periods of the hardware buffer that ALSA gives SDL's alsa driver (0: not
// known).
int buffers_held_at_callback(std::string_view driver, int alsa_periods);

// Opens the kit's chosen device (index 0 is the system's default) at the chosen rate and format.
// Returns null, with SDL's reason, if it cannot be opened.
// gain: the listener's volume (null: the mix as it is).
std::unique_ptr<kit::Output> open_sdl_audio(const kit::Settings& settings, Timebase& timebase,
                                            std::string& reason, kit::Gain* gain = nullptr);

class SdlAudioOutput : public kit::Output {
 public:
  explicit SdlAudioOutput(Timebase& timebase) : timebase_(timebase) {}
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // Opens the device, paused; device_name null is the system's default.
  bool open(const char* device_name, const kit::Settings& settings, std::string& reason);

  void start(kit::Player& player, pc::Nanos start) override;
  pc::Nanos pump(pc::Nanos now) override { return device_->pump(now); }
  void stop() override;
  // Paused, the device asks for nothing; resumed, it goes on from the buffer it holds.
  void hold(bool held) override;

  const SDL_AudioSpec& obtained() const { return obtained_; }
  const kit::DeviceOutput& device() const { return *device_; }
  void set_gain(kit::Gain* gain) { device_->set_gain(gain); }

 private:
  static void SDLCALL callback(void* self, Uint8* stream, int len);

  Timebase& timebase_;
  SDL_AudioDeviceID id_ = 0;
  SDL_AudioSpec obtained_{};
  std::unique_ptr<kit::DeviceOutput> device_;
  bool playing_ = false;
  // What the device holds at each callback, not yet heard (buffers_held_at_callback).
  pc::Nanos held_ = 0;
  InjectedFaults faults_;
};

}  // namespace host
