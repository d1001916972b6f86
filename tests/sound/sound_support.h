// Helpers for the sound tests: a menu screen that answers from a script, libxmp's own rendering of a
// module for comparison, and the settings a menu answer stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/menu.h"
#include "xm/xm_writer.h"

namespace sound_test {

// Answers each question with the next index of its script (-1 is Esc) and records the questions asked.
class ScriptedScreen : public kit::MenuScreen {
 public:
  explicit ScriptedScreen(std::vector<int> answers) : answers_(std::move(answers)) {}
  int ask(const kit::MenuQuestion& q) override {
    asked.push_back(q.title);
    questions.push_back(q);
    return next_ < answers_.size() ? answers_[next_++] : -1;
  }
  std::vector<std::string> asked;
  std::vector<kit::MenuQuestion> questions;

 private:
  std::vector<int> answers_;
  std::size_t next_ = 0;
};

// The menu's index of a mixing rate, and of an output mode.
int rate_index(int rate);
int mode_index(bool sixteen_bit, bool stereo);

// libxmp's rendering of a module from its start, tick after tick, at least `bytes` long.
std::vector<std::uint8_t> reference_render(const xm::Module& module, int rate, bool sixteen_bit, bool stereo,
                                           std::size_t bytes);

// The bytes with the leading run of the silence byte removed.
std::vector<std::uint8_t> without_leading(std::vector<std::uint8_t> bytes, std::uint8_t silence);

}  // namespace sound_test
