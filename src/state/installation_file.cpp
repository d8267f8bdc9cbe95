// The installation file: defaults, reading and writing "INSTALL.DTA".
#include "state/installation_file.hpp"

#include <array>
#include <string>
#include <vector>

#include "radio/port_setup.hpp"
#include "state/app.hpp"
#include "ui/ui.hpp"

namespace shell {

namespace {
// The new file is written beside the old one and takes its place only when
// it is complete, so a failed save never costs the settings already saved.
constexpr std::string_view temp_file = "INSTALL.TMP";

// What the file holds, read or about to be written.
struct Staging {
  int install_tag = 0;
  ui::Colours colours;
  std::array<char, 3> drives{};  // program, data, backup
  int rib_port = 0, modem_port = 0;
};

// Values of one line: integers in free format (leading blanks skipped),
// single characters; what follows the values is skipped.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  bool integer(int lo, int hi, int& out) {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    bool negative = false;
    if (pos_ < line_.size() && (line_[pos_] == '+' || line_[pos_] == '-'))
      negative = line_[pos_++] == '-';
    long value = 0;
    std::size_t digits = 0;
    for (; pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9'; ++pos_, ++digits)
      if (value <= 99999) value = value * 10 + (line_[pos_] - '0');
    // A number ends at a blank or the end of the line: "12x" is no number.
    if (digits == 0 || (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t'))
      return false;
    if (negative) value = -value;
    if (value < lo || value > hi) return false;
    out = static_cast<int>(value);
    return true;
  }

  bool character(char& c) {
    if (pos_ >= line_.size()) return false;
    c = line_[pos_++];
    return true;
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

// Lines end in CR LF; a lone LF is taken too.  The last line may lack its end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

bool parse(std::string_view text, Staging& s) {
  auto lines = lines_of(text);
  if (lines.size() < 4) return false;
  LineReader l1(lines[0]), l2(lines[1]), l3(lines[2]), l4(lines[3]);
  if (!l1.integer(-32767, 32767, s.install_tag)) return false;
  std::array<int, 8> c{};
  for (std::size_t i = 0; i < 8; ++i)
    if (!l2.integer(0, i < 7 ? 31 : 7, c[i])) return false;
  auto b = [](int v) { return static_cast<uint8_t>(v); };
  s.colours = {b(c[0]), b(c[1]), b(c[2]), b(c[3]), b(c[4]), b(c[5]), b(c[6]), b(c[7])};
  for (char& d : s.drives)
    if (!l3.character(d)) return false;
  return l4.integer(-32767, 32767, s.rib_port) && l4.integer(-32767, 32767, s.modem_port);
}

std::string field14(int v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 14 ? 14 - s.size() : 0, ' ') + s;
}

std::string file_text(const Settings& s, const ui::Colours& c) {
  std::string t = field14(s.install_tag) + "\r\n";
  for (int v : {c.status_fg, c.frame_fg, c.normal_fg, c.title_fg, c.message_fg, c.value_fg,
                c.popup_fg, c.background})
    t += field14(v);
  t += "\r\n" + s.program_drive + s.data_drive + s.backup_drive + "\r\n";
  t += field14(s.rib_port) + field14(s.modem_port) + "\r\n";
  return t;
}

int write_file(platform::Disk& disk, const std::string& text) {
  // Made new, so a link left at the name is removed, never written through.
  disk.remove(temp_file);
  platform::Disk::File f;
  int r = disk.create_new(temp_file, f);
  if (r == platform::io::ok) r = disk.write(f, text.data(), text.size());
  if (r == platform::io::ok) r = disk.flush(f);
  if (f.is_open()) {
    int c = disk.close(f);
    if (r == platform::io::ok) r = c;
  }
  if (r == platform::io::ok) r = disk.rename(temp_file, install_file);
  if (r != platform::io::ok) disk.remove(temp_file);
  return r;
}

// The status lines become the saved ones after an error; otherwise there is
// nothing to keep.
void keep_status(Settings& s, const ui::Ui& u, bool failed) {
  s.saved_status1 = failed ? u.status_line1 : std::string();
  s.saved_status2 = failed ? u.status_line2 : std::string();
}
}  // namespace

void install_defaults(Settings& s, ui::Colours& colours) {
  s.install_tag = 257;
  colours = monochrome_colours;
  s.program_drive = s.data_drive = s.backup_drive = "B";
  s.rib_port = 1;
  s.modem_port = 2;
  s.monitor_type = "MONOCHROME";
  s.settings_loaded = true;
}

void read_install(App& app) {
  ui::Ui& u = app.ui;
  std::string text;
  Staging st;
  u.io_error = app.m.disk.read_all(install_file, text);
  if (u.io_error == platform::io::ok && !parse(text, st)) u.io_error = platform::io::data_format;
  if (ui::iochk(u, 0)) {
    u.status_line1 = "Error reading install file.";
    keep_status(app.settings, u, true);
    return;
  }
  Settings& s = app.settings;
  s.install_tag = st.install_tag;
  u.colours = st.colours;
  s.program_drive = std::string(1, st.drives[0]);
  s.data_drive = std::string(1, st.drives[1]);
  s.backup_drive = std::string(1, st.drives[2]);
  s.rib_port = st.rib_port;
  s.modem_port = st.modem_port;
  const ui::Colours& c = st.colours;
  s.monitor_type =
      c.normal_fg == 14 && c.title_fg == 11 && c.background == 1 ? "FULL COLOR" : "MONOCHROME";
  s.settings_loaded = true;
  keep_status(s, u, false);
}

void save_install(App& app) {
  ui::Ui& u = app.ui;
  const std::string text = file_text(app.settings, u.colours);
  u.status_line1 = "Saving Install File ...";
  ui::status(u);
  u.io_error = write_file(app.m.disk, text);
  const bool failed = ui::iochk(u, 0);
  if (failed) u.status_line1 = "Error writing to Install file.";
  keep_status(app.settings, u, failed);
}

void reinit_rib_port(radio::Radio r, const Settings& s) {
  // The port chosen is in the settings, which is what start-up programs.
  // Once start-up has programmed the link, a new choice moves it at once:
  // both ports back as found, then the radio port again on the new one.
  if (!r.link.uart_initialised) return;
  radio::uart_restore(r);
  radio::uart_init(r, s.rib_port, radio::rib_baud, radio::rib_lcr);
}

}  // namespace shell
