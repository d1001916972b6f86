// The setup menu's screen on the terminal, drawn with ncurses the way a period setup program drew it: a
// blue screen, the title at the top, a framed box with the question and its entries, the chosen entry
// highlighted, the help line at the bottom. It fits an 80 x 25 terminal and redraws for any other size
// or a resize. Ctrl-C gives the terminal back and ends the program with status 130. A way out from
// outside (a SIGINT or SIGTERM, told by way_out) gives the terminal back and ends the show in order
// (pc::HostStop with kEndedByHost): before the menu is answered the show cannot take an ESC.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "kit/menu.h"

namespace host {

class NcursesMenuScreen : public kit::MenuScreen {
 public:
  NcursesMenuScreen() = default;
  // way_out: whether a way out has been asked for; looked at every kLookMs while the menu waits.
  explicit NcursesMenuScreen(std::function<bool()> way_out) : way_out_(std::move(way_out)) {}
  static constexpr int kLookMs = 50;
  ~NcursesMenuScreen() override;
  NcursesMenuScreen(const NcursesMenuScreen&) = delete;
  NcursesMenuScreen& operator=(const NcursesMenuScreen&) = delete;

  int ask(const kit::MenuQuestion& question) override;
  void finish() override;

 private:
  bool open();
  void draw(const kit::MenuQuestion& question, int selected, int& first_shown);

  [[noreturn]] void leave_for_way_out();
  bool terminal_gone() const;

  std::function<bool()> way_out_;
  void* screen_ = nullptr;  // ncurses' SCREEN, kept out of this header
  bool opened_once_ = false;
  bool colours_ = false;
  std::string saved_locale_ = "C";
};

}  // namespace host
