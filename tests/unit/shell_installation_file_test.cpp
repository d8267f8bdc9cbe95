// The installation file: exact bytes written, what reading takes, and the
// read and write errors that leave the settings alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "harness.hpp"
#include "state/installation_file.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;

namespace {
// Checks the four lines of INSTALL.DTA (tag, eight colours, three drive letters, two ports) in
// both directions between the disk and the application's settings. The helpers build file text;
// the fixture removes any existing file before each test and supplies recognisable settings. Tests
// then call shell::save_install or shell::read_install and look at io_error, the status lines and
// the settings. A failed call must leave the settings as they were, and a failed save must also
// leave the old file.
std::string f14(int v) {
  std::string s = std::to_string(v);
  // An int is far shorter than 14 characters, so the subtraction cannot wrap: f14(257) is eleven
  // blanks and "257".
  return std::string(14 - s.size(), ' ') + s;
}
std::string colour_line(std::initializer_list<int> vs) {
  std::string s;
  for (int v : vs) s += f14(v);
  return s;
}
// The numbers stand in the member order of ui::Colours, with the background last. This exact set
// is what a read reports as "FULL COLOR"; mono_line below holds the same colours as
// install_defaults.
const std::string full_line = colour_line({15, 12, 14, 11, 15, 15, 15, 1});
const std::string mono_line = colour_line({7, 12, 7, 15, 15, 15, 15, 0});

std::string file(const std::string& l1, const std::string& l2, const std::string& l3,
                 const std::string& l4) {
  return l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n" + l4 + "\r\n";
}

class InstallationFile : public ::testing::Test {
 protected:
  // Must stay the first member: app and path are initialised from it in declaration order.
  VirtualPc pc;
  App& app = *pc.app;
  std::filesystem::path path = pc.home() / "INSTALL.DTA";

  void SetUp() override { std::filesystem::remove(path); }

  // Settings that differ from the defaults and from every file below.
  void odd_settings() {
    // The ports are the defaults swapped, so a mix-up of the two, or a fall back to the defaults,
    // is noticed.
    auto& s = app.settings;
    s.install_tag = 99;
    s.program_drive = "A";
    s.data_drive = "D";
    s.backup_drive = "E";
    s.rib_port = 2;
    s.modem_port = 1;
    s.monitor_type = "FULL COLOR";
    s.settings_loaded = true;
    // These colours do not match the "FULL COLOR" type set above. A read would therefore change
    // the type to "MONOCHROME", which makes an unwanted update visible.
    app.ui.colours = {1, 2, 3, 4, 5, 6, 9, 3};
  }
  void expect_odd_settings(const std::string& why) {
    const auto& s = app.settings;
    EXPECT_EQ(s.install_tag, 99) << why;
    // Joined in the order of the file's third line (program, data, backup), so one comparison also
    // catches swapped drives.
    EXPECT_EQ(s.program_drive + s.data_drive + s.backup_drive, "ADE") << why;
    EXPECT_EQ(s.rib_port, 2) << why;
    EXPECT_EQ(s.modem_port, 1) << why;
    EXPECT_EQ(s.monitor_type, "FULL COLOR") << why;
    EXPECT_EQ(app.ui.colours, (ui::Colours{1, 2, 3, 4, 5, 6, 9, 3})) << why;
  }
};
}  // namespace

TEST_F(InstallationFile, DefaultsAreMonochromeOnDriveB) {
  odd_settings();
  // Cleared so that the check below proves install_defaults itself sets the flag.
  app.settings.settings_loaded = false;
  shell::install_defaults(app.settings, app.ui.colours);
  const auto& s = app.settings;
  EXPECT_EQ(s.install_tag, 257);
  EXPECT_EQ(s.program_drive + s.data_drive + s.backup_drive, "BBB");
  EXPECT_EQ(s.rib_port, 1);
  EXPECT_EQ(s.modem_port, 2);
  EXPECT_EQ(s.monitor_type, "MONOCHROME");
  EXPECT_TRUE(s.settings_loaded);
  EXPECT_EQ(app.ui.colours, (ui::Colours{7, 12, 7, 15, 15, 15, 15, 0}));
}

