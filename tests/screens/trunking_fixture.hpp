#pragma once
// A program at the Change/View menu with a codeplug of a model, and the
// places of the trunking screens' values in the work window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "platform/keyboard.hpp"

namespace trunking_fixture {

using testing_support::VirtualPc;
namespace scan = platform::scan;

struct TrunkPc {
  explicit TrunkPc(int model = 5) : TrunkPc(codeplug_fixture::make_image(model)) {}
  // tweak changes the database after the codeplug is in memory.
  explicit TrunkPc(const codeplug::Image& img,
                   std::function<void(codeplug::State&)> tweak = nullptr) {
    pc.at_main_menu(img).checkpoint([this, tweak] {
      if (tweak) tweak(pc.app->cp);
      before = pc.app->cp;
    });
    pc.keys.fn(4);  // the Change/View menu
  }
  platform::ScriptKeyboard& keys() { return pc.keys; }
  codeplug::sys_rec& rec(int n) { return pc.app->cp.rdb[n]; }
  // The value of the field labelled label at col, row of the work window.
  std::string value(int col, int row, std::string_view label, int width) const {
    return pc.work_text(col + static_cast<int>(label.size()), row, width);
  }
  std::string status1() const { return pc.app->ui.status_line1; }
  std::string status2() const { return pc.app->ui.status_line2; }
  TrunkPc& up() { return key(scan::up); }
  TrunkPc& down() { return key(scan::down); }
  TrunkPc& key(uint8_t scan_code) {
    pc.keys.ext(scan_code);
    return *this;
  }
  TrunkPc& check(std::function<void()> f) {
    pc.keys.checkpoint(std::move(f));
    return *this;
  }

  VirtualPc pc;
  codeplug::State before;  // the state as the screens were opened
};

}  // namespace trunking_fixture
