// The help viewer: a help file from HELP\ shown 13 lines a page, PgDn and
// PgUp turning the pages and wrapping; at the end of the inventory-numbers
// file the radio's model, serial number and software version.
#include <algorithm>
#include <string>
#include <vector>

#include "codeplug/models.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "report/help.hpp"
#include "state/app.hpp"
#include "state/radio_model.hpp"
#include "state/screen_print.hpp"
#include "ui/menu.hpp"
#include "ui/ui.hpp"

namespace report {

namespace {

constexpr int viewer_legend = ui::legend::help_viewer;
constexpr int error_legend = ui::legend::error_window;
constexpr std::size_t page_lines = 13;
constexpr std::size_t line_chars = 80;
constexpr std::string_view page_break = ".HELP";
constexpr std::string_view inventory_file = "INVENNUM.HLP";

using Page = std::vector<std::string>;

// The lines of a file, with either line end; a line counts up to 80
// characters.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > line_chars) line.resize(line_chars);
    out.push_back(std::move(line));
    at = end + 1;
  }
  return out;
}

}  // namespace

// The pages of the text lines after the header: a page ends at a page
// break or with its 13th line; a break right after a full page is passed
// over.  The end of the file ends the last page, so a break as the last line
// or a short file never makes a page past the end.
std::vector<Page> help_pages(const std::vector<std::string>& lines) {
  std::vector<Page> pages;
  Page current;
  bool just_filled = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == page_break) {
      if (!just_filled) pages.push_back(std::move(current));
      current.clear();
      just_filled = false;
      continue;
    }
    just_filled = false;
    current.push_back(lines[i]);
    if (current.size() == page_lines) {
      pages.push_back(std::move(current));
      current.clear();
      just_filled = true;
    }
  }
  if (!current.empty() || pages.empty()) pages.push_back(std::move(current));
  return pages;
}

namespace {

class Viewer {
 public:
  Viewer(App& app, int legend, int pages, std::string_view file)
      : app_(app), u_(app.ui), legend_(legend), count_(pages), file_(file) {}

  void run();

 private:
  void file_error(std::string_view text);
  void indicator();
  void show(const Page& p);
  void turn_to(int page);
  bool page_keys(bool at_end);  // false when done
  void print();
  void inventory_numbers();
  void leave_to_main();

  App& app_;
  ui::Ui& u_;
  int legend_, count_;
  std::string file_;
  std::string saved_;
  std::vector<Page> pages_;
  int page_ = 1;
};

void Viewer::indicator() {
  auto two = [](int n) {
    std::string s = std::to_string(n);
    if (s.size() < 2) s += ' ';
    return s;
  };
  ui::gotoxy(u_, 55, 15);
  ui::wrstr(u_, "page " + two(page_) + " of " + two(count_));
}

void Viewer::show(const Page& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    ui::gotoxy(u_, 4, static_cast<int>(i) + 2);
    ui::wrstr(u_, p[i]);
  }
}

// A new page number: the work window cleared, the indicator written.  There
// is no page past the file's last.
void Viewer::turn_to(int page) {
  page_ = std::clamp(page, 1, static_cast<int>(pages_.size()));
  ui::window(u_, ui::win_work);
  ui::clrwin(u_);
  indicator();
}

void Viewer::leave_to_main() {
  app_.exit_to_main = true;
  ui::window(u_, ui::win_work);
  ui::clrwin(u_);
}

void Viewer::print() { print_screen(app_, viewer_legend); }

// The page keys: F9 prints, F10 and Esc end the viewer (false); PgDn and
// PgUp turn the page (true).  At the end of the file PgDn wraps to page 1,
// and a one-page file has no page to turn to.
bool Viewer::page_keys(bool at_end) {
  u_.menu_key = ui::k_none;
  for (;;) {
    ui::keyin(u_, u_.menu_key, ui::key_mode::function_keys);
    const ui::key_code k = u_.menu_key;
    if (k == ui::k_f9) {
      print();
    } else if (k == ui::k_f10) {
      return false;
    } else if (k == ui::k_escape) {
      leave_to_main();
      return false;
    } else if ((k == ui::k_pgdn || k == ui::k_pgup) && !(at_end && count_ == 1)) {
      // Going back, or round from the end, clears "END OF HELP FILE".
      if (k == ui::k_pgup || at_end) ui::set_status(u_, "", "");
      if (k == ui::k_pgup)
        turn_to(page_ == 1 ? count_ : page_ - 1);
      else
        turn_to(at_end ? 1 : page_ + 1);
      return true;
    } else {
      ui::beep(u_);
    }
  }
}

