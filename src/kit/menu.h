// The kit's setup menu: its questions, their entries and the settings they choose. The model lives here;
// the screen it is drawn on belongs to the host (MenuScreen).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kit {

struct Settings {
  // Index into the host's device list; -1 is "No Sound".
  int device = -1;
  std::string device_name;
  int rate = 44100;
  bool sixteen_bit = true;
  bool stereo = true;

  // One sample frame: a sample of each channel.
  int channels() const { return stereo ? 2 : 1; }
  std::size_t bytes_per_frame() const { return bytes_per_frame_of(sixteen_bit, stereo); }
  static constexpr std::size_t bytes_per_frame_of(bool sixteen_bit, bool stereo) {
    return (sixteen_bit ? 2u : 1u) * (stereo ? 2u : 1u);
  }
};

inline constexpr int kMixingRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
inline constexpr const char* kOutputModes[] = {"8-bit mono", "8-bit stereo", "16-bit mono", "16-bit stereo"};

struct MenuQuestion {
  std::string title;                 // "Select Sound Card", "Mixing rate", "Output mode"
  std::vector<std::string> entries;  // in order
  int selected = 0;                  // the current setting, preselected
};

// Draws a question and returns the index the user confirmed, or -1 for Esc.
class MenuScreen {
 public:
  virtual ~MenuScreen() = default;
  virtual int ask(const MenuQuestion& question) = 0;
  // The menu is over (every way out): give the terminal back.
  virtual void finish() {}
};

// The menu's keys, as every screen reads them: each screen maps only its own keys onto these.
enum class MenuKey { up, down, first, last, confirm, cancel };
// What a key does to the selection among n entries: the entry now selected, or, for confirm, the one
// confirmed (done), or, for cancel, -1 (done).
struct MenuStep {
  int selected;
  bool done;
};
MenuStep menu_step(MenuKey key, int selected, int n);

inline constexpr const char* kMenuTitle = "MIDAS Sound System v0.50a configuration";
inline constexpr const char* kMenuHelp = "Use arrows to select, Enter to confirm or Esc to cancel";

// Runs the menu's questions on a screen, changing settings as each answer is confirmed. Esc at any question
// ends it there, with the settings as they are at that moment. Returns true if a device was confirmed.
bool run_menu(MenuScreen& screen, const std::vector<std::string>& devices, Settings& settings);

}  // namespace kit
