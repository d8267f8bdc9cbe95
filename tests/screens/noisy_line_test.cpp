// Many reads and programmings of the simulated radio through a noisy line:
// characters damaged and dropped both ways, bursts of noise, floods.  What a
// programming leaves in the radio is judged against an image worked out here
// from the radio's true memory and the one field edited, never against what
// the program read: a damaged read that reached the radio shows as bytes
// nobody edited.
//
// KVR_NOISE_CYCLES sets the number of cycles (a soak), KVR_NOISE_SEED the
// seed of the noise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "xfer_radio_fixture.hpp"

using namespace xfer_fixture;
using codeplug::Image;

namespace {

long env_or(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The line between the PC's port and the RIB.  Rates are per character.
struct Noise {
  double flip = 0;   // one bit of the character changed
  double drop = 0;   // the character lost
  double burst = 0;  // one to eight random characters come in its place's wake
  double flood = 0;  // towards the PC: a run of up to 300 characters
};

class NoisyLine : public RadioLine {
 public:
  NoisyLine(sim::Radio& radio, uint32_t seed) : RadioLine(radio), rng_(seed) {}
  Noise noise;

  void from_pc(uint8_t ch, int64_t end_us) override {
    if (chance(noise.burst))
      for (int k = burst_length(); k > 0; --k) radio_.from_pc(random_char(), end_us);
    if (chance(noise.drop)) return;
    radio_.from_pc(damaged(ch), end_us);
  }

 private:
  static constexpr int64_t char_us = platform::SimulatedLine::char_us;

  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int burst_length() { return std::uniform_int_distribution<int>(1, 8)(rng_); }
  uint8_t random_char() {
    return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 127)(rng_));
  }
  uint8_t damaged(uint8_t ch) {
    if (!chance(noise.flip)) return ch;
    return static_cast<uint8_t>(ch ^ (1u << std::uniform_int_distribution<int>(0, 6)(rng_)));
  }

  void pass(platform::LineChar c) override {
    if (chance(noise.flood)) {
      const int n = std::uniform_int_distribution<int>(20, 300)(rng_);
      const bool one_char = chance(0.5);
      const uint8_t same = random_char();
      for (int k = 1; k <= n; ++k)
        deliver({{one_char ? same : random_char()}, c.at_us + k * char_us});
    }
    if (chance(noise.burst))
      for (int k = burst_length(); k > 0; --k) deliver({{random_char()}, c.at_us - k * 100});
    if (chance(noise.drop)) return;
    c.c.ch = damaged(c.c.ch);
    deliver(c);
  }

  std::mt19937 rng_;
};

void use_line(VirtualPc& pc, platform::LineDevice& dev) {
  pc.line = std::make_unique<platform::SimulatedLine>(pc.clock, dev);
  pc.machine.serial[0] = pc.line.get();
}

// What programming the edited field into a radio holding `before` writes:
// the radio's own codeplug as a sound read takes it in, the field set, the
// programmed part packed with its checksums.
codeplug::State sound_read(const Image& radio_memory) {
  codeplug::State cp;
  codeplug_fixture::load(
      cp, radio_memory,
      {.from_disk = false,
       .radio_sw_version = std::string(sim::default_sw_version),
       .serial_text = radio::serial_of_bytes({radio_memory.data() + 0x1C0, 14})});
  return cp;
}

Image intended_after(const Image& before, int16_t system_id) {
  codeplug::State cp = sound_read(before);
  cp.rdb[1].system_id = system_id;
  Image packed{};
  codeplug::pack(cp, packed);
  codeplug::compute_checksums(packed);
  Image out = before;
  std::copy(packed.begin() + 0x030, packed.begin() + 0x1C0, out.begin() + 0x030);
  return out;
}

struct Tally {
  int cycles = 0, reads_failed = 0, reads_wrong = 0, refused = 0;
  int programmed = 0, program_failed = 0, left_unchanged = 0, left_intended = 0, left_mixed = 0;
  int not_programmed = 0, mismatches = 0;
  bool clean_cycle_complete = false;
};

