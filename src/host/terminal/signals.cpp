#include "host/terminal/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "host/terminal/terminal.h"

namespace host {
namespace {

std::atomic<int> g_signals{0};
std::atomic<int> g_interrupts{0};
std::atomic<bool> g_display_lost{false};

extern "C" void on_way_out_signal(int sig) {
  g_signals.fetch_add(1);
  if (sig == SIGINT && g_interrupts.fetch_add(1) + 1 >= 2) {
    restore_terminal_from_signal();
    _exit(130);
  }
}

}  // namespace

void install_way_out_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_way_out_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A terminal that hangs up (its window closed) asks the same: the show ends in order, and the menu, if
  // it is up, gives the terminal back.
  sigaction(SIGHUP, &sa, nullptr);
}

int way_out_signals() { return g_signals.load(); }

void note_display_lost() { g_display_lost.store(true); }
bool display_lost() { return g_display_lost.load(); }

}  // namespace host
