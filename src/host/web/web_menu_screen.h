// The setup menu's screen in the page: the kit's questions drawn on the 80 x 25 text screen as a period
// setup program drew them (a blue screen, the title at the top, a framed box with the question and its
// entries, the chosen entry highlighted, the help line at the bottom), answered with the arrow keys, Enter
// and Esc from the page's keyboard. While it waits for a key the page has its turn.
#pragma once

#include <functional>

#include "host/web/text_screen.h"
#include "kit/menu.h"

namespace host {

class WebMenuScreen : public kit::MenuScreen {
 public:
  // keys: the next scan code or -1 (the page's queue; tests give their own).
  // wait: what to do while no key has come (give the page its turn).
  WebMenuScreen(TextScreen& screen, std::function<int()> keys, std::function<void()> wait)
      : screen_(screen), keys_(std::move(keys)), wait_(std::move(wait)) {}

  int ask(const kit::MenuQuestion& question) override;
  void finish() override;

  // Draws a question with an entry chosen (exposed for tests).
  void draw(const kit::MenuQuestion& question, int selected);

 private:
  TextScreen& screen_;
  std::function<int()> keys_;
  std::function<void()> wait_;
};

}  // namespace host
