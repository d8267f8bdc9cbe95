#pragma once
// platform/cp437.hpp: code page 437, the character set of the screen cells:
// the glyphs the program draws by name, and their Unicode for a terminal.
#include <cstdint>
#include <string>

namespace platform {
char32_t cp437_to_unicode(uint8_t ch);
// The code page 437 byte of a typed character; 0 when it has none.
uint8_t unicode_to_cp437(char32_t u);
// For terminals without Unicode: the letter of the terminal's line-drawing
// set (the VT100 alternate character set: 'q' a horizontal line, 'a' a
// shade) that stands for a box, shade, block or arrow glyph; 0 for others.
// Double lines become single ones.
char cp437_line_drawing(uint8_t ch);

namespace cp437 {
// Single lines.
inline constexpr uint8_t line_h = 0xC4;  // ─
inline constexpr uint8_t line_v = 0xB3;  // │
inline constexpr uint8_t corner_tl = 0xDA;
inline constexpr uint8_t corner_tr = 0xBF;
inline constexpr uint8_t corner_bl = 0xC0;
inline constexpr uint8_t corner_br = 0xD9;
// Double lines and their joints.
inline constexpr uint8_t dbl_h = 0xCD;  // ═
inline constexpr uint8_t dbl_v = 0xBA;  // ║
inline constexpr uint8_t dbl_tl = 0xC9;
inline constexpr uint8_t dbl_tr = 0xBB;
inline constexpr uint8_t dbl_tee_right = 0xCC;  // ╠
inline constexpr uint8_t dbl_tee_left = 0xB9;   // ╣
inline constexpr uint8_t dbl_tee_down = 0xCB;   // ╦
inline constexpr uint8_t dbl_tee_up = 0xCA;     // ╩
// Double vertical meeting a single horizontal at the bottom corners.
inline constexpr uint8_t dbl_v_single_bl = 0xD3;  // ╙
inline constexpr uint8_t dbl_v_single_br = 0xBD;  // ╜
// Shades.
inline constexpr uint8_t shade_medium = 0xB1;  // ▒

// n cells of one glyph, for writing with the string writers.
inline std::string run(std::size_t n, uint8_t glyph) {
  return std::string(n, static_cast<char>(glyph));
}
}  // namespace cp437

}  // namespace platform
