#pragma once
// Code page 437 glyphs as Unicode, for showing screen cells on a terminal.
#include <cstdint>

namespace platform {
char32_t cp437_to_unicode(uint8_t ch);
// The code page 437 byte of a typed character; 0 when it has none.
uint8_t unicode_to_cp437(char32_t u);
}  // namespace platform
