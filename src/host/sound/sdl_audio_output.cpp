#include "host/sound/sdl_audio_output.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace host {
namespace {

// Why SDL's audio did not start, if it did not; then every device is unopenable for that reason.
std::string g_audio_failure;

// A buffer of about 20 ms, in whole powers of two as devices like them: short enough that the marks' lead
// over the picture stays small, long enough that the callback is not woken too often.
Uint16 buffer_frames_for(int rate) {
  Uint16 frames = 64;
  while (frames < rate / 50 && frames < 8192) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

// The ALSA library writes its own lines ("ALSA lib pcm.c:...") on standard error when a device is missing;
// SDL's reason says it once, in the program's words. SDL loads the same libasound, so this handler is
// the one its calls report to.
extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() { snd_lib_error_set_handler(&ignore_alsa_error); }

}  // namespace

std::vector<std::string> sdl_audio_devices() {
  quiet_alsa();
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    g_audio_failure = SDL_GetError();
    return {};
  }
  g_audio_failure.clear();
  std::string default_name = kSystemDefaultDevice;
  bool default_known = false;
  char* name = nullptr;
  SDL_AudioSpec spec;
  if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name) {
    default_name = name;
    default_known = true;
    SDL_free(name);
  }
  // A count of -1 is a driver that cannot tell: its default may still open. None listed and no default
  // known is a machine without a sound device (ALSA without a card), where the default cannot open.
  const int n = SDL_GetNumAudioDevices(0);
  if (n == 0 && !default_known) return {};
  std::vector<std::string> devices{default_name};
  for (int i = 0; i < n; ++i) {
    const char* device = SDL_GetAudioDeviceName(i, 0);
    if (device && std::find(devices.begin(), devices.end(), device) == devices.end()) devices.push_back(device);
  }
  return devices;
}

std::unique_ptr<kit::Output> open_sdl_audio(const kit::Settings& settings, Timebase& timebase,
                                            std::string& reason, kit::Gain* gain) {
  if (!g_audio_failure.empty()) {
    reason = g_audio_failure;
    return nullptr;
  }
  auto output = std::make_unique<SdlAudioOutput>(timebase);
  const char* name = settings.device > 0 ? settings.device_name.c_str() : nullptr;
  if (!output->open(name, settings, reason)) return nullptr;
  output->set_gain(gain);
  return output;
}

bool SdlAudioOutput::open(const char* device_name, const kit::Settings& settings, std::string& reason) {
  faults_ = InjectedFaults::from_environment();
  SDL_AudioSpec want{};
  want.freq = faults_.device_rate(settings.rate);
  want.format = settings.sixteen_bit ? AUDIO_S16SYS : AUDIO_U8;
  want.channels = settings.stereo ? 2 : 1;
  want.samples = buffer_frames_for(settings.rate);
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  // The rate and the format are the player's: SDL converts if the card wants others. Only the buffer size
  // may change, and the one obtained is what the heard time counts.
  id_ = SDL_OpenAudioDevice(device_name, 0, &want, &obtained_, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (id_ == 0) {
    reason = SDL_GetError();
    return false;
  }
  kit::DeviceFormat format;
  format.rate = settings.rate;  // the music's rate, whatever the card's clock makes of it
  format.bytes_per_frame = settings.bytes_per_frame();
  format.buffer_frames = obtained_.samples;
  format.silence = obtained_.silence;
  format.sixteen_bit = settings.sixteen_bit;
  // The device is paused until start, so the callback cannot run before this is in place.
  device_ = std::make_unique<kit::DeviceOutput>(format);
  // For measuring (bench/cpu-idle): what the device gave and the lead it puts on the heard time.
  if (const char* path = std::getenv("TONVEX_AUDIO_LOG")) {
    if (std::FILE* log = std::fopen(path, "w")) {
      std::fprintf(log, "rate %d channels %d format 0x%x buffer %d latency_ns %lld\n", obtained_.freq,
                   obtained_.channels, obtained_.format, obtained_.samples,
                   static_cast<long long>(device_->latency()));
      std::fclose(log);
    }
  }
  return true;
}

SdlAudioOutput::~SdlAudioOutput() {
  if (id_ == 0) return;
  stop();
  SDL_CloseAudioDevice(id_);
}

void SdlAudioOutput::start(kit::Player& player, pc::Nanos start) {
  // Play starts now: whatever the show's clock did before (the setup menu held it still), from here on
  // the callback and the show read one mapping.
  timebase_.anchor(start, std::chrono::steady_clock::now());
  device_->start(player, start);
  faults_.start(start);
  SDL_PauseAudioDevice(id_, 0);
  playing_ = true;
}

void SdlAudioOutput::hold(bool held) {
  if (playing_) SDL_PauseAudioDevice(id_, held ? 1 : 0);
}

void SdlAudioOutput::stop() {
  if (!device_) return;
  playing_ = false;
  device_->stop();
  // The device's next buffer carries the stop ramp: let it be taken before pausing, or the pause cuts
  // the music off with a click. A device that has stopped asking is not waited for long.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::nanoseconds(4 * device_->latency()) +
                       std::chrono::milliseconds(20);
  while (!device_->ramped() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SDL_PauseAudioDevice(id_, 1);
  timebase_.release();
}

// The device asks for the buffer it will play once the one it holds has been played: what it plays now
// is heard at the time of all it has been given, less that buffer. The show is held to that report
// (timebase.h); and the ticks mixed now are stamped on the same count, so each mark's time is where it
// stands in the music, as the recorder has it.
void SDLCALL SdlAudioOutput::callback(void* self, Uint8* stream, int len) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  kit::DeviceOutput& device = *output->device_;
  output->faults_.before_callback(device.given());
  const pc::Nanos given = device.given();
  const pc::Nanos heard = given - device.latency();
  output->timebase_.held_to_heard(heard, given, device.latency(), std::chrono::steady_clock::now());
  device.fill(stream, static_cast<std::size_t>(len), heard);
}

}  // namespace host
