#pragma once
// Code page 437 glyphs as Unicode, for showing screen cells on a terminal.
#include <cstdint>

namespace platform {
char32_t cp437_to_unicode(uint8_t ch);
// The code page 437 byte of a typed character; 0 when it has none.
uint8_t unicode_to_cp437(char32_t u);
// For terminals without Unicode: the letter of the terminal's line-drawing
// set (the VT100 alternate character set: 'q' a horizontal line, 'a' a
// shade) that stands for a box, shade, block or arrow glyph; 0 for others.
// Double lines become single ones.
char cp437_line_drawing(uint8_t ch);
}  // namespace platform
