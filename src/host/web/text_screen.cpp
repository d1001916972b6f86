/*
 * Keeps the text screen as two parallel arrays, characters and attributes, indexed row * kColumns
 * + column. Placed text (put, fill) is clipped and leaves the cursor alone; write runs from the
 * cursor, wrapping and scrolling. Changes reach the page when show hands over both arrays.
 */
#include "host/web/text_screen.h"

#include <algorithm>

#include "host/web/page.h"

namespace host {

void TextScreen::clear(std::uint8_t attr) {
  chars_.fill(u' ');
  attrs_.fill(attr);
  row_ = column_ = 0;
}

void TextScreen::put(int row, int column, const std::u16string& text, std::uint8_t attr) {
  if (row < 0 || row >= kRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    // Text starting left of the screen loses its head: "menu" at column -2 shows "nu" at column 0.
    if (c < 0) continue;
    if (c >= kColumns) break;
    chars_[static_cast<std::size_t>(row * kColumns + c)] = text[i];
    attrs_[static_cast<std::size_t>(row * kColumns + c)] = attr;
  }
}

void TextScreen::put(int row, int column, const std::string& text, std::uint8_t attr) {
  put(row, column, std::u16string(text.begin(), text.end()), attr);
}

void TextScreen::fill(int row, int column, int width, char16_t c, std::uint8_t attr) {
  put(row, column, std::u16string(static_cast<std::size_t>(std::max(width, 0)), c), attr);
}

void TextScreen::scroll() {
  std::copy(chars_.begin() + kColumns, chars_.end(), chars_.begin());
  std::copy(attrs_.begin() + kColumns, attrs_.end(), attrs_.begin());
  std::fill(chars_.end() - kColumns, chars_.end(), u' ');
  std::fill(attrs_.end() - kColumns, attrs_.end(), kPlain);
  row_ = kRows - 1;
}

void TextScreen::write(const std::string& text) {
  for (const char ch : text) {
    if (ch == '\r') {
      column_ = 0;
    } else if (ch == '\n') {
      column_ = 0;
      if (++row_ >= kRows) scroll();
    } else {
      // Wrapping waits for the next character, so 80 characters and a newline advance one row, not
      // two.
      if (column_ >= kColumns) {
        column_ = 0;
        if (++row_ >= kRows) scroll();
      }
      const auto at = static_cast<std::size_t>(row_ * kColumns + column_);
      // Without the unsigned step, a signed char 0xE9 would widen to 0xFFE9, not 0x00E9.
      chars_[at] = static_cast<char16_t>(static_cast<unsigned char>(ch));
      attrs_[at] = kPlain;
      ++column_;
    }
  }
}

void TextScreen::show() const { tonvex_page_text(chars_.data(), attrs_.data()); }

}  // namespace host
