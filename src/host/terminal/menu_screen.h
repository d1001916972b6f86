// The setup menu's screen on the terminal, drawn with ncurses the way a period setup program drew it: a
// blue screen, the title at the top, a framed box with the question and its entries, the chosen entry
// highlighted, the help line at the bottom. It fits an 80 x 25 terminal and redraws for any other size
// or a resize. A way out from outside (a SIGINT, SIGTERM or SIGHUP, the display gone: told by way_out),
// and Ctrl-C typed here as `kill -INT` would, give the terminal back and end the show in order
// (pc::HostStop with way_out's status, kEndedByHost for Ctrl-C): before the menu is answered the show
// cannot take an ESC.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "kit/menu.h"

namespace host {

class NcursesMenuScreen : public kit::MenuScreen {
 public:
  NcursesMenuScreen() = default;
  // way_out: the status to end with when a way out has been asked for, else 0; looked at every kLookMs
  // while the menu waits.
  explicit NcursesMenuScreen(std::function<int()> way_out) : way_out_(std::move(way_out)) {}
  static constexpr int kLookMs = 50;
  ~NcursesMenuScreen() override;
  NcursesMenuScreen(const NcursesMenuScreen&) = delete;
  NcursesMenuScreen& operator=(const NcursesMenuScreen&) = delete;

  int ask(const kit::MenuQuestion& question) override;
  void finish() override;

 private:
  bool open();
  void draw(const kit::MenuQuestion& question, int selected, int& first_shown);

  [[noreturn]] void leave_for_way_out(int status);
  int way_out_asked() const { return way_out_ ? way_out_() : 0; }
  bool terminal_gone() const;

  std::function<int()> way_out_;
  void* screen_ = nullptr;  // ncurses' SCREEN, kept out of this header
  bool opened_once_ = false;
  bool colours_ = false;
  std::string saved_locale_ = "C";
};

}  // namespace host
