#pragma once
// platform/speaker.hpp: the PC speaker: one short tone per beep.
namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void beep() = 0;
};

class SilentSpeaker : public Speaker {
 public:
  void beep() override {}
};

// Tests count the beeps.
class CountingSpeaker : public Speaker {
 public:
  void beep() override { ++count; }
  int count = 0;
};

}  // namespace platform
