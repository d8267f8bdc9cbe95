#pragma once
// platform/display.hpp: shows the Screen somewhere.  The program calls present() only when it is
// about to wait, so a frame is drawn once however many cells changed.
#include "platform/screen.hpp"

namespace platform {

class Display {
 public:
  virtual ~Display() = default;
  virtual void present(const Screen& s) = 0;
};

// Tests read the Screen itself.
class NullDisplay : public Display {
 public:
  void present(const Screen&) override { ++presents; }
  int presents = 0;
};

}  // namespace platform
