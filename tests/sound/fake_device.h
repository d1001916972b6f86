// A sound device that the test drives by hand: the kit opens it like any device, and the test calls its
// fill as the device's callback would, at the times of a fake device clock.
#pragma once

#include <memory>
#include <vector>

#include "kit/device_output.h"
#include "kit/kit.h"
#include "sound_support.h"

namespace sound_test {

struct FakeDevice {
  std::size_t buffer_frames = 1024;
  kit::DeviceOutput* output = nullptr;  // once the kit has opened it
  kit::Settings opened_with;
};

// A kit configuration with the fake device as its one device and a menu that answers from a script.
inline kit::Config fake_device_config(FakeDevice& device, std::vector<int> menu_answers) {
  kit::Config config;
  config.devices = {"Fake device"};
  config.menu_screen = std::make_shared<ScriptedScreen>(std::move(menu_answers));
  config.open_device = [&device](const kit::Settings& s, std::string&) -> std::unique_ptr<kit::Output> {
    kit::DeviceFormat f;
    f.rate = s.rate;
    f.bytes_per_frame = static_cast<std::size_t>((s.sixteen_bit ? 2 : 1) * (s.stereo ? 2 : 1));
    f.buffer_frames = device.buffer_frames;
    f.silence = s.sixteen_bit ? 0x00 : 0x80;
    f.sixteen_bit = s.sixteen_bit;
    auto out = std::make_unique<kit::DeviceOutput>(f);
    device.output = out.get();
    device.opened_with = s;
    return out;
  };
  return config;
}

}  // namespace sound_test
