/*
 * Saves standard input's terminal settings for a later restore, and discards unread input.
 */
#include "host/terminal.h"

#include <termios.h>
#include <unistd.h>

namespace host {
namespace {
struct termios g_saved;
// True only once g_saved is filled, so blank settings are never applied.
bool g_have_saved = false;
}  // namespace

void save_terminal() {
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_saved) == 0) g_have_saved = true;
}

void restore_terminal_from_signal() {
  if (g_have_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

void flush_terminal_input() {
  // Pending output is left alone.
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

kit::Config terminal_kit_config() { return kit::Config{}; }

}  // namespace host
