#pragma once
// cli/report.hpp: the decoded codeplug as text and JSON, and the difference of two archive images.
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/decoded.hpp"

namespace cli {

// `product`: the radio family's name the printout heads with.
void write_show_text(std::ostream& out, const std::string& product, const std::string& file,
                     const Decoded& d);
void write_show_json(std::ostream& out, const std::string& product, const std::string& file,
                     const Decoded& d);

// One value that differs: where is "identity", "check", "softpot" or
// "system N"; screen is the trunking screen's title for a screen field.
struct Change {
  std::string where, screen, name, a, b;
};
// Differing bytes first to last that belong to no value; or one byte of a value whose bits
// (a mask) differ and no value tells.
struct ByteRange {
  int first, last;
  int bits = 0;  // 0: the whole bytes
};
struct Difference {
  std::vector<Change> changes;
  std::vector<ByteRange> bytes;  // the differing bits no value tells
  bool equal() const { return changes.empty() && bytes.empty(); }
};

// Decodes both images (damaged systems included) and compares them value by
// value; every differing bit is told: by a value (two codes of one text as
// both codes), by the check or the bytes a checksum covers, or as a byte.
// Two images are equal only when every byte is.  Both are decoded in `scratch` (decode), which
// holds b's afterwards.
Difference compare(codeplug::State& scratch, const codeplug::Image& a, const codeplug::Image& b);

void write_diff_text(std::ostream& out, const Difference& d);
void write_diff_json(std::ostream& out, const Difference& d);

}  // namespace cli
