#include "host/terminal/menu_screen.h"

#include <curses.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

#include "host/terminal/terminal.h"
#include "host/way_out.h"
#include "pc/pc.h"

namespace host {
namespace {

constexpr int kCtrlC = 3;
constexpr int kEsc = 27;
// Arrow keys come as escape sequences: a lone Esc is one that nothing follows within this many ms.
constexpr int kEscDelayMs = 40;

// The terminal's keys for the menu's (kit/menu.h).
std::optional<kit::MenuKey> terminal_menu_key(int key) {
  switch (key) {
    case KEY_UP: return kit::MenuKey::up;
    case KEY_DOWN: return kit::MenuKey::down;
    case KEY_HOME: case KEY_PPAGE: return kit::MenuKey::first;
    case KEY_END: case KEY_NPAGE: return kit::MenuKey::last;
    case '\r': case '\n': case KEY_ENTER: return kit::MenuKey::confirm;
    case kEsc: return kit::MenuKey::cancel;
    default: return std::nullopt;
  }
}

enum Pair : short { kScreen = 1, kTitle = 2, kBox = 3, kChosen = 4, kHelp = 5 };

// What ncurses would send on endwin, for the signal path that cannot call it: plain attributes, the
// cursor shown, the keypad's normal mode again (the menu's arrow keys turned it to application mode) and
// the main screen.
std::string leave_sequence() {
  std::string s;
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* v = tigetstr(const_cast<char*>(cap));
    if (v && v != reinterpret_cast<const char*>(-1)) s += v;
  }
  return s;
}

// Text fitted to a width: cut, never wrapped.
std::string fit(const std::string& text, int width) {
  if (width <= 0) return {};
  return text.size() > static_cast<std::size_t>(width) ? text.substr(0, static_cast<std::size_t>(width)) : text;
}

void put_centred(int row, int left, int width, const std::string& text) {
  const std::string t = fit(text, width);
  mvaddstr(row, left + (width - static_cast<int>(t.size())) / 2, t.c_str());
}

}  // namespace

NcursesMenuScreen::~NcursesMenuScreen() { finish(); }

bool NcursesMenuScreen::open() {
  if (screen_) return true;
  if (opened_once_) return false;  // the menu is over; it does not come back
  opened_once_ = true;
  // Line drawing in the terminal's own character set (UTF-8 box drawing where it is a UTF-8 terminal).
  if (const char* before = std::setlocale(LC_CTYPE, nullptr)) saved_locale_ = before;
  std::setlocale(LC_CTYPE, "");
  SCREEN* s = newterm(nullptr, stdout, stdin);
  if (!s) {
    std::setlocale(LC_CTYPE, saved_locale_.c_str());
    return false;
  }
  screen_ = s;
  set_term(s);
  raw();  // Ctrl-C is a key here, so that leaving is ours to do in order
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  curs_set(0);
  colours_ = has_colors() && start_color() == OK;
  if (colours_) {
    init_pair(kScreen, COLOR_WHITE, COLOR_BLUE);
    init_pair(kTitle, COLOR_YELLOW, COLOR_BLUE);
    init_pair(kBox, COLOR_WHITE, COLOR_BLUE);
    init_pair(kChosen, COLOR_BLACK, COLOR_CYAN);
    init_pair(kHelp, COLOR_BLACK, COLOR_CYAN);
    bkgd(COLOR_PAIR(kScreen));
  }
  note_menu_active(leave_sequence());
  return true;
}

void NcursesMenuScreen::finish() {
  if (!screen_) return;
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  note_menu_active({});
  std::fflush(stdout);
  std::setlocale(LC_CTYPE, saved_locale_.c_str());
}

