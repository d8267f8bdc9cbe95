/*
 * Translates screen bytes to Unicode, typed characters back to bytes, and box glyphs to the
 * letters of a terminal's line-drawing set. The first two share the table of the upper 128 codes,
 * read by index one way and searched the other, so an edit to it changes both directions. The
 * line-drawing lookup stands apart with its own groups. Both lookups that can fail answer 0.
 */
#include "platform/cp437.hpp"

#include <array>
#include <string_view>

namespace platform {

namespace {
// Indexed by the byte itself, for codes below 0x20. Entry 0 is a space, so a zero cell shows as
// blank.
constexpr std::array<char16_t, 32> low = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by the byte less 0x80; the order is the code page's own and must stay.
constexpr std::array<char16_t, 128> high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
}  // namespace

// The four ranges together cover all 256 bytes, so both table indexes stay in bounds. For example
// 0x82 reads high[2], which is U+00E9.
char32_t cp437_to_unicode(uint8_t ch) {
  if (ch < 0x20) return low[ch];
  if (ch < 0x7F) return ch;
  if (ch == 0x7F) return 0x2302;
  return high[ch - 0x80];
}

// Searches only printable ASCII and the upper half. The pictures of codes below 0x20 and of 0x7F
// give 0, so a typed character cannot turn into a control byte.
uint8_t unicode_to_cp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<uint8_t>(u);
  for (int i = 0; i < 128; ++i)
    if (high[i] == u) return static_cast<uint8_t>(0x80 + i);
  return 0;
}

char cp437_line_drawing(uint8_t ch) {
  struct Group {
    char letter;
    std::string_view glyphs;
  };
  static constexpr Group groups[] = {
      {'q', "\xC4\xCD"},                  // horizontal
      {'x', "\xB3\xBA"},                  // vertical
      {'l', "\xDA\xC9\xD5\xD6"},          // top left
      {'k', "\xBF\xBB\xB8\xB7"},          // top right
      {'m', "\xC0\xC8\xD4\xD3"},          // bottom left
      {'j', "\xD9\xBC\xBE\xBD"},          // bottom right
      {'t', "\xC3\xCC\xC6\xC7"},          // tee to the right
      {'u', "\xB4\xB9\xB5\xB6"},          // tee to the left
      {'w', "\xC2\xCB\xD1\xD2"},          // tee down
      {'v', "\xC1\xCA\xCF\xD0"},          // tee up
      {'n', "\xC5\xCE\xD7\xD8"},          // cross
      {'a', "\xB0\xB1\xB2"},              // shades
      {'0', "\xDB\xDC\xDD\xDE\xDF\xFE"},  // blocks
      {'+', "\x10\x1A"},                  // arrows right, left, up, down
      {',', "\x11\x1B"},
      {'-', "\x18\x1E"},
      {'.', "\x19\x1F"},
      {'~', "\x07\xF9\xFA"},  // bullets
      {'f', "\xF8"},          // degree
      {'g', "\xF1"},          // plus or minus
      {'y', "\xF3"},          // less or equal
      {'z', "\xF2"},          // greater or equal
      {'{', "\xE3"},          // pi
      {'}', "\x9C"},          // pound
  };
  // No byte stands in two groups, so their order does not matter. 0xC9 and 0xDA both lie in the
  // group of 'l', which is how a double corner becomes a single one. The cast makes bytes from
  // 0x80 up compare equal to the chars of the strings.
  for (const Group& g : groups)
    if (g.glyphs.find(static_cast<char>(ch)) != std::string_view::npos) return g.letter;
  return 0;
}

}  // namespace platform
