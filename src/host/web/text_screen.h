// An 80 x 25 colour text screen as VGA text mode shows one: the setup menu is drawn on it, and the show's
// output (the banner) is written to it the way DOS writes to the console. The page draws its cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace host {

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr std::uint8_t kPlain = 0x07;  // light grey on black, the console's colours

  TextScreen() { clear(kPlain); }

  void clear(std::uint8_t attr);
  // Text at a place, cut at the right edge (ASCII, and the box-drawing characters given as UTF-16).
  void put(int row, int column, const std::u16string& text, std::uint8_t attr);
  void put(int row, int column, const std::string& text, std::uint8_t attr);
  void fill(int row, int column, int width, char16_t c, std::uint8_t attr);
  // Console output at the cursor: CR, LF (as CR LF, as DOS's console does) and scrolling at the bottom.
  void write(const std::string& text);
  void move_cursor(int row, int column) {
    row_ = row;
    column_ = column;
  }
  // Hands the cells to the page.
  void show() const;

  char16_t char_at(int row, int column) const { return chars_[static_cast<std::size_t>(row * kColumns + column)]; }
  std::uint8_t attr_at(int row, int column) const { return attrs_[static_cast<std::size_t>(row * kColumns + column)]; }

 private:
  void scroll();
  std::array<char16_t, kColumns * kRows> chars_{};
  std::array<std::uint8_t, kColumns * kRows> attrs_{};
  int row_ = 0, column_ = 0;
};

}  // namespace host
