#pragma once
// cli/decoded.hpp: an archive image as the program sees it: the integrity checks, the identity,
// every system with the values the trunking screens show, and the softpots.
#include <string>
#include <vector>

#include "codeplug/schema.hpp"
#include "codeplug/state.hpp"

struct App;

namespace cli {

struct CheckResult {
  std::string name;  // "system 2 part A checksum"
  bool ok = true;
  bool operator==(const CheckResult&) const = default;
};

struct Softpot {
  std::string name;  // "VCO bandsplit 3"
  int current, original;
};

struct DecodedSystem {
  int n = 0;
  bool in_use = false;
  std::vector<codeplug::schema::ShownSection> screens;  // empty when not in use
  // The values the screens hide as the others stand (a failsoft channel
  // under failsoft NONE, ...), by screen; empty when not in use.
  std::vector<codeplug::schema::ShownSection> hidden;
};

struct Decoded {
  std::string model;  // model number, "????????????" for an unknown code
  int model_code = 0;
  std::string serial;
  std::vector<CheckResult> checks;
  std::vector<DecodedSystem> systems;  // 1 to 6
  std::vector<Softpot> softpots;

  bool checks_pass() const;
  std::vector<std::string> failed_checks() const;
};

// The image into the codeplug state cp the way the archive read leaves it
// (model from the image, from disk, unpacked), then the integrity checks of
// it.  With verify, damaged systems then go out of use as the main menu's
// verification puts them; without, every present system is decoded.
Decoded decode(codeplug::State& cp, const codeplug::Image& image, const std::string& file_name,
               bool verify);

// Equal in every value shown and every check.
bool same(const Decoded& a, const Decoded& b);

}  // namespace cli
