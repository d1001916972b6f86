/*
 * Turns a rate and an output mode into answers for a scripted menu, and renders a module straight
 * through libxmp, so that a test can compare a device's bytes with it once both have lost their
 * leading silence.
 */
#include "sound_support.h"

#include <xmp.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace sound_test {

int rate_index(int rate) {
  const auto* it = std::find(std::begin(kit::kMixingRates), std::end(kit::kMixingRates), rate);
  if (it == std::end(kit::kMixingRates)) throw std::invalid_argument("not a menu rate");
  return static_cast<int>(it - std::begin(kit::kMixingRates));
}

// Sixteen bits counts 2 and stereo 1: 8-bit mono is 0, 16-bit stereo 3.
int mode_index(bool sixteen_bit, bool stereo) { return (sixteen_bit ? 2 : 0) + (stereo ? 1 : 0); }

std::vector<std::uint8_t> reference_render(const xm::Module& module, int rate, bool sixteen_bit, bool stereo,
                                           std::size_t bytes) {
  std::vector<std::uint8_t> file = xm::write(module);
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module_from_memory(ctx, file.data(), static_cast<long>(file.size())) != 0)
    throw std::runtime_error("libxmp cannot load the module");
  int flags = 0;
  // With no flags libxmp gives signed 16-bit stereo, so each flag only steps down from that.
  if (!sixteen_bit) flags |= XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED;
  if (!stereo) flags |= XMP_FORMAT_MONO;
  if (xmp_start_player(ctx, rate, flags) != 0) throw std::runtime_error("libxmp cannot start");
  std::vector<std::uint8_t> out;
  while (out.size() < bytes) {
    xmp_play_frame(ctx);
    xmp_frame_info info;
    xmp_get_frame_info(ctx, &info);
    const auto* p = static_cast<const std::uint8_t*>(info.buffer);
    // Copied at once, as the next tick reuses the buffer; whole ticks are kept, so the result may
    // exceed `bytes`.
    out.insert(out.end(), p, p + info.buffer_size);
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return out;
}

std::vector<std::uint8_t> without_leading(std::vector<std::uint8_t> bytes, std::uint8_t silence) {
  // When every byte is silence this is the end, and the result is empty.
  const auto first = std::find_if(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b != silence; });
  bytes.erase(bytes.begin(), first);
  return bytes;
}

}  // namespace sound_test
