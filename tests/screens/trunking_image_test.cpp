// What the trunking screens do to the codeplug: looking changes nothing,
// an edit changes only its own bytes, and a confirmed edit reaches the
// radio through programming.
#include <gtest/gtest.h>

#include <random>

#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "sim/default_codeplug.hpp"
#include "trunking/screens.hpp"
#include "trunking_fixture.hpp"

using namespace trunking_fixture;
using codeplug::Image;

namespace {

Image packed(codeplug::State cp) {
  Image out{};
  codeplug::pack(cp, out);
  return out;
}

std::vector<Image> images() {
  std::vector<Image> out;
  for (int model = 1; model <= sim::model_count; ++model)
    out.push_back(sim::default_codeplug(model));
  std::mt19937 rng(350);
  for (int i = 0; i < 14; ++i) {
    Image img;
    for (auto& b : img) b = static_cast<uint8_t>(rng());
    img[codeplug::layout::model_code_at] = static_cast<uint8_t>(1 + i % sim::model_count);
    sim::fix_checksums(img);
    out.push_back(img);
  }
  return out;
}

// Every screen, every system: the selector goes round once, then F10.
TEST(TrunkingImage, LookingAtEveryScreenAndSystemChangesNothing) {
  for (const Image& img : images()) {
    VirtualPc pc;
    codeplug_fixture::load(pc.app->cp, img);
    const codeplug::State before = pc.app->cp;
    const bool emergency =
        codeplug::has_feature(before.model_text, codeplug::Feature::emergency_screen);
    const int screens = emergency ? 4 : 3;
    for (int s = 0; s < screens; ++s) {
      for (int i = 0; i < 6; ++i) pc.keys.ext(scan::up);
      pc.keys.fn(10);
    }
    pc.run_fn([&](App& app) {
      trunking::run_general(app, 4);
      trunking::run_failsoft(app, 4);
      trunking::run_subfleet(app, 4);
      if (emergency) trunking::run_emergency(app, 4);
    });
    EXPECT_TRUE(pc.keys.script_done()) << before.model_text;
    EXPECT_EQ(pc.app->cp.rdb, before.rdb) << before.model_text;
    EXPECT_EQ(pc.app->cp.invalid_systems, before.invalid_systems);
    EXPECT_EQ(packed(pc.app->cp), packed(before)) << before.model_text;
  }
}

// A change made and undone still asks for confirmation; Y stores nothing new.
TEST(TrunkingImage, ConfirmingUnchangedValuesChangesNothing) {
  for (int model = 1; model <= sim::model_count; ++model) {
    VirtualPc pc;
    codeplug_fixture::load(pc.app->cp, sim::default_codeplug(model));
    const codeplug::State before = pc.app->cp;
    // General: VALID SYSTEM off and on again; subfleets: the first row up and
    // down again.
    pc.keys.tab().ext(scan::up).ext(scan::up).fn(10).keys("Y");
    pc.keys.tab().ext(scan::up).ext(scan::down).fn(10).keys("Y");
    pc.run_fn([&](App& app) {
      trunking::run_general(app, 4);
      trunking::run_subfleet(app, 4);
    });
    EXPECT_TRUE(pc.keys.script_done()) << model;
    EXPECT_EQ(pc.app->cp.rdb, before.rdb) << model;
    EXPECT_EQ(packed(pc.app->cp), packed(before)) << model;
  }
}

// Timeout timer of system 1 typed: only its byte differs.
TEST(TrunkingImage, AnEditChangesOnlyItsOwnBytes) {
  for (int model = 1; model <= sim::model_count; ++model) {
    VirtualPc pc;
    codeplug_fixture::load(pc.app->cp, sim::default_codeplug(model));
    const codeplug::State before = pc.app->cp;
    // TIMEOUT TIMER is the 12th selectable field on every model.
    for (int i = 0; i < 11; ++i) pc.keys.tab();
    pc.keys.keys("123").enter().fn(10).keys("Y");
    pc.run_fn([&](App& app) { trunking::run_general(app, 4); });
    EXPECT_EQ(pc.app->cp.rdb[1].timeout_timer, 123) << model;
    const Image a = packed(before), b = packed(pc.app->cp);
    const int at = codeplug::layout::system_block_at(1) + codeplug::layout::sys::timeout_timer;
    for (int i = 0; i < codeplug::image_size; ++i)
      if (i != at) {
        EXPECT_EQ(a[i], b[i]) << model << " byte " << i;
      }
    EXPECT_EQ(b[at], 123);
  }
}

}  // namespace
