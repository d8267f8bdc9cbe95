// Reading the codeplug from the simulated radio: what the technician sees
// on the way, what reached the radio, and what is in memory afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "transfer/codeplug_read.hpp"
#include "ui/ui.hpp"
#include "xfer_radio_fixture.hpp"

using namespace xfer_fixture;
using sim::Fault;

namespace {

// The counter's numbers stand at columns 47 and 53 of the work window.
std::string block_counter(int k) {
  return "Reading Codeplug Block  " + ui::encint(k, 2, ' ') + " of  8 .";
}

// Back where the menu called: its title and legend, the prompt, a clear
// work area.
void expect_back_in_menu(const VirtualPc& pc) {
  EXPECT_EQ(pc.text(2, 5, 14), "GET/SAVE/PROG ") << pc.dump();
  EXPECT_EQ(pc.text(42, 2, 36), "Press Function Key F1-F10 to Select ");
  EXPECT_EQ(pc.text(42, 3, 20), std::string(20, ' '));
  EXPECT_EQ(pc.text(42, 4, 30), std::string(30, ' '));
  EXPECT_EQ(pc.text(1, 24, 40), pc.app->ui.legend[21].upper.substr(0, 40));
  for (int row = 7; row <= 21; ++row) EXPECT_EQ(pc.text(2, row, 78), std::string(78, ' ')) << row;
}

// F2 of the menu.
void read_radio(App& app) {
  at_menu(app);
  transfer::read_radio_codeplug(app, ui::legend::get_save_program);
}

}  // namespace

TEST(ReadRadio, FullReadFillsTheImageWithTheRadiosBytes) {
  VirtualPc pc;
  pc.display.recording = true;
  codeplug::State& cp = pc.app->cp;
  const auto r = pc.run_fn([](App& app) {
    at_menu(app);
    app.cp.from_disk = true;  // a file was read before
    transfer::read_radio_codeplug(app, ui::legend::get_save_program);
  });
  ASSERT_TRUE(r.program_returned);
  EXPECT_TRUE(cp.codeplug_obtained);
  EXPECT_FALSE(cp.from_disk);
  EXPECT_EQ(cp.codeplug_image, pc.radio->memory());
  EXPECT_EQ(cp.serial_text, "473CFR0815A001");
  EXPECT_EQ(cp.codeplug_serial, "473CFR0815A001");
  EXPECT_EQ(cp.model_text, "R40TSE2260_V");
  EXPECT_EQ(cp.radio_sw_version, " 2.0 ");
  EXPECT_TRUE(codeplug::system_in_use(cp, 1));
  EXPECT_EQ(cp.orig_rab, codeplug::decode_softpots(pc.radio->memory()));

  // Identity, one pass of eight 64-byte reads, closed.
  const std::vector<uint8_t> want = {op_read, op_read, op_read_radio, op_finish, op_prepare,
                                     op_read, op_read, op_read,       op_read,   op_read,
                                     op_read, op_read, op_read,       op_finish};
  EXPECT_EQ(opcodes(*pc.radio), want);
  const auto reads = pc.radio->commands_of(op_read);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(reads[2 + k].address, 64 * k);
    EXPECT_EQ(reads[2 + k].count, 64);
  }

  // The block counter went through every block with the scale behind it.
  int cells = -1;
  for (int k = 1; k <= 8; ++k) {
    const platform::Screen* f = frame_with(pc, 24, 14, block_counter(k));
    ASSERT_NE(f, nullptr) << "block " << k;
    EXPECT_GT(scale_cells(*f), cells) << "block " << k;
    cells = scale_cells(*f);
    EXPECT_EQ(text(*f, 2, 5, 24), "GET/SAVE/PROG:READ RADIO");
    EXPECT_EQ(text(*f, 31, 8, 19), "READ RADIO CODEPLUG");
    EXPECT_EQ(text(*f, 42, 2, 21), "Reading Codeplug ....");
    EXPECT_EQ(text(*f, 42, 3, 13), "Please wait..");
  }
  const platform::Screen* done = status_frame(pc, "Codeplug Read Complete");
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(text(*done, 24, 14, 35), "      Codeplug Data downloaded.    ");
  EXPECT_EQ(scale_cells(*done), 61);  // up to the right-hand tick
  EXPECT_EQ(text(*done, 42, 5, 10), std::string(10, ' '));
  EXPECT_EQ(text(*done, 21, 3, 19), "Model: R40TSE2260_V");
  EXPECT_EQ(text(*done, 1, 24, 30), pc.app->ui.legend[10].upper.substr(0, 30));

  expect_back_in_menu(pc);
  EXPECT_EQ(pc.text(21, 3, 19), "Model: R40TSE2260_V");
  EXPECT_EQ(pc.beeps(), 0);
}

