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

// The periods of the hardware buffer ALSA would give SDL's alsa driver on a device, found by the same
// steps (SDL 2.26's ALSA_OpenDevice and ALSA_set_buffer_size: the format, the channels, the rate near,
// a period near one buffer, then the first number of periods from 2 up), on the device opened for a
// moment before SDL opens it; 0 where it cannot be opened or takes none of those settings.
int alsa_periods(const char* device, const SDL_AudioSpec& want) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return 0;
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = static_cast<unsigned>(want.freq);
  snd_pcm_uframes_t period = want.samples;
  unsigned periods = 2;
  const bool set = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                   snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                   snd_pcm_hw_params_set_format(pcm, hw, want.format == AUDIO_U8 ? SND_PCM_FORMAT_U8
                                                                                 : SND_PCM_FORMAT_S16) >= 0 &&
                   snd_pcm_hw_params_set_channels(pcm, hw, want.channels) >= 0 &&
                   snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) >= 0 &&
                   snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) >= 0 &&
                   snd_pcm_hw_params_set_periods_min(pcm, hw, &periods, nullptr) >= 0 &&
                   snd_pcm_hw_params_set_periods_first(pcm, hw, &periods, nullptr) >= 0;
  snd_pcm_close(pcm);
  return set ? static_cast<int>(periods) : 0;
}

}  // namespace

// Each driver's PlayDevice returns once the whole of the last buffer is handed on, and SDL's thread then
// calls for the next at once, so what is held is what the driver keeps queued:
// - pulseaudio asks the server for a target length of one buffer in all (tlength, with
//   PA_STREAM_ADJUST_LATENCY), which the server splits between the stream's own queue and the sink's
//   latency (with a 23 ms buffer: 17.4 ms queued, 5.8 ms in the sink, as pactl reports them): one buffer.
// - alsa's blocking write of the last buffer returns once its last frame is in the hardware buffer, so
//   that buffer is full: its periods, of one buffer each (at least 2, which SDL asks for; ALSA's plugin
//   for PulseAudio gives 3).
// - The rest are counted as one buffer, as they were before any was looked at.
int buffers_held_at_callback(std::string_view driver, int alsa_periods) {
  if (driver == "alsa") return std::max(alsa_periods, 2);
  return 1;
}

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
  // SDL's alsa driver opens the default device as ALSA names it (AUDIODEV, else "default"); a device
  // chosen by name is one whose ALSA name SDL keeps to itself, counted at SDL's own two periods.
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string_view driver_name = driver ? driver : "";
  int periods = 0;
  if (driver_name == "alsa" && !device_name) {
    const char* audiodev = std::getenv("AUDIODEV");
    periods = alsa_periods(audiodev ? audiodev : "default", want);
  }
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
  held_ = buffers_held_at_callback(driver_name, periods) * device_->latency();
  // For measuring (bench/cpu-idle): what the device gave and the lead it puts on the heard time.
  if (const char* path = std::getenv("TONVEX_AUDIO_LOG")) {
    if (std::FILE* log = std::fopen(path, "w")) {
      std::fprintf(log, "rate %d channels %d format 0x%x buffer %d latency_ns %lld driver %s held_ns %lld\n",
                   obtained_.freq, obtained_.channels, obtained_.format, obtained_.samples,
                   static_cast<long long>(device_->latency()), driver ? driver : "none",
                   static_cast<long long>(held_));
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

// The device asks for the buffer it will play once what it holds has been played: what it plays now is
// heard at the time of all it has been given, less what it holds. The show is held to that report
// (timebase.h); and the ticks mixed now are stamped on the same count, so each mark's time is where it
// stands in the music, as the recorder has it.
void SDLCALL SdlAudioOutput::callback(void* self, Uint8* stream, int len) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  kit::DeviceOutput& device = *output->device_;
  output->faults_.before_callback(device.given());
  const pc::Nanos given = device.given();
  const pc::Nanos heard = given - output->held_;
  output->timebase_.held_to_heard(heard, given, device.latency(), std::chrono::steady_clock::now());
  // The fill adds one buffer to the time it is given (the kit's own count of a device's buffering): the
  // ticks are stamped from the given count, where they stand in the music, whatever the driver holds.
  device.fill(stream, static_cast<std::size_t>(len), given - device.latency());
}

}  // namespace host
