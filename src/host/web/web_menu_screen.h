// The setup menu's screen in the page: the kit's questions drawn on the 80 x 25 text screen as a period
// setup program drew them (a blue screen, the title at the top, a framed box with the question and its
// entries, the chosen entry highlighted, the help line at the bottom), answered with the arrow keys, Enter
// and Esc from the page's keyboard, or by tapping (clicking) an entry, which chooses it, or the arrow at
// the top or the bottom of the box, which moves the choice. While it waits the page has its turn.
#pragma once

#include <functional>

#include "host/web/text_screen.h"
#include "kit/menu.h"

namespace host {

class WebMenuScreen : public kit::MenuScreen {
 public:
  // keys: the next scan code or -1 (the page's queue; tests give their own).
  // taps: the next tapped cell of the text screen (row * TextScreen::kColumns + column) or -1.
  // wait: what to do while neither has come (give the page its turn).
  WebMenuScreen(TextScreen& screen, std::function<int()> keys, std::function<int()> taps, std::function<void()> wait)
      : screen_(screen), keys_(std::move(keys)), taps_(std::move(taps)), wait_(std::move(wait)) {}

  int ask(const kit::MenuQuestion& question) override;
  void finish() override;

  // Draws a question with an entry chosen (exposed for tests).
  void draw(const kit::MenuQuestion& question, int selected);

 private:
  // What a tapped cell means for the question drawn last: an entry's index, or a move of the choice.
  struct Tapped {
    int entry = -1;
    int move = 0;
  };
  Tapped tapped(int cell) const;

  TextScreen& screen_;
  std::function<int()> keys_;
  std::function<int()> taps_;
  std::function<void()> wait_;
  // Where draw put the box and its entries.
  int top_ = 0, left_ = 0, width_ = 0, first_ = 0, shown_ = 0, count_ = 0;
};

}  // namespace host
