/*
 * Shows a setup question as a framed box on the text screen and turns the page's taps and scan
 * codes into the index of the chosen entry. The asking loop redraws when the choice moves. Each
 * draw lays out the box and records its place, and the tap lookup reads that record to tell what a
 * cell means, so a question must be drawn before a tap can be judged.
 */
#include "host/web/web_menu_screen.h"

#include <algorithm>
#include <optional>

#include "pc/scan_codes.h"

namespace host {
namespace {

// VGA text attributes: background in the high nibble.
constexpr std::uint8_t kScreen = 0x1F;  // white on blue
constexpr std::uint8_t kTitle = 0x1E;   // yellow on blue
constexpr std::uint8_t kChosen = 0x30;  // black on cyan
constexpr std::uint8_t kHelp = 0x30;

// The page's keys for the menu's (kit/menu.h), by their set-1 make codes: the keypad's own and the grey
// ones, which come after 0xE0, are the same codes.
std::optional<kit::MenuKey> page_menu_key(int key) {
  switch (key) {
    case pc::scan::up: return kit::MenuKey::up;
    case pc::scan::down: return kit::MenuKey::down;
    case pc::scan::home: case pc::scan::page_up: return kit::MenuKey::first;
    case pc::scan::end: case pc::scan::page_down: return kit::MenuKey::last;
    case pc::scan::enter: return kit::MenuKey::confirm;
    case pc::scan::esc: return kit::MenuKey::cancel;
    default: return std::nullopt;
  }
}

// width must not be negative: cast to an unsigned size it would become huge and nothing would be
// cut. The calls here pass at least 38, since the box is never narrower than 44.
std::string fit(const std::string& text, int width) {
  return text.size() > static_cast<std::size_t>(width) ? text.substr(0, static_cast<std::size_t>(width)) : text;
}

}  // namespace

void WebMenuScreen::draw(const kit::MenuQuestion& q, int selected) {
  constexpr int rows = TextScreen::kRows, cols = TextScreen::kColumns;
  screen_.clear(kScreen);
  const std::string title = kit::kMenuTitle;
  screen_.put(0, (cols - static_cast<int>(title.size())) / 2, title, kTitle);
  screen_.fill(rows - 1, 0, cols, u' ', kHelp);
  const std::string help = kit::kMenuHelp;
  screen_.put(rows - 1, (cols - static_cast<int>(help.size())) / 2, help, kHelp);

  int widest = static_cast<int>(q.title.size()) + 4;
  for (const std::string& e : q.entries) widest = std::max(widest, static_cast<int>(e.size()) + 4);
  const int box_w = std::min(std::max(widest + 4, 44), cols);
  const int n = static_cast<int>(q.entries.size());
  // Eight rows are kept free of entries, so at most 17 show at once. Five entries give a box 9
  // rows high with its top at row 8 and its entries on rows 11 to 15.
  const int shown = std::max(1, std::min(n, rows - 8));
  const int box_h = shown + 4;
  const int top = 1 + (rows - 2 - box_h) / 2;
  const int left = (cols - box_w) / 2;
  // Scrolls just far enough from the top to keep the choice in view: with 20 entries, 17 shown and
  // entry 18 selected, 18 - 17 + 1 = 2, so entries 2 to 18 are drawn and the choice is on the last
  // line.
  const int first = std::clamp(selected - shown + 1, 0, std::max(0, n - shown));
  top_ = top;
  left_ = left;
  width_ = box_w;
  first_ = first;
  shown_ = shown;
  count_ = n;

  // The frame in the box-drawing characters of the PC's character set.
  screen_.put(top, left, u"┌" + std::u16string(static_cast<std::size_t>(box_w - 2), u'─') + u"┐", kScreen);
  for (int r = top + 1; r < top + box_h - 1; ++r) {
    screen_.put(r, left, u"│", kScreen);
    screen_.put(r, left + box_w - 1, u"│", kScreen);
  }
  screen_.put(top + box_h - 1, left, u"└" + std::u16string(static_cast<std::size_t>(box_w - 2), u'─') + u"┘",
              kScreen);
  const std::string t = fit(q.title, box_w - 2);
  screen_.put(top + 1, left + 1 + (box_w - 2 - static_cast<int>(t.size())) / 2, t, kScreen);
  const int inner = box_w - 4;
  for (int i = 0; i < shown && first + i < n; ++i) {
    const int index = first + i;
    std::string text = " " + fit(q.entries[static_cast<std::size_t>(index)], inner - 2);
    // Padded to the inner width so that the highlight is a bar across the box, not just behind the
    // words.
    text.resize(static_cast<std::size_t>(inner), ' ');
    screen_.put(top + 3 + i, left + 2, text, index == selected ? kChosen : kScreen);
  }
  if (first > 0) screen_.put(top + 2, left + box_w - 3, u"↑", kScreen);
  // This is the bottom border's row, so the arrow must be put after the frame or the border would
  // cover it.
  if (first + shown < n) screen_.put(top + 3 + shown, left + box_w - 3, u"↓", kScreen);
  screen_.show();
}

WebMenuScreen::Tapped WebMenuScreen::tapped(int cell) const {
  const int row = cell / TextScreen::kColumns, column = cell % TextScreen::kColumns;
  if (column < left_ || column >= left_ + width_) return {};
  // The offset of 3 must match the row where draw puts the first entry.
  const int line = row - (top_ + 3);
  if (line >= 0 && line < shown_ && first_ + line < count_) return {first_ + line, 0};
  if (line == -1 && first_ > 0) return {-1, -1};                     // the arrow above the entries
  if (line == shown_ && first_ + shown_ < count_) return {-1, 1};   // the arrow below them
  return {};
}

int WebMenuScreen::ask(const kit::MenuQuestion& q) {
  const int n = static_cast<int>(q.entries.size());
  if (n == 0) return -1;
  int selected = std::clamp(q.selected, 0, n - 1);
  draw(q, selected);
  for (;;) {
    if (const int cell = taps_(); cell >= 0) {
      const Tapped t = tapped(cell);
      if (t.entry >= 0) {
        if (t.entry != selected) draw(q, t.entry);
        return t.entry;
      }
      if (t.move != 0) {
        selected = std::clamp(selected + t.move, 0, n - 1);
        draw(q, selected);
      }
      continue;
    }
    const int key = keys_();
    if (key < 0) {
      wait_();
      continue;
    }
    // Skipping the prefix lets the code after it decide alone; skipping releases keeps one key
    // press from counting twice.
    if (key == pc::scan::kExtendedPrefix || pc::scan::is_release(static_cast<std::uint8_t>(key))) continue;
    const std::optional<kit::MenuKey> menu_key = page_menu_key(key);
    if (!menu_key) continue;
    const kit::MenuStep step = kit::menu_step(*menu_key, selected, n);
    if (step.done) return step.selected;
    if (step.selected != selected) draw(q, step.selected);
    selected = step.selected;
  }
}

void WebMenuScreen::finish() {
  screen_.clear(TextScreen::kPlain);
  screen_.show();
}

}  // namespace host
