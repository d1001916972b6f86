/*
 * Records the first stop signal in an atomic for stop_signal to return, and ends the process from
 * the handler on a second.
 */
#include "host/capture/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace host {
namespace {

std::atomic<int> g_first{0};

extern "C" void on_stop_signal(int sig) {
  int none = 0;
  // The exchange succeeds only while g_first is 0: SIGINT (2) then SIGTERM exits with 128 + 2 =
  // 130. _exit, unlike exit, is async-signal-safe.
  if (!g_first.compare_exchange_strong(none, sig)) _exit(128 + g_first.load());
}

}  // namespace

void install_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int stop_signal() { return g_first.load(); }

std::string signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(sig);
  }
}

}  // namespace host
