// How much of the sound given an SDL driver still holds when it calls for the next buffer: the show's clock
// is held to the sound given less that, so a driver counted short puts the picture ahead of the sound by
// the difference (through ALSA, where the hardware buffer is full at each call, 47 ms with 3 periods).
#include <gtest/gtest.h>

#include "host/sound/sdl_audio_output.h"

namespace {

struct HeldCase {
  const char* what;
  const char* driver;
  int alsa_periods;  // as ALSA gave them for the device (0: not known)
  int buffers;
};

TEST(HeldAtCallback, EachDriverHoldsWhatItQueues) {
  const HeldCase cases[] = {
      {"PulseAudio: one buffer in all, the stream's queue and the sink's latency", "pulseaudio", 0, 1},
      {"PulseAudio: ALSA's periods are not its own", "pulseaudio", 3, 1},
      {"ALSA: the whole hardware buffer, two periods", "alsa", 2, 2},
      {"ALSA: the whole hardware buffer, three periods (its plugin for PulseAudio)", "alsa", 3, 3},
      {"ALSA: periods not known, SDL's own two", "alsa", 0, 2},
      {"PipeWire, as before any driver was looked at", "pipewire", 0, 1},
      {"the dummy driver", "dummy", 0, 1},
      {"no driver named", "", 0, 1},
  };
  for (const HeldCase& c : cases)
    EXPECT_EQ(host::buffers_held_at_callback(c.driver, c.alsa_periods), c.buffers) << c.what;
}

}  // namespace
