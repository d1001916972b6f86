// The web host's sound card: a Web Audio context in the page, fed by the kit's device output. The page's
// audio thread cannot call into the program, so the show's thread mixes ahead: at each kit call and each
// service of the machine it tops the page's queue up to a little over a tenth of a second, one chunk at a
// time, each chunk placed at an exact frame of the context's clock. A chunk's first tick is heard when the
// context plays that frame plus the output's latency, read on the page clock through the pacer's
// timebase: so the marks take effect when they are heard, as with the desktop's device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/timebase.h"
#include "kit/device_output.h"
#include "kit/menu.h"

namespace host {

class WebAudioOutput : public kit::Output {
 public:
  WebAudioOutput(Timebase& timebase, const kit::Settings& settings);
  ~WebAudioOutput() override;
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  bool open(std::string& reason);
  void start(kit::Player& player, pc::Nanos start) override;
  pc::Nanos pump(pc::Nanos now) override;
  void stop() override;
  // Paused, the context is suspended with what it holds; it goes on from there.
  void hold(bool held) override;

  // Mixes up to the queue's target; the machine's service calls it too, so that a show busy between two
  // kit calls does not let the page run dry.
  void top_up();
  // The output being played, if any (one at a time).
  static WebAudioOutput* current();

 private:
  // Converts the chunk just mixed to the page's samples and queues it at next_frame_.
  void push_chunk(pc::Nanos heard);

  Timebase& timebase_;
  const kit::Settings settings_;
  std::unique_ptr<kit::DeviceOutput> device_;
  bool open_ = false;
  bool playing_ = false;
  double next_frame_ = -1;  // the context frame at which the next chunk starts; -1: not placed yet
  std::vector<std::uint8_t> mixed_;
  std::vector<float> samples_;
};

// Opens "Web Audio" at the kit's settings; null with the browser's reason if it cannot.
std::unique_ptr<kit::Output> open_web_audio(const kit::Settings& settings, Timebase& timebase, std::string& reason);

}  // namespace host
