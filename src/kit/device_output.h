// A sound device's output: the device pulls buffers from its own thread (the callback), and the player is
// mixed there, one tick at a time, straight into the device's buffer. Each synchronisation event gets the
// time at which its tick reaches the speaker: the time of the callback, plus the device's buffering (what
// it already holds when it asks for the next buffer: one buffer of the size it obtained), plus the tick's
// place in the buffer being filled. The show's thread only reads events through the player's lock-free
// queue; the callback takes no lock and allocates nothing. When play stops, the next buffer begins with the
// stop ramp from the last frame the device got, so the music ends without a click.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kit/gain.h"
#include "kit/output.h"

namespace kit {

struct DeviceFormat {
  int rate = 44100;                // frames a second
  std::size_t bytes_per_frame = 4;  // the player's: (8 or 16 bits) x (1 or 2 channels)
  std::size_t buffer_frames = 1024; // the device's buffer, as obtained (not as requested)
  std::uint8_t silence = 0;        // the byte that fills a silent buffer (0x80 for unsigned 8-bit)
  bool sixteen_bit = true;         // 16-bit signed samples, else 8-bit unsigned
};

class DeviceOutput : public Output {
 public:
  explicit DeviceOutput(const DeviceFormat& format);

  void start(Player& player, pc::Nanos start) override;
  pc::Nanos pump(pc::Nanos now) override;
  void stop() override;

  // On the device's thread: fill the buffer that the device will play once the one it holds has been
  // played. callback_time is the emulated time of this call, on the clock the show runs on.
  void fill(void* buffer, std::size_t bytes, pc::Nanos callback_time);

  // Whether the device has been given the whole stop ramp since play stopped (a host that pauses its
  // device waits for it, so the ramp is played rather than cut off).
  bool ramped() const { return !ramp_pending_.load(); }

  // The listener's volume, applied to what the player mixed (not to the stop ramp, which starts from
  // the last frame as heard); null: the mix as it is. Set before start.
  void set_gain(Gain* gain) { gain_ = gain; }

  // On the device's thread: the emulated time up to which the device has been given the player's sound
  // (play's start, plus every frame of it filled so far, counted in frames).
  pc::Nanos given() const { return start_ + frames_to_nanos(given_frames_); }

  // What the device's buffering adds between mixing and hearing.
  pc::Nanos latency() const { return latency_; }
  const DeviceFormat& format() const { return format_; }

 private:
  pc::Nanos frames_to_nanos(std::size_t frames) const;

  const DeviceFormat format_;
  const pc::Nanos latency_;
  // The show's thread hands the player over and takes it back; a fill in progress is waited out by the
  // show's thread, never the other way round.
  std::atomic<Player*> player_{nullptr};
  std::atomic<bool> filling_{false};
  // The device thread's own: the rest of the tick mixed last, not yet copied out, and the last heard time
  // given, so that events stay in order even when callbacks come unevenly.
  const std::uint8_t* rest_ = nullptr;
  std::size_t rest_bytes_ = 0;
  pc::Nanos last_heard_ = 0;
  pc::Nanos start_ = 0;
  std::size_t given_frames_ = 0;
  // The last frame the device got and how much of the stop ramp it has had (the device thread's, but for
  // the flag, which the show's thread raises at stop).
  std::array<std::uint8_t, 4> last_frame_{};
  std::array<std::uint8_t, 4 * 192> ramp_{};  // up to 192 kHz
  std::size_t ramp_done_ = 0;
  std::atomic<bool> ramp_pending_{false};
  Gain* gain_ = nullptr;
};

}  // namespace kit
