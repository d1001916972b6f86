#include "kit/device_output.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "kit/player.h"
#include "kit/stop_ramp.h"

namespace kit {
namespace {
// With nothing queued, the show looks again this soon: events are queued at least one buffer before they
// are heard, so looking more often than the device's buffering never misses one.
constexpr pc::Nanos kLongestLook = 5 * pc::kMilli;
}  // namespace

DeviceOutput::DeviceOutput(const DeviceFormat& format)
    : format_(format),
      latency_(static_cast<pc::Nanos>(format.buffer_frames) * pc::kSecond / std::max(format.rate, 1)) {}

pc::Nanos DeviceOutput::frames_to_nanos(std::size_t frames) const {
  return static_cast<pc::Nanos>(frames) * pc::kSecond / std::max(format_.rate, 1);
}

void DeviceOutput::start(Player& player, pc::Nanos start) {
  stop();
  rest_ = nullptr;
  rest_bytes_ = 0;
  last_heard_ = start;
  start_ = start;
  given_frames_ = 0;
  last_frame_.fill(format_.silence);
  ramp_pending_.store(false);
  player_.store(&player);
}

void DeviceOutput::stop() {
  // Only a stop that ends play ramps; the ramp starts from the last frame the device got. It is asked for
  // before the player goes, so the first fill without the player already plays it.
  if (player_.load()) {
    ramp_done_ = 0;
    ramp_pending_.store(true);
  }
  player_.store(nullptr);
  // A fill that took the player before the store above finishes with it; one that starts after sees
  // none. (Both sides use sequentially consistent order, so one of them always sees the other's write.)
  while (filling_.load()) std::this_thread::yield();
}

pc::Nanos DeviceOutput::pump(pc::Nanos now) {
  Player* player = player_.load();
  const pc::Nanos look = std::max<pc::Nanos>(pc::kMilli, std::min(latency_ / 2, kLongestLook));
  if (!player) return now + look;
  SyncEvent e;
  // Heard times only grow, so nothing mixed later can be heard before the oldest queued event. (One heard
  // by now is taken by the caller; the next look starts from the event after it.)
  if (player->events().front(e)) return e.heard;
  return now + look;
}

void DeviceOutput::fill(void* buffer, std::size_t bytes, pc::Nanos callback_time) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  filling_.store(true);
  Player* player = player_.load();
  std::size_t done = 0;
  if (player) {
    const std::size_t frame = format_.bytes_per_frame;
    while (done < bytes) {
      if (rest_bytes_ == 0) {
        // This tick's first frame lands at `done` in this buffer: it is heard after what the device holds
        // now and after the frames before it here.
        pc::Nanos heard = callback_time + latency_ + frames_to_nanos(done / frame);
        heard = std::max(heard, last_heard_);
        last_heard_ = heard;
        const Player::Tick t = player->play_tick(heard);
        rest_ = static_cast<const std::uint8_t*>(t.data);
        rest_bytes_ = t.bytes;
        if (rest_bytes_ == 0) break;  // a player that renders nothing: leave the rest silent
      }
      const std::size_t n = std::min(rest_bytes_, bytes - done);
      std::memcpy(out + done, rest_, n);
      rest_ += n;
      rest_bytes_ -= n;
      done += n;
    }
  }
  filling_.store(false);
  const std::size_t frame = format_.bytes_per_frame;
  if (gain_ && done > 0) {
    const int channels = static_cast<int>(frame / (format_.sixteen_bit ? 2 : 1));
    gain_->apply(out, done, format_.sixteen_bit, channels, format_.rate);
  }
  given_frames_ += done / frame;
  if (done >= frame) std::memcpy(last_frame_.data(), out + done - frame, frame);
  if (!player && ramp_pending_.load()) {
    // The ramp goes out first, across as many buffers as it takes.
    const std::size_t total = std::min(stop_ramp_frames(format_.rate), ramp_.size() / frame);
    if (ramp_done_ == 0) stop_ramp(last_frame_.data(), frame, format_.sixteen_bit, total, ramp_.data());
    const std::size_t n = std::min(total - ramp_done_, (bytes - done) / frame);
    std::memcpy(out + done, ramp_.data() + ramp_done_ * frame, n * frame);
    ramp_done_ += n;
    done += n * frame;
    if (ramp_done_ == total) ramp_pending_.store(false);
  }
  if (done < bytes) std::memset(out + done, format_.silence, bytes - done);
}

}  // namespace kit
