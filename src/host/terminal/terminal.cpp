#include "host/terminal/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "host/sound/sdl_audio_output.h"
#include "host/terminal/menu_screen.h"
#include "host/terminal/signals.h"
#include "host/way_out.h"

namespace host {
namespace {
struct termios g_saved;
bool g_have_saved = false;
// What a signal handler writes to leave the menu's screen; published before the flag is set.
char g_leave[256];
std::size_t g_leave_length = 0;
std::atomic<bool> g_menu_active{false};
}  // namespace

void save_terminal() {
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_saved) == 0) g_have_saved = true;
}

void restore_terminal_from_signal() {
  if (g_menu_active.load()) {
    const ssize_t written = write(STDOUT_FILENO, g_leave, g_leave_length);
    (void)written;  // nothing more can be done from here if the terminal is gone
  }
  if (g_have_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

void flush_terminal_input() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

namespace {
// Changing a terminal's settings from its background would stop the program (SIGTTOU).
bool in_foreground() { return g_have_saved && tcgetpgrp(STDIN_FILENO) == getpgrp(); }
}  // namespace

void quiet_terminal() {
  if (!in_foreground()) return;
  struct termios quiet = g_saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

void restore_terminal() {
  if (in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

void note_menu_active(const std::string& leave) {
  g_menu_active.store(false);
  if (leave.empty()) return;
  g_leave_length = std::min(leave.size(), sizeof g_leave);
  std::memcpy(g_leave, leave.data(), g_leave_length);
  g_menu_active.store(true);
}

kit::Config terminal_kit_config(Timebase& timebase) {
  kit::Config config;
  config.devices = sdl_audio_devices();
  config.open_device = [&timebase](const kit::Settings& settings, std::string& reason) {
    return open_sdl_audio(settings, timebase, reason);
  };
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    config.menu_screen = std::make_shared<NcursesMenuScreen>([] {
      return display_lost() ? kDisplayLost : way_out_signals() > 0 ? kEndedByHost : 0;
    });
  return config;
}

}  // namespace host
