// The fuzz targets: each takes one input and runs a part of the program on it, aborting when the part
// breaks a promise (a sanitizer finds the memory faults). libFuzzer drives them (entry.cpp, built with
// clang by `make fuzz`); the tests replay the seed corpus and every input that ever failed (tests/fuzz).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The kit's mark scan on the bytes, then the kit's whole load of them as "tonvex.xm": the scan's table
// holds only marks 0..255, and a load either succeeds (and frees) or fails with a load error.
int module_load(const std::uint8_t* data, std::size_t size);

// A module that loads is played for a second of emulated time with polls between: every poll reports a
// synchronisation value of -1..255, and stop, free and close come back.
int play(const std::uint8_t* data, std::size_t size);

// The seven scene files made of the input (each exact, short, long, missing, a directory, a FIFO, a
// symlink loop, or whole at the check and cut short before its loader reads it): the data check refuses
// exactly the wrong ones, and then each loader either runs its scene or fails with its file named,
// leaving nothing on the heap.
int data_files(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
};
inline constexpr Target kTargets[] = {{"module_load", module_load}, {"play", play}, {"data_files", data_files}};

}  // namespace fuzz