TEST_F(InstallationFile, SavesFourLinesOfRightAlignedFieldsAndReadsThemBack) {
  odd_settings();
  // The lowest tag a read accepts, used to show that the sign survives the round trip.
  app.settings.install_tag = -32767;
  shell::save_install(app);
  EXPECT_EQ(app.ui.io_error, 0);
  // Numbers are right-aligned in 14 columns, so "-32767" has eight blanks before it. The drive
  // letters stand without padding, and the RIB port comes before the modem port.
  std::string want = "        -32767\r\n" + colour_line({1, 2, 3, 4, 5, 6, 9, 3}) + "\r\nADE\r\n" +
                     std::string(13, ' ') + "2" + std::string(13, ' ') + "1\r\n";
  EXPECT_EQ(pc.read_file(path), want);
  EXPECT_EQ(app.ui.status_line1, "Saving Install File ...");
  // A successful save leaves its progress text on the status line but keeps no message for the
  // setup screen.
  EXPECT_TRUE(app.settings.saved_status1.empty());
  // The new text is written under this temporary name first; none may remain once the save is
  // done.
  EXPECT_FALSE(std::filesystem::exists(pc.home() / "INSTALL.TMP"));

  // Overwrites the settings in memory, so the values checked next can only have come from the
  // file.
  shell::install_defaults(app.settings, app.ui.colours);
  shell::read_install(app);
  EXPECT_EQ(app.ui.io_error, 0);
  EXPECT_EQ(app.settings.install_tag, -32767);
  EXPECT_EQ(app.settings.program_drive + app.settings.data_drive + app.settings.backup_drive,
            "ADE");
  EXPECT_EQ(app.settings.rib_port, 2);
  EXPECT_EQ(app.ui.colours, (ui::Colours{1, 2, 3, 4, 5, 6, 9, 3}));
  // The file has no field for the monitor type; a read works it out from the colours, and "FULL
  // COLOR" set before the save is lost.
  EXPECT_EQ(app.settings.monitor_type, "MONOCHROME");  // not the full colour set
}

TEST_F(InstallationFile, MonitorTypeComesFromTheColourLine) {
  struct Case {
    std::string line;
    const char* want;
  } cases[] = {
      {full_line, "FULL COLOR"},
      {"15 12 14 11 15 15 15 1", "FULL COLOR"},  // free format
      {mono_line, "MONOCHROME"},
      {colour_line({15, 12, 14, 11, 15, 15, 15, 0}), "MONOCHROME"},  // background changed by hand
      {colour_line({15, 12, 14, 12, 15, 15, 15, 1}), "MONOCHROME"},  // title changed
      {colour_line({15, 12, 10, 11, 15, 15, 15, 1}), "MONOCHROME"},  // normal changed
  };
  for (const auto& c : cases) {
    // Only the colour line differs between cases, so a change of type can have no other cause.
    pc.write_file(path, file(f14(257), c.line, "CBB", f14(1) + f14(2)));
    shell::read_install(app);
    EXPECT_EQ(app.ui.io_error, 0) << c.line;
    EXPECT_EQ(app.settings.monitor_type, c.want) << c.line;
  }
  // The last case has a single colour changed. The type falls to "MONOCHROME", yet the colours are
  // kept and not replaced by the monochrome set.
  EXPECT_EQ(app.ui.colours,
            (ui::Colours{15, 12, 10, 11, 15, 15, 15, 1}));  // colours as the file says
}

TEST_F(InstallationFile, FreeFormatReading) {
  // tabs and blanks before numbers, text after the values, lone LF line ends,
  // no line end after the last line
  pc.write_file(path, "\t 300 tag\n15 12 14 11 15 15 15 1 colours\nDEA and more\n  2 1");
  // Starts from a tag and drives other than those in the file, so the checks on them show that the
  // read really stored something.
  odd_settings();
  shell::read_install(app);
  EXPECT_EQ(app.ui.io_error, 0);
  // A blank ends the number and the rest of the line is ignored. Letters directly after the
  // digits, as in "257x", are an error in the next test.
  EXPECT_EQ(app.settings.install_tag, 300);
  EXPECT_EQ(app.settings.program_drive + app.settings.data_drive + app.settings.backup_drive,
            "DEA");
  EXPECT_EQ(app.settings.rib_port, 2);
  EXPECT_EQ(app.settings.modem_port, 1);
  EXPECT_EQ(app.settings.monitor_type, "FULL COLOR");
}

