// Texts from outside shown in messages and logs: control characters and bytes that are no
// UTF-8 escaped, everything else as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.hpp"

namespace {

TEST(EscapeControls, ControlsAndBrokenUtf8AreEscapedTheRestIsKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"473CFR0815A001", "473CFR0815A001"},
      {"a b-c_d.yaml \\ ~", "a b-c_d.yaml \\ ~"},
      {std::string("\x1b[2J", 4), "\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
      {"\x7f", "\\x7f"},
      // UTF-8 stays, whatever its length.
      {"\xc3\x84\xc3\x96"
       "12",
       "\xc3\x84\xc3\x96"
       "12"},
      {"\xe2\x82\xac \xf0\x9f\x93\xbb", "\xe2\x82\xac \xf0\x9f\x93\xbb"},
      // The C1 controls, raw or as UTF-8, are escaped.
      {"\x9b"
       "31m",
       "\\x9b31m"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},
      {"\xc2\xa0", "\xc2\xa0"},
      // Broken, cut, overlong and surrogate sequences byte by byte.
      {"\xc3", "\\xc3"},
      {"\xe2\x82", "\\xe2\\x82"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xff", "\\xff"},
  };
  for (const auto& [given, shown] : cases) EXPECT_EQ(platform::escape_controls(given), shown);
}

}  // namespace
