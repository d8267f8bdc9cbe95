#pragma once
// A whole program on virtual backends: virtual clock, scripted keys with
// checkpoints, the screen in memory, counted beeps and a temporary working
// directory with drives A to E.  run() starts the main program and returns
// when the script is used up (the program is unwound) or the program ends.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug_fixture.hpp"
#include "platform/machine.hpp"
#include "platform/virtual/script_keyboard.hpp"
#include "platform/virtual/serial_sim.hpp"
#include "platform/virtual/virtual_printer.hpp"
#include "sim/radio.hpp"
#include "state/app.hpp"

namespace testing_support {

struct ProgramEnded {
  int status;
};

// The bytes of a file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& p);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Keeps the screen of every present() while recording: what a screen shows
// during a pause (a status text before it is cleared) is gone by the next
// key wait, where checkpoints look.
class RecordingDisplay : public platform::NullDisplay {
 public:
  void present(const platform::Screen& s) override {
    NullDisplay::present(s);
    if (recording) frames.push_back(s);
  }
  bool recording = false;
  std::vector<platform::Screen> frames;
};

struct HarnessOptions {
  bool legend_file = true;   // the shipped flines.dta in the working directory
  bool help_files = true;    // the shipped help files in HELP/
  bool install_file = true;  // a default INSTALL.DTA, so start-up goes to the title
  bool radio = true;         // a simulated radio (R40TSE2260_V) on port 1
};

class VirtualPc {
 public:
  explicit VirtualPc(HarnessOptions o = {});
  ~VirtualPc();

  // Runs the main program to its end or to the end of the script.
  struct Result {
    bool program_returned = false;  // run_program returned normally
    bool program_ended = false;     // ended through end_program (abort paths)
    int status = 0;
  };
  Result run();
  // Runs any piece of the program the same way (for screens tested alone).
  template <class F>
  Result run_fn(F&& f);

  // The screen, 1-based like the technician sees it.
  std::string row(int r) const;  // the whole row, 80 characters
  std::string text(int col, int row, int len) const;
  uint8_t attr(int col, int row) const;
  uint8_t ch(int col, int row) const;
  bool shows(std::string_view s) const;  // anywhere on the screen
  std::string dump() const;              // for failure messages
  // The whole screen, 25 lines without trailing blanks, each ending in a
  // line feed: compare it with a golden text.
  std::string screen_text() const;

  // The work window (screen columns 2 to 79, rows 7 to 21), 1-based inside
  // it, as the screens place their texts.
  std::string work_text(int col, int row, int len) const { return text(col + 1, row + 6, len); }
  std::string work_row(int row) const { return text(2, row + 6, 78); }
  // The legend lines shown (rows 24 and 25) and whether they are legend set n.
  std::string legend_upper() const { return row(24); }
  std::string legend_lower() const { return row(25); }
  bool shows_legend(int n) const;

  // Starts the program, passes the title screen and puts img into memory as
  // a read from a file (or the radio) leaves it, so that the next keys of
  // the script act on the main menu.
  platform::ScriptKeyboard& at_main_menu(const codeplug::Image& img,
                                         const codeplug_fixture::Source& s = {});

  int beeps() const { return speaker.count; }
  std::filesystem::path home() const { return dir.path(); }
  std::filesystem::path drive(char letter) const {
    return dir.path() / "drives" / std::string(1, letter);
  }
  void write_file(const std::filesystem::path& p, std::string_view bytes) const;
  std::string read_file(const std::filesystem::path& p) const;

  TempDir dir;
  platform::VirtualClock clock;
  platform::ScriptKeyboard keys{clock};
  RecordingDisplay display;
  platform::CountingSpeaker speaker;
  platform::Disk disk;
  platform::Memory memory;
  platform::Machine machine;
  platform::VirtualPrinter printer{&clock};  // the machine's printer
  // The simulated radio on port 1, on the virtual clock; attach_radio()
  // puts a fresh one of another model there.
  std::unique_ptr<sim::Radio> radio;
  std::unique_ptr<platform::SimulatedLine> line;
  sim::Radio& attach_radio(int model_code = 5);
  std::unique_ptr<App> app;
};

template <class F>
VirtualPc::Result VirtualPc::run_fn(F&& f) {
  Result r;
  try {
    f(*app);
    r.program_returned = true;
  } catch (const platform::ScriptKeyboard::ScriptEnd&) {
  } catch (const ProgramEnded& e) {
    r.program_ended = true;
    r.status = e.status;
  }
  return r;
}

// The legend file shipped with the program.
std::string shipped_legend_file();
// The installation file of the default settings.
std::string default_install_file();

}  // namespace testing_support
