// Damaged installation files: whatever the bytes, a read either fails and
// changes nothing, or gives settings every screen can live with.
#include <gtest/gtest.h>

#include <random>

#include "harness.hpp"
#include "state/installation_file.hpp"

using testing_support::VirtualPc;

// Damages a good installation file in 1500 random ways and reads each result through
// shell::read_install. Each round starts from the defaults plus a marker tag, takes a snapshot,
// reads, and then branches on io_error: after a failure the settings must equal the snapshot,
// after a success they must lie in the ranges checked below.
TEST(InstallFileMutations, AReadFailsCleanlyOrYieldsUsableSettings) {
  const std::string good = testing_support::default_install_file();
  const std::string alphabet = "0123456789 -+\r\nABCEFGZz\t.x";
  // The fixed seed makes a failing round repeatable. Values are reduced with % because the
  // standard fixes the output of mt19937 but not that of its distributions.
  std::mt19937 rng(257);
  int failed = 0, read = 0;
  VirtualPc pc;
  App& app = *pc.app;
  for (int i = 0; i < 1500; ++i) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // An empty text gives position 0, which avoids a modulo by zero and is still valid for
      // insert, erase and resize.
      const std::size_t at = text.empty() ? 0 : rng() % text.size();
      switch (rng() % 4) {
        case 0:  // a character changed
          if (!text.empty()) text[at] = alphabet[rng() % alphabet.size()];
          break;
        case 1:  // a character put in
          text.insert(at, 1, alphabet[rng() % alphabet.size()]);
          break;
        case 2:  // a stretch taken out
          // The length is 0 to 19, and erase stops at the end of the text by itself.
          text.erase(at, rng() % 20);
          break;
        default:  // cut short
          text.resize(at);
          break;
      }
    }
    pc.write_file(pc.home() / "INSTALL.DTA", text);

    shell::install_defaults(app.settings, app.ui.colours);
    app.settings.install_tag = 4242;  // a marker no file here holds
    // Taken after the marker is set and before the read, so a tag stored by a read that then fails
    // shows up as a difference.
    const auto before_settings = app.settings;
    const auto before_colours = app.ui.colours;
    shell::read_install(app);

    // Prints the damaged text with its control characters escaped beside any failure in this
    // round.
    SCOPED_TRACE(testing::PrintToString(text));
    if (app.ui.io_error != 0) {
      ++failed;
      EXPECT_EQ(app.settings.install_tag, before_settings.install_tag);
      EXPECT_EQ(app.settings.data_drive, before_settings.data_drive);
      EXPECT_EQ(app.settings.backup_drive, before_settings.backup_drive);
      EXPECT_EQ(app.settings.rib_port, before_settings.rib_port);
      EXPECT_EQ(app.ui.colours, before_colours);
      EXPECT_FALSE(app.ui.status_line1.empty() && app.ui.status_line2.empty());
      continue;
    }
    ++read;
    const auto& c = app.ui.colours;
    for (int fg :
         {c.status_fg, c.frame_fg, c.normal_fg, c.title_fg, c.message_fg, c.value_fg, c.popup_fg})
      EXPECT_LE(fg, 31);
    EXPECT_LE(c.background, 7);
    for (const auto* d :
         {&app.settings.program_drive, &app.settings.data_drive, &app.settings.backup_drive})
      EXPECT_EQ(d->size(), 1u);
    // The range is symmetric: -32768 is not accepted as a tag.
    EXPECT_GE(app.settings.install_tag, -32767);
    EXPECT_LE(app.settings.install_tag, 32767);
    EXPECT_TRUE(app.settings.monitor_type == "MONOCHROME" ||
                app.settings.monitor_type == "FULL COLOR");
  }
  // Both outcomes were met, or the mutations proved nothing.
  EXPECT_GT(failed, 100);
  // The two counts add up to 1500, so these limits leave room for the mix to shift if the edits
  // change.
  EXPECT_GT(read, 50);
}
