/*
 * Detects AVX2 at start-up to set the flag that the kernels share, and lets callers switch it
 * later.
 */
#include "scenes/kernels.h"

namespace scenes {

namespace {

bool processor_has_avx2() {
#if TONVEX_HAVE_AVX2_KERNELS
  // Called during static initialization, perhaps before the compiler's own processor detection has
  // run, so that is started here.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

namespace detail {
bool use_avx2 = processor_has_avx2();
}

bool kernel_set_available(KernelSet set) { return set == KernelSet::portable || processor_has_avx2(); }

KernelSet kernel_set() { return detail::use_avx2 ? KernelSet::avx2 : KernelSet::portable; }

bool use_kernel_set(KernelSet set) {
  if (!kernel_set_available(set)) return false;
  detail::use_avx2 = set == KernelSet::avx2;
  return true;
}

}  // namespace scenes