TEST_F(InstallationFile, ReadErrorsChangeNoSetting) {
  // A good port line, so that cases using it fail for the one defect they are named after.
  const std::string ports = f14(1) + f14(2);
  struct Case {
    const char* name;
    std::string bytes;
    const char* line2;
  } cases[] = {
      {"missing last line", f14(257) + "\r\n" + full_line + "\r\nCBB\r\n", "Data Format error."},
      {"empty file", "", "Data Format error."},
      {"letter for a number", file(f14(257), full_line, "CBB", f14(1) + "             X"),
       "Data Format error."},
      {"number run into letters", file("257x", full_line, "CBB", ports), "Data Format error."},
      {"colour out of range",
       file(f14(257), colour_line({15, 12, 14, 11, 15, 15, 32, 1}), "CBB", ports),
       "Data Format error."},
      {"background out of range",
       file(f14(257), colour_line({15, 12, 14, 11, 15, 15, 15, 8}), "CBB", ports),
       "Data Format error."},
      {"negative colour",
       file(f14(257), colour_line({15, 12, 14, 11, 15, 15, 15, -1}), "CBB", ports),
       "Data Format error."},
      {"seven colours", file(f14(257), colour_line({15, 12, 14, 11, 15, 15, 15}), "CBB", ports),
       "Data Format error."},
      {"tag out of range", file(f14(32768), full_line, "CBB", ports), "Data Format error."},
      {"two drives", file(f14(257), full_line, "CB", ports), "Data Format error."},
      {"one port", file(f14(257), full_line, "CBB", f14(1)), "Data Format error."},
  };
  for (const auto& c : cases) {
    pc.write_file(path, c.bytes);
    // Set again for each case, so a setting changed by one bad file cannot hide or cause a failure
    // in the next.
    odd_settings();
    // Emptied so that the messages checked below must come from this read and not from the case
    // before.
    app.ui.status_line1 = app.ui.status_line2 = "";
    shell::read_install(app);
    EXPECT_NE(app.ui.io_error, 0) << c.name;
    EXPECT_EQ(app.ui.status_line1, "Error reading install file.") << c.name;
    EXPECT_EQ(app.ui.status_line2, c.line2) << c.name;
    // The message is also kept in the settings, apart from the live status lines, for the setup
    // screen to show later.
    EXPECT_EQ(app.settings.saved_status1, "Error reading install file.") << c.name;
    EXPECT_EQ(app.settings.saved_status2, c.line2) << c.name;
    // Several defects sit in the last line, after a valid tag, colours and drives. That the tag is
    // still 99 and the drives "ADE" shows that nothing is stored until the whole file has been
    // accepted.
    expect_odd_settings(c.name);
  }
}

TEST_F(InstallationFile, MissingFileIsAReadErrorToo) {
  odd_settings();
  // SetUp has removed the file, so there is nothing to open.
  shell::read_install(app);
  EXPECT_EQ(app.ui.status_line1, "Error reading install file.");
  EXPECT_EQ(app.ui.status_line2, "File Not Found.");
  expect_odd_settings("missing file");
  // a good read afterwards clears what was kept for the setup screen
  pc.write_file(path, testing_support::default_install_file());
  // Follows a failed read on purpose: success has to clear both kept messages, or the setup screen
  // would go on showing an old error.
  shell::read_install(app);
  EXPECT_EQ(app.ui.io_error, 0);
  EXPECT_TRUE(app.settings.saved_status1.empty());
  EXPECT_TRUE(app.settings.saved_status2.empty());
}

TEST_F(InstallationFile, AWriteErrorKeepsTheSettingsAndTheOldFile) {
  const std::string old = testing_support::default_install_file();
  pc.write_file(path, old);
  // the new file cannot be made (a directory stands in its way)
  std::filesystem::create_directory(pc.home() / "INSTALL.TMP");
  odd_settings();
  shell::save_install(app);
  EXPECT_NE(app.ui.io_error, 0);
  EXPECT_EQ(app.ui.status_line1, "Error writing to Install file.");
  EXPECT_EQ(app.ui.status_line2, "Invalid File Name.");
  EXPECT_EQ(app.settings.saved_status1, "Error writing to Install file.");
  EXPECT_EQ(app.settings.saved_status2, "Invalid File Name.");
  expect_odd_settings("after the failed write");
  // The failure comes while making the temporary file, before INSTALL.DTA is touched, so the old
  // contents must match byte for byte.
  EXPECT_EQ(pc.read_file(path), old);
}

TEST_F(InstallationFile, NoInstallFileCanBeWrittenOverADirectory) {
  // Here the final name is blocked and not the temporary one, so the save cannot put its new file
  // in place.
  std::filesystem::create_directory(path);
  odd_settings();
  shell::save_install(app);
  EXPECT_EQ(app.ui.status_line1, "Error writing to Install file.");
  EXPECT_EQ(app.ui.status_line2, "Invalid File Name.");
  expect_odd_settings("after the failed write");
  // The failed save must not leave its temporary file behind.
  EXPECT_FALSE(std::filesystem::exists(pc.home() / "INSTALL.TMP"));
}

TEST_F(InstallationFile, ReadOnlyDirectory) {
  namespace fs = std::filesystem;
  // Replaces all permission bits: the directory can be listed and entered, but no file can be
  // created or renamed in it.
  fs::permissions(pc.home(), fs::perms::owner_read | fs::perms::owner_exec);
  // The super-user writes into read-only directories; the disk then plays
  // the directory an ordinary user would meet.
  if (::access(pc.home().c_str(), W_OK) == 0) pc.disk.set_read_only_dir(0, true);
  odd_settings();
  shell::save_install(app);
  EXPECT_EQ(app.ui.status_line1, "Error writing to Install file.");
  EXPECT_EQ(app.ui.status_line2, "Protected File (write protected?).");
  expect_odd_settings("read-only directory");
  // Gives the owner write access again, without which an ordinary user could not delete the files
  // in this directory. The checks above are EXPECTs, so this line is reached even when one fails.
  fs::permissions(pc.home(), fs::perms::owner_all);
}
