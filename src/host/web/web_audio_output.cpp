#include "host/web/web_audio_output.h"

#include <cmath>
#include <cstring>

#include "host/web/page.h"

namespace host {
namespace {

WebAudioOutput* g_current = nullptr;

// A chunk of about 23 ms at 44100 Hz; the queue is kept between kLow and kHigh seconds ahead of what
// the context plays. Below kLow the page has been away too long: the next chunk is placed afresh.
constexpr int kChunkFrames = 1024;
constexpr double kHigh = 0.12;
constexpr double kLow = 0.01;
constexpr double kRestartLead = 0.03;

std::chrono::steady_clock::time_point wall_at(double page_ms) {
  return std::chrono::steady_clock::time_point(
      std::chrono::nanoseconds(static_cast<std::int64_t>(page_ms * 1e6)));
}

}  // namespace

WebAudioOutput* WebAudioOutput::current() { return g_current; }

WebAudioOutput::WebAudioOutput(Timebase& timebase, const kit::Settings& settings)
    : timebase_(timebase), settings_(settings) {}

WebAudioOutput::~WebAudioOutput() {
  stop();
  if (g_current == this) g_current = nullptr;
  if (open_) tonvex_page_audio_close();
}

bool WebAudioOutput::open(std::string& reason) {
  char why[256] = {0};
  if (tonvex_page_audio_open(settings_.rate, settings_.stereo ? 2 : 1, why, sizeof why) != 0) {
    reason = why;
    return false;
  }
  open_ = true;
  kit::DeviceFormat format;
  format.rate = settings_.rate;
  format.bytes_per_frame = settings_.bytes_per_frame();
  format.buffer_frames = kChunkFrames;
  format.silence = settings_.sixteen_bit ? 0x00 : 0x80;
  device_ = std::make_unique<kit::DeviceOutput>(format);
  mixed_.resize(kChunkFrames * format.bytes_per_frame);
  samples_.resize(static_cast<std::size_t>(kChunkFrames * (settings_.stereo ? 2 : 1)));
  return true;
}

void WebAudioOutput::start(kit::Player& player, pc::Nanos start) {
  // Play starts now: from here on the show and the sound read one mapping of the page clock.
  timebase_.anchor(start, wall_at(page_now_ms()));
  device_->start(player, start);
  next_frame_ = -1;
  playing_ = true;
  g_current = this;
  top_up();
}

void WebAudioOutput::stop() {
  if (!device_) return;
  device_->stop();
  // The device output begins its next buffer with the ramp from the last frame down to silence: queue it
  // after what is queued, so the music ends without a click.
  if (playing_ && next_frame_ >= 0 && tonvex_page_audio_frame() >= 0) {
    device_->fill(mixed_.data(), mixed_.size(), 0);
    push_chunk(0);
  }
  playing_ = false;
  timebase_.release();
  if (g_current == this) g_current = nullptr;
}

void WebAudioOutput::hold(bool held) {
  if (playing_) tonvex_page_audio_hold(held ? 1 : 0);
}

void WebAudioOutput::push_chunk(pc::Nanos heard) {
  const std::size_t n = static_cast<std::size_t>(kChunkFrames) * (settings_.stereo ? 2 : 1);
  if (settings_.sixteen_bit) {
    for (std::size_t i = 0; i < n; ++i) {
      std::int16_t s;
      std::memcpy(&s, mixed_.data() + 2 * i, 2);
      samples_[i] = static_cast<float>(s) / 32768.0f;
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) samples_[i] = (static_cast<float>(mixed_[i]) - 128.0f) / 128.0f;
  }
  tonvex_page_audio_push(samples_.data(), kChunkFrames, next_frame_, static_cast<double>(heard));
  next_frame_ += kChunkFrames;
}

pc::Nanos WebAudioOutput::pump(pc::Nanos now) {
  top_up();
  return device_->pump(now);
}

void WebAudioOutput::top_up() {
  if (!playing_) return;
  const double rate = settings_.rate;
  const double playing = tonvex_page_audio_frame();
  if (playing < 0) return;  // the page's output is not in place yet
  if (next_frame_ < playing + kLow * rate) next_frame_ = std::floor(playing + kRestartLead * rate);
  if (next_frame_ >= playing + kHigh * rate) return;
  while (next_frame_ < playing + kHigh * rate) {
    // The chunk's first frame is played at next_frame_ on the context's clock and heard the output's
    // latency later, on the page clock: there the music is heard at what has been given so far. The show
    // is held to that (timebase.h), so a dropout (the queue placed afresh, later) holds the picture
    // back too; and the ticks are stamped on the same count (the kit's device output adds its buffer, one
    // chunk, to the time it is given, so it is given that less).
    const pc::Nanos heard = device_->given();
    timebase_.held_to_heard(heard, heard, device_->latency(), wall_at(tonvex_page_audio_heard_ms(next_frame_)));
    device_->fill(mixed_.data(), mixed_.size(), heard - device_->latency());
    push_chunk(heard);
  }
}

std::unique_ptr<kit::Output> open_web_audio(const kit::Settings& settings, Timebase& timebase, std::string& reason) {
  auto output = std::make_unique<WebAudioOutput>(timebase, settings);
  if (!output->open(reason)) return nullptr;
  return output;
}

}  // namespace host
