// A loaded module: libxmp's context and our table of its synchronisation marks.
#pragma once

#include <xmp.h>

#include "kit/sync_scan.h"

namespace kit {

struct Module {
  xmp_context ctx = nullptr;
  SyncTable sync;
  ~Module() {
    if (ctx) {
      xmp_release_module(ctx);
      xmp_free_context(ctx);
    }
  }
};

}  // namespace kit