// One run of `cycles` read-edit-program cycles.  The noise levels take turns
// from light to heavy; the first cycle runs on a clean line.
Tally run_cycles(VirtualPc& pc, NoisyLine& line, int cycles) {
  Tally t;
  // A reply of a 64-byte block is 143 characters: from about 1% up, most
  // attempts fail, and at the heaviest level few reads get through at all.
  const Noise levels[] = {{0.001, 0.0002, 0.0001, 0.0001},
                          {0.003, 0.0006, 0.0003, 0.0002},
                          {0.01, 0.002, 0.001, 0.0003},
                          {0.03, 0.006, 0.003, 0.0005}};
  platform::ScriptKeyboard& k = pc.keys;
  Image before{}, intended{};
  std::string windows;  // texts of the windows this cycle met
  bool reached_program = false;

  // Every window that waits for F10 is closed, and what it said is kept.
  int closed = 0;  // windows closed in a row
  std::function<void(std::function<void()>)> settle = [&](std::function<void()> next) {
    if (!pc.shows("PRESS <F10> TO EXIT")) {
      closed = 0;
      return next();
    }
    windows += pc.dump();
    if (++closed > 6) {
      ADD_FAILURE() << "a window F10 does not close:\n" << pc.dump();
      return;  // the script ends here
    }
    k.fn(10).checkpoint([&, next] { settle(next); });
  };
  std::function<void()> cycle;
  auto judge = [&] {
    const bool complete = status_frame(pc, "Program Codeplug Complete") != nullptr;
    const Image& now = pc.radio->memory();
    if (complete) {
      ++t.programmed;
      EXPECT_EQ(now, intended) << "cycle " << t.cycles << ": reported complete";
    } else {
      if (reached_program)
        ++t.program_failed;
      else
        ++t.not_programmed;
      for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_TRUE(now[i] == before[i] || now[i] == intended[i])
            << "cycle " << t.cycles << ": byte 0x" << std::hex << i << " is 0x" << int{now[i]}
            << ", was 0x" << int{before[i]} << ", meant 0x" << int{intended[i]};
      if (now == before)
        ++t.left_unchanged;
      else if (now == intended)
        ++t.left_intended;
      else
        ++t.left_mixed;
      if (now != before && now != intended) {
        // A pass cut short by the line leaves the blocks written so far: the
        // technician programs the backup back before going on.
        pc.radio->memory() = before;
      }
    }
    if (windows.find("Invalid Checksum found") != std::string::npos) ++t.refused;
    if (windows.find("do not match") != std::string::npos) ++t.mismatches;
    if (t.cycles == 0) t.clean_cycle_complete = complete && windows.empty();
    ++t.cycles;
    pc.display.recording = false;
    pc.display.frames.clear();
    if (t.cycles < cycles) cycle();
  };
  auto after_program = [&] { settle(judge); };
  auto after_read = [&] {
    if (!pc.app->cp.codeplug_obtained) {
      ++t.reads_failed;
      return judge();  // the radio must be untouched
    }
    const codeplug::State truth = sound_read(before);
    if (pc.app->cp.codeplug_image != truth.codeplug_image) ++t.reads_wrong;
    // The technician types the system ID they want.
    const int16_t id = static_cast<int16_t>(truth.rdb[1].system_id ^ 0x05);
    intended = intended_after(before, id);
    pc.app->cp.rdb[1].system_id = id;
    pc.display.recording = true;
    reached_program = true;
    k.fn(8).checkpoint([&] { settle(after_program); });
  };
  cycle = [&] {
    before = pc.radio->memory();
    intended = before;
    windows.clear();
    reached_program = false;
    line.noise = t.cycles == 0 ? Noise{} : levels[(t.cycles - 1) % std::size(levels)];
    k.fn(2).checkpoint([&] {
      const bool failed = pc.shows("PRESS <F10> TO EXIT");
      settle([&, failed] {
        if (failed) pc.app->cp.codeplug_obtained = false;  // judged as a failed read
        after_read();
      });
    });
  };
  k.keys(" ").fn(3).checkpoint(cycle);
  pc.run();
  return t;
}

TEST(NoisyLine, NoProgrammingChangesAByteNobodyEdited) {
  const int cycles = static_cast<int>(env_or("KVR_NOISE_CYCLES", 300));
  const auto seed = static_cast<uint32_t>(env_or("KVR_NOISE_SEED", 99));
  VirtualPc pc;
  NoisyLine line(*pc.radio, seed);
  use_line(pc, line);

  const Tally t = run_cycles(pc, line, cycles);
  std::printf(
      "noisy line, seed %u: %d cycles; reads failed %d, completed with wrong bytes %d, refused "
      "by F8 %d; programmings complete %d, failed %d (radio unchanged %d, as meant %d, partly "
      "written %d), not started %d (%d of them radio mismatches)\n",
      seed, t.cycles, t.reads_failed, t.reads_wrong, t.refused, t.programmed, t.program_failed,
      t.left_unchanged, t.left_intended, t.left_mixed, t.not_programmed - t.reads_failed,
      t.mismatches);
  EXPECT_EQ(t.cycles, cycles);
  EXPECT_TRUE(t.clean_cycle_complete);
  EXPECT_EQ(t.reads_wrong, 0);  // what F7 would archive is the radio's too
  // Enough of the noisy cycles get through for the run to mean something.
  EXPECT_GE(t.programmed, 1 + cycles / 10);
}

}  // namespace
