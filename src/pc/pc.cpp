/*
 * Keeps two process-wide pointers to the current machine and run-time library. A Session saves the
 * previous pair and puts it back, so nested sessions must end in reverse order.
 */
#include "pc/pc.h"

#include <cstdlib>

namespace pc {
namespace {
Machine* g_machine = nullptr;
Runtime* g_runtime = nullptr;
}  // namespace

Machine& machine() {
  if (!g_machine) std::abort();  // the show runs only inside a Session
  return *g_machine;
}

Runtime& runtime() {
  if (!g_runtime) std::abort();
  return *g_runtime;
}

bool has_machine() { return g_machine != nullptr; }

Session::Session(Machine& m, Runtime& rt) : prev_machine_(g_machine), prev_runtime_(g_runtime) {
  g_machine = &m;
  g_runtime = &rt;
}

Session::~Session() {
  g_machine = prev_machine_;
  g_runtime = prev_runtime_;
}

}  // namespace pc
