/*
 * Asks for device, rate and output mode in turn and turns each answer's index into settings;
 * menu_step separately works out, without keeping state, where a key moves the selection.
 */
#include "kit/menu.h"

#include <algorithm>

#include <iterator>

namespace kit {

bool run_menu(MenuScreen& screen, const std::vector<std::string>& devices, Settings& settings) {
  MenuQuestion card{"Select Sound Card", devices, 0};
  card.entries.push_back("No Sound");
  // "No Sound" sits just past the devices, so -1 or an out-of-range index preselects it: entry 2
  // with two devices.
  card.selected = settings.device >= 0 && settings.device < static_cast<int>(devices.size())
                      ? settings.device
                      : static_cast<int>(devices.size());
  const int chosen = screen.ask(card);
  if (chosen < 0) return false;
  if (chosen >= static_cast<int>(devices.size())) {
    settings.device = -1;
    settings.device_name.clear();
    return false;
  }
  settings.device = chosen;
  settings.device_name = devices[chosen];

  MenuQuestion rate{"Mixing rate", {}, 0};
  for (std::size_t i = 0; i < std::size(kMixingRates); ++i) {
    rate.entries.push_back(std::to_string(kMixingRates[i]) + " Hz");
    if (kMixingRates[i] == settings.rate) rate.selected = static_cast<int>(i);
  }
  const int r = screen.ask(rate);
  // The device is already stored, so Esc from here on still returns true.
  if (r < 0) return true;
  settings.rate = kMixingRates[r];

  MenuQuestion mode{"Output mode", {}, 0};
  for (const char* m : kOutputModes) mode.entries.push_back(m);
  // Follows the order of kOutputModes: 16-bit adds 2, stereo adds 1, so 16-bit mono is 2; the
  // decoding below must match.
  mode.selected = (settings.sixteen_bit ? 2 : 0) + (settings.stereo ? 1 : 0);
  const int m = screen.ask(mode);
  if (m < 0) return true;
  settings.sixteen_bit = m >= 2;
  settings.stereo = (m % 2) == 1;
  return true;
}

MenuStep menu_step(MenuKey key, int selected, int n) {
  switch (key) {
    // Movement stops at either end without wrapping; n must be at least 1.
    case MenuKey::up: return {std::max(0, selected - 1), false};
    case MenuKey::down: return {std::min(n - 1, selected + 1), false};
    case MenuKey::first: return {0, false};
    case MenuKey::last: return {n - 1, false};
    case MenuKey::confirm: return {selected, true};
    case MenuKey::cancel: return {-1, true};
  }
  return {selected, false};
}

}  // namespace kit
