/*
 * Assembles a whole machine from virtual devices around a temporary directory, runs the program on
 * it and reads the outcome back from the screen in memory. Both ways of ending early, end_program
 * and a termination signal, throw ProgramEnded; run_fn catches it, so the screen and the files can
 * still be examined afterwards. The termination handler belongs to the process rather than to one
 * VirtualPc, so the constructor installs it and the destructor takes it away.
 */
#include "harness.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/posix/shutdown.hpp"
#include "shell/shell.hpp"

namespace testing_support {

namespace fs = std::filesystem;

// The process id keeps parallel test processes apart and the counter keeps instances within one
// process apart. A directory left under the same name by an earlier process is emptied first.
TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("kvr350-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor, which would end the
  // test process.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string shipped_legend_file() {
  std::ifstream in(std::string(KVR_SOURCE_DIR) + "/data/flines.dta", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string default_install_file() {
  // Right-aligns a number in 14 columns: 257 becomes 11 blanks and three digits. An int has at
  // most 11 characters, so the subtraction cannot wrap.
  auto field = [](int v) {
    std::string s = std::to_string(v);
    return std::string(14 - s.size(), ' ') + s;
  };
  std::string s = field(257) + "\r\n";
  for (int v : {7, 12, 7, 15, 15, 15, 15, 0}) s += field(v);
  s += "\r\nCBB\r\n" + field(1) + field(2) + "\r\n";
  return s;
}

VirtualPc::VirtualPc(HarnessOptions o)
    : disk(dir.path()), machine(display, keys, clock, speaker, disk, memory) {
  for (char c = 'A'; c <= 'E'; ++c) fs::create_directories(drive(c));
  fs::create_directories(dir.path() / "HELP");
  if (o.legend_file) write_file(dir.path() / "flines.dta", shipped_legend_file());
  if (o.help_files)
    std::filesystem::copy(std::filesystem::path(KVR_SOURCE_DIR) / "data" / "HELP",
                          dir.path() / "HELP");
  if (o.install_file) write_file(dir.path() / "INSTALL.DTA", default_install_file());
  machine.end_program = [](int status) { throw ProgramEnded{status}; };
  machine.printer = &printer;
  // A termination signal ends the program as the real one would, by
  // unwinding with its exit status.
  platform::clear_termination();
  // SIGTERM, 15, gives status 143.
  platform::set_terminate_handler([](int sig) { throw ProgramEnded{128 + sig}; });
  if (o.radio) attach_radio();
  app = std::make_unique<App>(machine);
}

sim::Radio& VirtualPc::attach_radio(int model_code) {
  // The old line stays alive until the return, because its settings are copied and its address
  // tells whether the app was using it. An app linked to a different port keeps that one.
  auto old = std::move(line);
  radio = std::make_unique<sim::Radio>(clock, model_code);
  line = std::make_unique<platform::SimulatedLine>(clock, *radio);
  if (old) line->set_settings(old->settings());  // the new radio on the same port
  machine.serial[0] = line.get();
  if (app && app->link.port == old.get()) app->link.port = line.get();
  return *radio;
}

VirtualPc::~VirtualPc() {
  platform::set_terminate_handler({});
  platform::clear_termination();
}

VirtualPc::Result VirtualPc::run() {
  int status = 0;
  Result r = run_fn([&status](App& a) { status = shell::run_program(a); });
  // After a ProgramEnded the status from the exception stands; a script that ran out leaves 0 with
  // both flags false.
  if (r.program_returned) r.status = status;
  return r;
}

std::string VirtualPc::row(int r) const { return machine.screen.row_text(r - 1); }

std::string VirtualPc::text(int col, int row, int len) const {
  return machine.screen.text(col - 1, row - 1, len);
}

uint8_t VirtualPc::attr(int col, int row) const { return machine.screen.at(col - 1, row - 1).attr; }
uint8_t VirtualPc::ch(int col, int row) const { return machine.screen.at(col - 1, row - 1).ch; }

// Searches row by row, so a text that wraps onto the next row is not found.
bool VirtualPc::shows(std::string_view s) const {
  for (int r = 1; r <= 25; ++r)
    if (row(r).find(s) != std::string::npos) return true;
  return false;
}

std::string VirtualPc::screen_text() const {
  std::string out;
  for (int r = 1; r <= 25; ++r) {
    std::string line = row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

bool VirtualPc::shows_legend(int n) const {
  const auto& l = app->ui.legend[static_cast<std::size_t>(n)];
  auto fit = [](std::string s) {
    s.resize(80, ' ');
    return s;
  };
  // The bottom-right cell is written only for the legends that carry an "S".
  return fit(l.upper) == legend_upper() &&
         fit(l.lower).substr(0, 79) == legend_lower().substr(0, 79);
}

platform::ScriptKeyboard& VirtualPc::at_main_menu(const codeplug::Image& img,
                                                  const codeplug_fixture::Source& s) {
  // The checkpoint runs later, during run(), so img and s are captured by value; the default s
  // would be gone by then.
  return keys.keys(" ").checkpoint([this, img, s] { codeplug_fixture::load(app->cp, img, s); });
}

// Keeps trailing blanks, unlike screen_text(), and turns control and non-ASCII bytes into '#', so
// a scale cell of 0xB1 prints as '#'.
std::string VirtualPc::dump() const {
  std::string out;
  for (int r = 1; r <= 25; ++r) {
    std::string line = row(r);
    for (char& c : line)
      if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) c = '#';
    out += line + "\n";
  }
  return out;
}

void VirtualPc::write_file(const fs::path& p, std::string_view bytes) const {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string VirtualPc::read_file(const fs::path& p) const { return file_bytes(p); }

}  // namespace testing_support