TEST(ReadRadio, AFailedBlockOrPrepareStopsTheReadAndLosesTheOldCodeplug) {
  struct Case {
    const char* what;
    int frames_before;  // frames the radio answers before it falls silent
    int blocks_read;
    int scale;
    int prepares, reads;  // commands taken, the five attempts of a failure included
  };
  const Case cases[] = {
      {"block 5", 3 + 2 + 4, 4, 30, 1, 2 + 4 + 5},
      {"prepare", 3, 0, 0, 5, 2},  // its open is sent after the failed close
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    pc.display.recording = true;
    codeplug::State& cp = pc.app->cp;
    codeplug::Image earlier;
    earlier.fill(0x5A);
    cp.codeplug_image = earlier;
    cp.codeplug_obtained = true;
    pc.radio->inject({.fault = Fault::no_response, .after = c.frames_before});
    pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows("> NO RESPONSE <")) << pc.dump(); }).fn(10);
    const auto r = pc.run_fn(read_radio);
    ASSERT_TRUE(r.program_returned);
    EXPECT_TRUE(pc.keys.script_done());
    EXPECT_FALSE(cp.codeplug_obtained);
    EXPECT_EQ(cp.codeplug_image, earlier);
    EXPECT_EQ(cp.model_text, std::string(12, ' '));

    for (int k = 1; k <= c.blocks_read + 1 && c.blocks_read > 0; ++k)
      EXPECT_NE(frame_with(pc, 24, 14, block_counter(k)), nullptr) << k;
    EXPECT_EQ(frame_with(pc, 24, 14, block_counter(c.blocks_read + 2)), nullptr);
    const platform::Screen* failed = status_frame(pc, "Codeplug Read Failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(pc.app->ui.scale_pos, c.scale);
    EXPECT_EQ(scale_cells(*failed), c.scale > 0 ? c.scale + 1 : 0);
    EXPECT_EQ(text(*failed, 21, 3, 19), "Model:             ");

    // Nothing after the failure: no finish_radio.
    EXPECT_EQ(pc.radio->count(op_prepare), c.prepares);
    EXPECT_EQ(pc.radio->count(op_read), c.reads);
    if (c.blocks_read > 0) {
      EXPECT_EQ(pc.radio->count(op_finish), 1);
    }
    expect_back_in_menu(pc);
  }
}

