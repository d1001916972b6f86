// The hottest loops of the scenes (the tunnel, the square's spans, the fire's rise and draw) come in two
// builds that give the same bytes: a portable one in plain C++, and one written for x86-64 processors
// with AVX2. The AVX2 build is chosen at start-up when the processor has it; tests switch between the two
// to hold them to the same frames. The window's scaler (host/image.cpp) builds its loops twice as well,
// and follows the same choice.
#pragma once

namespace scenes {

enum class KernelSet { portable, avx2 };

// Whether this build and this processor can run the set.
bool kernel_set_available(KernelSet set);
// The set in use. Choosing one that is not available leaves the choice as it was and returns false.
KernelSet kernel_set();
bool use_kernel_set(KernelSet set);

namespace detail {
extern bool use_avx2;  // read by each kernel on every call: one predictable branch
}

}  // namespace scenes

// Marks a function compiled for AVX2 beside its portable twin; only called after the check above.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TONVEX_HAVE_AVX2_KERNELS 1
#define TONVEX_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#else
#define TONVEX_HAVE_AVX2_KERNELS 0
#endif
