/*
 * Turns a line of UTF-8 text into an anti-aliased coverage mask and pastes such masks into larger
 * ones. The text is decoded to code points, and FreeType renders each glyph at four times the size
 * while a pen position advances. The glyph bitmaps are kept until the ink box of the whole line is
 * known, then added into one large buffer whose 4 x 4 blocks are averaged into the result.
 * FreeType failures that are checked end in a std::runtime_error.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace pictures {

namespace {

constexpr int kSuper = 4;  // rendered at 4 x 4 samples a pixel

const char* font_file(Face f) {
  switch (f) {
    case Face::sans_bold: return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    case Face::sans: return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    case Face::serif_bold: return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    case Face::serif: return "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    case Face::mono_bold: return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
  }
  return "";
}

// The lead byte gives the number of continuation bytes, each adding 6 bits: E2 99 AB starts as 2,
// becomes 0x99, then 0x266B. Input must be well-formed UTF-8, as the bytes are not validated; a
// sequence cut off at the end yields what was read so far.
std::vector<char32_t> decode_utf8(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c < 0xE0 ? 1 : (c < 0xF0 ? 2 : 3));
    char32_t cp = n == 0 ? c : (n == 1 ? (c & 0x1F) : (n == 2 ? (c & 0x0F) : (c & 0x07)));
    ++i;
    for (; n > 0 && i < s.size(); --n, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

struct Library {
  FT_Library lib = nullptr;
  Library() {
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
  }
  ~Library() { FT_Done_FreeType(lib); }
};

// Owns one open face. It must be destroyed before its library, which holds in text_mask: the
// handle is a local, the library lasts as long as the thread.
struct FaceHandle {
  FT_Face face = nullptr;
  FaceHandle(FT_Library lib, const char* path) {
    if (FT_New_Face(lib, path, 0, &face)) throw std::runtime_error(std::string("cannot open font ") + path);
  }
  ~FaceHandle() { FT_Done_Face(face); }
};

// One glyph's coverage at the super-sampled size, placed by its pen position.
struct Placed {
  int left = 0, top = 0, w = 0, h = 0;
  std::vector<std::uint8_t> cov;
};

}  // namespace

Mask text_mask(const std::string& utf8, const TextStyle& style, int margin) {
  thread_local Library library;  // a FreeType library is not to be shared between threads
  FaceHandle fh(library.lib, font_file(style.face));
  FT_Face face = fh.face;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.size * kSuper + 0.5));
  FT_Matrix m;
  // 16.16 fixed point, where 65536 is 1.0. FreeType's y points up, so a positive slant moves the
  // tops of letters right.
  m.xx = static_cast<FT_Fixed>(style.stretch * 65536.0);
  m.xy = static_cast<FT_Fixed>(style.slant * 65536.0);
  m.yx = 0;
  m.yy = 0x10000;
  FT_Set_Transform(face, &m, nullptr);

  std::vector<Placed> glyphs;
  long pen = 0;  // 26.6 fixed point
  FT_UInt previous = 0;
  int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
  for (char32_t cp : decode_utf8(utf8)) {
    const FT_UInt gi = FT_Get_Char_Index(face, cp);
    if (previous && gi && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, gi, FT_KERNING_UNFITTED, &k);
      // FreeType applies the transform to the advance but not to kerning, so the stretch is
      // applied here by hand.
      pen += static_cast<long>(static_cast<double>(k.x) * style.stretch);
    }
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) throw std::runtime_error("glyph");
    const FT_GlyphSlot g = face->glyph;
    Placed p;
    // Only the drawing position drops the fraction; the pen keeps it, so rounding does not add up
    // along the line.
    p.left = static_cast<int>(pen >> 6) + g->bitmap_left;
    p.top = -g->bitmap_top;
    p.w = static_cast<int>(g->bitmap.width);
    p.h = static_cast<int>(g->bitmap.rows);
    p.cov.resize(static_cast<std::size_t>(p.w * p.h));
    // The next load reuses the glyph slot, so the bitmap is copied now. Source rows lie `pitch`
    // bytes apart, which may exceed the width.
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) p.cov[static_cast<std::size_t>(y * p.w + x)] = g->bitmap.buffer[y * g->bitmap.pitch + x];
    // A space has no ink and must not widen the box, but it still moves the pen.
    if (p.w > 0 && p.h > 0) {
      min_x = std::min(min_x, p.left);
      min_y = std::min(min_y, p.top);
      max_x = std::max(max_x, p.left + p.w);
      max_y = std::max(max_y, p.top + p.h);
    }
    pen += g->advance.x + static_cast<long>(style.tracking * kSuper * 64);
    previous = gi;
    glyphs.push_back(std::move(p));
  }
  // Without ink the bounds keep their starting values, and the result is an empty mask with a
  // single pixel inside the margins.
  if (min_x > max_x) return Mask(2 * margin + 1, 2 * margin + 1);

  // Align the ink box to whole output pixels, then average each 4 x 4 block.
  const int ox = min_x - ((min_x % kSuper) + kSuper) % kSuper;
  // The double remainder rounds down for negative values too: -33 gives a remainder of 3 and so
  // -36, where plain division would round toward zero.
  const int oy = min_y - ((min_y % kSuper) + kSuper) % kSuper;
  const int sw = (max_x - ox + kSuper - 1) / kSuper * kSuper;
  const int sh = (max_y - oy + kSuper - 1) / kSuper * kSuper;
  std::vector<int> hi(static_cast<std::size_t>(sw * sh), 0);
  for (const Placed& p : glyphs)
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        int& cell = hi[static_cast<std::size_t>((p.top + y - oy) * sw + (p.left + x - ox))];
        // Neighbouring glyphs may overlap, so their coverage adds up but stops at 255, which keeps
        // the average at or below 1.
        cell = std::min(255, cell + p.cov[static_cast<std::size_t>(y * p.w + x)]);
      }
  Mask out(sw / kSuper + 2 * margin, sh / kSuper + 2 * margin);
  for (int y = 0; y < sh / kSuper; ++y)
    for (int x = 0; x < sw / kSuper; ++x) {
      int sum = 0;
      for (int j = 0; j < kSuper; ++j)
        for (int i = 0; i < kSuper; ++i) sum += hi[static_cast<std::size_t>((y * kSuper + j) * sw + x * kSuper + i)];
      out.at(x + margin, y + margin) = sum / (255.0 * kSuper * kSuper);
    }
  return out;
}

// Parts outside `dst` are clipped. Halves round down: a mask 21 wide centred on 160 covers columns
// 150 to 170.
void stamp_centered(Mask& dst, const Mask& m, int cx, int cy) {
  const int x0 = cx - m.w / 2, y0 = cy - m.h / 2;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const int dx = x0 + x, dy = y0 + y;
      if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
      dst.at(dx, dy) = std::max(dst.at(dx, dy), m.at(x, y));
    }
}

}  // namespace pictures
