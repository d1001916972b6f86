// The setup menu's screen on the terminal, drawn with ncurses the way a period setup program drew it: a
// blue screen, the title at the top, a framed box with the question and its entries, the chosen entry
// highlighted, the help line at the bottom. It fits an 80 x 25 terminal and redraws for any other size
// or a resize. Ctrl-C gives the terminal back and ends the program with status 130.
#pragma once

#include <string>

#include "kit/menu.h"

namespace host {

class NcursesMenuScreen : public kit::MenuScreen {
 public:
  NcursesMenuScreen() = default;
  ~NcursesMenuScreen() override;
  NcursesMenuScreen(const NcursesMenuScreen&) = delete;
  NcursesMenuScreen& operator=(const NcursesMenuScreen&) = delete;

  int ask(const kit::MenuQuestion& question) override;
  void finish() override;

 private:
  bool open();
  void draw(const kit::MenuQuestion& question, int selected, int& first_shown);

  void* screen_ = nullptr;  // ncurses' SCREEN, kept out of this header
  bool opened_once_ = false;
  bool colours_ = false;
  std::string saved_locale_ = "C";
};

}  // namespace host