void Viewer::file_error(std::string_view text) {
  ui::enter(u_, saved_, "", error_legend);
  u_.status_line2 = std::string(text);
  ui::status(u_);
  u_.menu_key = ui::k_none;
  for (;;) {
    ui::keyin(u_, u_.menu_key, ui::key_mode::function_keys);
    if (u_.menu_key == ui::k_f10) break;
    if (u_.menu_key == ui::k_escape) {
      leave_to_main();
      break;
    }
    ui::beep(u_);
  }
}

void Viewer::inventory_numbers() {
  std::string model, serial, version;
  const codeplug::State& cp = app_.cp;
  if (cp.codeplug_obtained) {
    model = cp.model_text;
    serial = cp.from_disk ? cp.codeplug_serial : cp.serial_text;
    version = cp.radio_sw_version;
  } else {
    ui::set_status(u_, "Reading inventory numbers...", "Please Wait.");
    const radio::Radio r{app_.link, app_.m};
    auto failed = [&] {
      if (app_.link.radio_result == 0) return false;
      radio::show_bus_error(app_.link, app_.link.radio_result);
      return true;
    };
    std::string got = radio::read_model(r);
    if (!failed()) {
      model = got;
      if (codeplug::model_index_of(model) == codeplug::unknown_model_index)
        ui::warning_window(u_, 2);
      got = radio::read_serial(r);
      if (!failed()) {
        serial = got;
        got = radio::read_radio_sw_version(r);
        if (!failed()) {
          version = got;
          if (version != " 1.0 " && version != " 2.0 " && version != "P2.0 ")
            ui::warning_window(u_, 3, version);
        }
      }
    }
  }
  ui::window(u_, ui::win_work);
  ui::normal_colour(u_);
  for (auto [row, text] : {std::pair{4, &model}, {6, &serial}, {7, &version}}) {
    ui::gotoxy(u_, 22, row);
    ui::wrstr(u_, *text);
  }
}

void Viewer::run() {
  const char* suffix = u_.menu_key == ui::k_f6   ? ":KEYBOARD DEFNS"
                       : u_.menu_key == ui::k_f7 ? ":INVENTORY NUMBERS"
                                                 : "";
  u_.menu_key = ui::k_none;
  app_.exit_to_main = false;
  u_.msg_line1 = ui::select_prompt;
  u_.msg_line2.clear();

  const std::string path = "HELP\\" + file_;
  std::string text;
  if (!ui::exist(u_, path) || app_.m.disk.read_all(path, text) != platform::io::ok) {
    file_error("HELP FILE DOES NOT EXIST");
  } else if (const auto lines = lines_of(text); lines.size() < 2) {
    file_error("HELP FILE IS EMPTY");
  } else if (lines[0] != page_break) {
    file_error(".HELP NOT FOUND ON FIRST LINE OF FILE");
  } else {
    pages_ = help_pages(lines);
    ui::enter(u_, saved_, suffix, viewer_legend);
    indicator();
    for (bool going = true; going;) {
      const Page& p = pages_[static_cast<std::size_t>(page_ - 1)];
      show(p);
      if (page_ < static_cast<int>(pages_.size())) {
        going = page_keys(false);
        continue;
      }
      if (file_ == inventory_file) inventory_numbers();
      ui::set_status(u_, "", "END OF HELP FILE");
      going = page_keys(true);
    }
  }
  ui::exit(u_, saved_, app_.exit_to_main ? ui::legend::notice : legend_);
}

}  // namespace

void view_help(App& app, int legend, int pages, std::string_view file) {
  Viewer v(app, legend, pages, file);
  v.run();
}

}  // namespace report
