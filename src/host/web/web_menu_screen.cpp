#include "host/web/web_menu_screen.h"

#include <algorithm>

namespace host {
namespace {

// VGA text attributes: background in the high nibble.
constexpr std::uint8_t kScreen = 0x1F;  // white on blue
constexpr std::uint8_t kTitle = 0x1E;   // yellow on blue
constexpr std::uint8_t kChosen = 0x30;  // black on cyan
constexpr std::uint8_t kHelp = 0x30;

// Set 1 make codes of the keys the menu answers (the keypad's own and the grey ones, which come after
// 0xE0, are the same codes).
constexpr int kEsc = 0x01, kEnter = 0x1C, kUp = 0x48, kDown = 0x50, kHome = 0x47, kEnd = 0x4F, kPageUp = 0x49,
              kPageDown = 0x51;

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
  const int shown = std::max(1, std::min(n, rows - 8));
  const int box_h = shown + 4;
  const int top = 1 + (rows - 2 - box_h) / 2;
  const int left = (cols - box_w) / 2;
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
    text.resize(static_cast<std::size_t>(inner), ' ');
    screen_.put(top + 3 + i, left + 2, text, index == selected ? kChosen : kScreen);
  }
  if (first > 0) screen_.put(top + 2, left + box_w - 3, u"↑", kScreen);
  if (first + shown < n) screen_.put(top + 3 + shown, left + box_w - 3, u"↓", kScreen);
  screen_.show();
}

WebMenuScreen::Tapped WebMenuScreen::tapped(int cell) const {
  const int row = cell / TextScreen::kColumns, column = cell % TextScreen::kColumns;
  if (column < left_ || column >= left_ + width_) return {};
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
    if (key == 0xE0 || (key & 0x80)) continue;  // prefixes and releases
    const int before = selected;
    switch (key) {
      case kUp: selected = std::max(0, selected - 1); break;
      case kDown: selected = std::min(n - 1, selected + 1); break;
      case kHome: case kPageUp: selected = 0; break;
      case kEnd: case kPageDown: selected = n - 1; break;
      case kEnter: return selected;
      case kEsc: return -1;
      default: break;
    }
    if (selected != before) draw(q, selected);
  }
}

void WebMenuScreen::finish() {
  screen_.clear(TextScreen::kPlain);
  screen_.show();
}

}  // namespace host