void NcursesMenuScreen::draw(const kit::MenuQuestion& q, int selected, int& first_shown) {
  const int rows = LINES, cols = COLS;
  erase();
  // The title on the top line, the help line on the bottom one; the box between them.
  attrset(colours_ ? COLOR_PAIR(kTitle) | A_BOLD : A_BOLD);
  put_centred(0, 0, cols, kit::kMenuTitle);
  attrset(colours_ ? COLOR_PAIR(kHelp) : A_REVERSE);
  mvhline(rows - 1, 0, ' ', cols);
  put_centred(rows - 1, 0, cols, kit::kMenuHelp);

  int widest = static_cast<int>(q.title.size()) + 4;
  for (const std::string& e : q.entries) widest = std::max(widest, static_cast<int>(e.size()) + 4);
  const int box_w = std::min(std::max(widest + 4, 44), cols);
  const int n = static_cast<int>(q.entries.size());
  // Between the title and help lines: a blank line above and below the box where there is room.
  const int room = std::max(rows - 4, 3);
  const int shown = std::max(1, std::min(n, room - 4));
  const int box_h = std::min(shown + 4, std::max(rows - 2, 3));
  const int top = std::max(1, 1 + (rows - 2 - box_h) / 2);
  const int left = (cols - box_w) / 2;

  if (selected < first_shown) first_shown = selected;
  if (selected >= first_shown + shown) first_shown = selected - shown + 1;
  first_shown = std::clamp(first_shown, 0, std::max(0, n - shown));

  attrset(colours_ ? COLOR_PAIR(kBox) : A_NORMAL);
  WINDOW* box_win = subwin(stdscr, box_h, box_w, top, std::max(left, 0));
  if (box_win) {
    box(box_win, 0, 0);
    delwin(box_win);
  }
  attrset(colours_ ? COLOR_PAIR(kBox) | A_BOLD : A_BOLD);
  put_centred(top + 1, left + 1, box_w - 2, q.title);
  const int inner = box_w - 4;
  for (int i = 0; i < shown && first_shown + i < n; ++i) {
    const int index = first_shown + i;
    const bool chosen = index == selected;
    attrset(chosen ? (colours_ ? COLOR_PAIR(kChosen) : A_REVERSE) : (colours_ ? COLOR_PAIR(kBox) : A_NORMAL));
    // The entry after one space, the rest of the row blank, so the highlight spans the box.
    std::string row(static_cast<std::size_t>(std::max(0, inner)), ' ');
    const std::string entry = fit(q.entries[static_cast<std::size_t>(index)], inner - 2);
    if (!entry.empty()) row.replace(1, entry.size(), entry);
    mvaddstr(top + 3 + i, left + 2, row.c_str());
  }
  // More entries than fit: marks on the frame say so.
  attrset(colours_ ? COLOR_PAIR(kBox) : A_NORMAL);
  if (first_shown > 0) mvaddch(top + 2, left + box_w - 3, ACS_UARROW);
  if (first_shown + shown < n) mvaddch(top + 3 + shown, left + box_w - 3, ACS_DARROW);
  refresh();
}

void NcursesMenuScreen::leave_for_way_out(int status) {
  finish();
  throw pc::HostStop{status};
}

// A terminal that has hung up reads as an error at once, not after the wait: tell it from a quiet one.
bool NcursesMenuScreen::terminal_gone() const {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int NcursesMenuScreen::ask(const kit::MenuQuestion& q) {
  if (const int status = way_out_asked()) leave_for_way_out(status);
  if (!open()) return -1;  // no usable terminal: as if Esc, the settings stay as they are
  const int n = static_cast<int>(q.entries.size());
  if (n == 0) return -1;
  int selected = std::clamp(q.selected, 0, n - 1);
  int first_shown = 0;
  // Keys are waited for a little at a time, so that a way out from outside is seen while nobody types.
  timeout(kLookMs);
  bool redraw = true;
  for (;;) {
    if (redraw) draw(q, selected, first_shown);
    redraw = true;
    const int key = getch();
    if (const std::optional<kit::MenuKey> menu_key = terminal_menu_key(key)) {
      const kit::MenuStep step = kit::menu_step(*menu_key, selected, n);
      if (step.done) return step.selected;
      selected = step.selected;
      continue;
    }
    switch (key) {
      case kCtrlC: leave_for_way_out(kEndedByHost);
      case ERR:
        // No key within the look, or a signal: the way out first, then whether the terminal has gone
        // (the menu is then over, with the settings as they are).
        if (const int status = way_out_asked()) leave_for_way_out(status);
        if (terminal_gone()) return -1;
        redraw = false;
        break;
      default: break;  // KEY_RESIZE and anything else: redraw
    }
  }
}

}  // namespace host
