// The help files shipped in data/HELP: each must have exactly the page count its callers pass,
// since the viewer does not count pages itself, and must be a DOS text the viewer can show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kBreak = ".HELP";
constexpr int kPageLines = 13;
constexpr size_t kMaxLine =
    75;  // written from column 4 of the work window, which ends at column 78

struct DosLines {
  std::vector<std::string> lines;
  std::string fault;  // empty when every line ends in CR LF and no CR or LF stands alone
};

DosLines split_dos(const std::string& text) {
  DosLines r;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      r.lines.push_back(line);
      line.clear();
      ++i;
    } else if (c == '\r' || c == '\n') {
      r.fault = "bare CR or LF in line " + std::to_string(r.lines.size() + 1);
      return r;
    } else {
      line += c;
    }
  }
  if (!line.empty()) r.fault = "last line without CR LF";
  return r;
}

struct Pages {
  int count = 0;
  int empty = 0;
};

// The viewer's page rule over the lines after the header: a page ends at a page break or with its
// 13th line; a break right after a page that ended by its 13th line is passed over.
Pages count_pages(const std::vector<std::string>& body) {
  Pages p;
  int lines = 0;
  bool filled = false;
  for (const auto& l : body) {
    if (l == kBreak) {
      if (filled && lines == 0) {
        filled = false;
        continue;
      }
      if (lines == 0) ++p.empty;
      ++p.count;
      lines = 0;
      filled = false;
    } else {
      filled = false;
      if (++lines == kPageLines) {
        ++p.count;
        lines = 0;
        filled = true;
      }
    }
  }
  if (lines > 0) ++p.count;
  return p;
}

std::vector<std::string> text_lines(int n, const std::string& tag = "x") {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(tag + std::to_string(i));
  return v;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

std::filesystem::path help_dir() { return std::filesystem::path(KVR_SOURCE_DIR) / "data" / "HELP"; }

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Shipped {
  const char* name;
  int pages;
};

// Every file a caller names, with the page count it passes.
const Shipped kShipped[] = {
    {"mainmenu.hlp", 12}, {"config.hlp", 4},  {"disksv.hlp", 1},  {"diskrd.hlp", 1},
    {"load.hlp", 2},      {"display.hlp", 3}, {"system.hlp", 10}, {"sysemg.hlp", 6},
    {"sysfsft.hlp", 3},   {"sublist.hlp", 6}, {"service.hlp", 4}, {"vco.hlp", 7},
    {"phase.hlp", 5},     {"volume.hlp", 4},  {"data.hlp", 5},    {"KEYDEFS.HLP", 2},
    {"INVENNUM.HLP", 1},
};

}  // namespace

TEST(HelpPageRule, CountsPagesAsTheViewerTurnsThem) {
  const std::vector<std::string> brk{kBreak};
  struct Case {
    const char* what;
    std::vector<std::string> body;
    int pages;
    int empty;
  };
  const Case cases[] = {
      {"one short page", text_lines(3), 1, 0},
      {"exactly 13 lines", text_lines(13), 1, 0},
      {"a 14th line starts page 2", text_lines(14), 2, 0},
      {"break after a full page is passed over", join({text_lines(13), brk, text_lines(2)}), 2, 0},
      {"break after a short page ends it", join({text_lines(12), brk, text_lines(2)}), 2, 0},
      {"two breaks after a short page give an empty page",
       join({text_lines(1), brk, brk, text_lines(1)}), 3, 1},
      {"only the first break after a full page is passed over",
       join({text_lines(13), brk, brk, text_lines(1)}), 3, 1},
      {"a break after a full page that then goes on counts again",
       join({text_lines(13), text_lines(2), brk, brk, text_lines(1)}), 4, 1},
  };
  for (const auto& c : cases) {
    Pages p = count_pages(c.body);
    EXPECT_EQ(p.count, c.pages) << c.what;
    EXPECT_EQ(p.empty, c.empty) << c.what;
  }
}

TEST(HelpPageRule, DosLinesNeedCrLfEverywhere) {
  EXPECT_EQ(split_dos(".HELP\r\nab\r\n").lines, (std::vector<std::string>{".HELP", "ab"}));
  EXPECT_TRUE(split_dos(".HELP\r\nab\r\n").fault.empty());
  EXPECT_FALSE(split_dos(".HELP\nab\r\n").fault.empty());
  EXPECT_FALSE(split_dos(".HELP\r\nab").fault.empty());
  EXPECT_FALSE(split_dos(".HELP\r\na\rb\r\n").fault.empty());
}

TEST(HelpFiles, EachHasThePageCountItsCallersPassAndFitsTheViewer) {
  std::set<std::string> expected;
  for (const auto& f : kShipped) {
    SCOPED_TRACE(f.name);
    expected.insert(f.name);
    auto path = help_dir() / f.name;
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    DosLines d = split_dos(read_file(path));
    ASSERT_TRUE(d.fault.empty()) << d.fault;
    ASSERT_GE(d.lines.size(), 2u) << "a header and at least one line";
    EXPECT_EQ(d.lines.front(), kBreak);
    // A break as the last line would send the viewer past the end of the file.
    EXPECT_NE(d.lines.back(), kBreak);
    for (size_t i = 0; i < d.lines.size(); ++i) {
      const auto& l = d.lines[i];
      EXPECT_LE(l.size(), kMaxLine) << "line " << i + 1;
      for (unsigned char c : l) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << i + 1;
    }
    Pages p = count_pages({d.lines.begin() + 1, d.lines.end()});
    EXPECT_EQ(p.count, f.pages);
    EXPECT_EQ(p.empty, 0);
  }
  // Nothing else lies beside them: make run copies the whole folder into the program's home.
  std::set<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(help_dir()))
    found.insert(e.path().filename().string());
  EXPECT_EQ(found, expected);
}

TEST(HelpFiles, InventoryPageLabelsEndBeforeTheNumbers) {
  // The numbers are written at column 22 of rows 4, 6 and 7; page line i stands on row i + 1 from
  // column 4, so a label must fit in 18 characters.
  DosLines d = split_dos(read_file(help_dir() / "INVENNUM.HLP"));
  ASSERT_TRUE(d.fault.empty()) << d.fault;
  for (int row : {4, 6, 7}) {
    size_t line = static_cast<size_t>(row - 1);  // the header is line 0 of the file
    ASSERT_LT(line, d.lines.size());
    const auto& label = d.lines[line];
    EXPECT_NE(label.find_first_not_of(' '), std::string::npos) << "row " << row << " has no label";
    EXPECT_LE(label.size(), 18u) << "row " << row;
  }
}