TEST(ReadRadio, UnknownModelAndUnsupportedVersionOnlyWarn) {
  struct Case {
    const char* what;
    int model_code;
    const char* version;
    const char* warning;  // line 2 of the warning window
    const char* model_text;
  };
  const Case cases[] = {
      {"model code 0", 0, " 2.0 ", "This radio has an UNKNOWN MODEL NUMBER !!!", "????????????"},
      {"version 3.1", 5, " 3.1 ", "This Radio Software Version is NOT SUPPORTED.", "R40TSE2260_V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    pc.attach_radio(c.model_code);
    pc.radio->set_sw_version(c.version);
    pc.keys.checkpoint([&] {
      EXPECT_EQ(pc.text(9, 10, static_cast<int>(std::string(c.warning).size())), c.warning)
          << pc.dump();
      EXPECT_EQ(pc.text(21, 3, 19), std::string("Model: ") + c.model_text);
      EXPECT_TRUE(pc.radio->commands_of(op_prepare).empty());  // before the blocks
    });
    pc.keys.keys(" ");
    const auto r = pc.run_fn(read_radio);
    ASSERT_TRUE(r.program_returned);
    EXPECT_TRUE(pc.keys.script_done());
    const codeplug::State& cp = pc.app->cp;
    EXPECT_TRUE(cp.codeplug_obtained);
    EXPECT_EQ(cp.model_text, c.model_text);
    EXPECT_EQ(cp.radio_sw_version, c.version);
    EXPECT_EQ(cp.codeplug_image, pc.radio->memory());
    EXPECT_EQ(pc.radio->count(op_read), 2 + 8);
    // An unknown model is read as the six-position model it most likely is.
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(codeplug::system_in_use(cp, n)) << n;
  }
}

TEST(ReadRadio, AFailedIdentityReadShowsItsWindowAndReadsNoBlock) {
  struct Case {
    const char* what;
    sim::FaultPlan fault;
    const char* serial_text;  // after the failure
  };
  const Case cases[] = {
      {"serial number", {.fault = Fault::nack, .after = 0}, " "},
      {"model number", {.fault = Fault::nack, .after = 1}, "473CFR0815A001"},
      {"software version", {.fault = Fault::nack, .opcode = op_read_radio}, "473CFR0815A001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    pc.display.recording = true;
    pc.radio->inject(c.fault);
    pc.keys.checkpoint([&] {
      EXPECT_TRUE(pc.shows("> NACK ERROR <")) << pc.dump();
      EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[24].upper.substr(0, 30));
    });
    pc.keys.fn(10);
    const auto r = pc.run_fn(read_radio);
    ASSERT_TRUE(r.program_returned);
    EXPECT_TRUE(pc.keys.script_done());
    const codeplug::State& cp = pc.app->cp;
    EXPECT_FALSE(cp.codeplug_obtained);
    EXPECT_EQ(cp.model_text, std::string(12, ' '));
    EXPECT_EQ(cp.serial_text, c.serial_text);
    EXPECT_EQ(pc.radio->count(op_prepare), 0);
    EXPECT_EQ(pc.radio->count(op_finish), 0);
    EXPECT_NE(status_frame(pc, "Reading inventory numbers..."), nullptr);
    EXPECT_EQ(status_frame(pc, "Codeplug Read Failed"),
              nullptr);  // the blocks' screen never opened
    EXPECT_EQ(pc.text(21, 3, 19), "Model:             ");
    expect_back_in_menu(pc);
  }
}

TEST(ReadRadio, NoMemoryForTheWorkingImage) {
  VirtualPc pc;
  pc.memory.set_budget(100);
  const auto r = pc.run_fn(read_radio);
  ASSERT_TRUE(r.program_returned);
  EXPECT_EQ(pc.text(2, 7, 23), "Could not be Allocated ");
  EXPECT_TRUE(pc.radio->commands().empty());
  EXPECT_FALSE(pc.app->cp.codeplug_obtained);
}

// A read whose block checksums fail is read once more, every block of it
// confirmed; when the second read fails them too, F7 and F8 refuse the codeplug with the window of
// the damaged block, and nothing reaches the disk or the radio.
TEST(ReadRadio, ABrokenBlockChecksumIsReadAgainThenRefused) {
  namespace L = codeplug::layout;
  struct Case {
    const char* what;
    int at;             // byte flipped in the radio before the read
    bool second_good;   // put right between the two reads
    const char* shown;  // the refusal's text; nullptr: not refused
  } cases[] = {
      {"korb, noise on the first read", 0x1D3, true, nullptr},
      {"korb, both reads", 0x1D3, false, "Invalid Checksum found in KORB Mode Table of Codeplug."},
      {"radio configuration", L::radio_config_at + 3, false,
       "Invalid Checksum found in Radio Configuration Block of"},
      {"system 1", L::system_block_at(1) + 2, false, "Invalid Checksum found in System 1 Block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    const codeplug::Image good = pc.radio->memory();
    pc.radio->memory()[static_cast<std::size_t>(c.at)] ^= 0x40;
    std::unique_ptr<Wire> wire;
    // Identity (3 commands), the pass (close, open, 8 reads, close): the second
    // read starts with the 15th command.
    if (c.second_good)
      insert_wire(pc, wire, Wire::Fault::none, 14).then = [&good](sim::Radio& r) {
        r.memory() = good;
      };
    pc.keys.keys(" ").fn(3).fn(2).checkpoint([&] {
      // Identity, one whole read, then a second one that confirms every
      // block by reading it twice.
      EXPECT_EQ(pc.radio->count(op_read), 2 + 8 + 16);
      EXPECT_TRUE(pc.app->cp.codeplug_obtained);
      if (c.second_good) {
        EXPECT_EQ(pc.app->cp.codeplug_image, good);
      }
      pc.radio->clear_log();
    });
    for (int key : {7, 8}) {
      pc.keys.fn(key).checkpoint([&] {
        if (c.shown) {
          EXPECT_TRUE(pc.shows(c.shown)) << pc.dump();
          EXPECT_FALSE(pc.shows("PRESS <Y> TO REPROGRAM"));
        } else {
          EXPECT_FALSE(pc.shows("WARNING")) << pc.dump();
        }
      });
      if (!c.shown && key == 7) pc.keys.keys(std::string(12, '\b') + "GOOD").enter();
      if (c.shown) pc.keys.fn(10);
    }
    pc.keys.checkpoint([&] { EXPECT_EQ(pc.text(2, 5, 14), "GET/SAVE/PROG ") << pc.dump(); });
    pc.run();
    if (c.shown) {
      EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{});
      EXPECT_EQ(pc.radio->count(op_write), 0);
    } else {
      EXPECT_EQ(pc.radio->count(op_write), 10);
      EXPECT_EQ(pc.radio->memory(), good);
    }
  }
}

// Damage a frame's checksum cannot see is caught by reading every block
// twice once the line has needed a retry: before the damage, or after it
// (then the blocks read alone are read again at the end).  Blocks whose
// reads never agree fail the read like a block that never gets through.
TEST(ReadRadio, OnceTheLineHasRetriedEveryBlockIsKeptOnlyWhenTwoReadsAgree) {
  using D = DamagingLine::Damage;
  struct Case {
    const char* what;
    std::vector<DamagingLine::At> damage;
    bool obtained;
  };
  const Case cases[] = {
      {"a retry, then unseen damage", {{0x040, 1, D::seen}, {0x140, 1, D::unseen}}, true},
      {"unseen damage, then a retry", {{0x000, 1, D::unseen}, {0x180, 1, D::seen}}, true},
      {"unseen damage to a confirming read", {{0x040, 1, D::seen}, {0x080, 2, D::unseen}}, true},
      {"reads that never agree",
       {{0x040, 1, D::seen},
        {0x0C0, 1, D::unseen},
        {0x0C0, 2, D::unseen},
        {0x0C0, 3, D::unseen},
        {0x0C0, 4, D::unseen},
        {0x0C0, 5, D::unseen}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    pc.display.recording = true;
    std::unique_ptr<DamagingLine> line;
    insert_line(pc, line, c.damage);
    if (!c.obtained)
      pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows("> CHECKSUM ERROR <")) << pc.dump(); }).fn(10);
    const auto r = pc.run_fn(read_radio);
    ASSERT_TRUE(r.program_returned);
    EXPECT_TRUE(pc.keys.script_done());
    const codeplug::State& cp = pc.app->cp;
    EXPECT_EQ(cp.codeplug_obtained, c.obtained);
    if (c.obtained) {
      EXPECT_EQ(cp.codeplug_image, pc.radio->memory());
      EXPECT_NE(status_frame(pc, "Codeplug Read Complete"), nullptr);
      EXPECT_GT(pc.radio->count(op_read), 2 + 16);  // every block twice, the identity before
    } else {
      EXPECT_NE(status_frame(pc, "Codeplug Read Failed"), nullptr);
    }
    expect_back_in_menu(pc);
  }
}
