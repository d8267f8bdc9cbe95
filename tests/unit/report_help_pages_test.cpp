// The page rule of help files as a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/help.hpp"

namespace {
// Feeds report::help_pages small help files built from a table and compares the number of lines on
// each page it returns. This helper puts the leading .HELP line in front of a body, so the table
// holds only what follows it; the other helpers make numbered lines and join the pieces.
std::vector<std::string> file(std::vector<std::string> body) {
  body.insert(body.begin(), ".HELP");
  return body;
}
std::vector<std::string> lines(const char* prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}
// Takes its left side by value, so a chain of pieces grows a copy and page_break stays one line
// long for the next case.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::vector<std::string> page_break = {".HELP"};
}  // namespace

TEST(HelpPages, ThePageRule) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    std::vector<std::size_t> sizes;  // lines of each page
  };
  // A page holds at most 13 lines. With 13 lines, two breaks and one more line, the first break is
  // passed over, the second closes an empty page, and the sizes are {13, 0, 1}.
  const std::vector<Case> cases = {
      {"one line", {"A"}, {1}},
      {"thirteen lines are one page", lines("A", 13), {13}},
      {"the fourteenth line starts page 2", lines("A", 14), {13, 1}},
      {"a break right after a full page is passed over",
       lines("A", 13) + page_break + lines("B", 2),
       {13, 2}},
      {"a break after a short page ends it", lines("A", 3) + page_break + lines("B", 1), {3, 1}},
      {"two breaks in a row make an empty page",
       lines("A", 2) + page_break + page_break + lines("C", 1),
       {2, 0, 1}},
      {"a full page, its passed break, then two breaks",
       lines("A", 13) + page_break + page_break + lines("B", 1),
       {13, 0, 1}},
      {"text after a full page clears the pass",
       lines("A", 13) + lines("B", 1) + page_break + page_break,
       {13, 1, 0}},
      {"a break as the last line makes no page", lines("A", 2) + page_break, {2}},
      {"a break alone is one empty page", page_break, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pages = report::help_pages(file(c.body));
    std::vector<std::size_t> sizes;
    for (const auto& p : pages) sizes.push_back(p.size());
    EXPECT_EQ(sizes, c.sizes);
  }
}
