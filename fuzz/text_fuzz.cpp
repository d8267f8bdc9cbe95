// Arbitrary bytes as a codeplug text imported onto a factory codeplug.
// Nothing may crash; a text is either refused, each refusal with a reason,
// or leaves a codeplug whose identity and softpots are the base's and whose
// systems in use pass the checks before programming.
#include <algorithm>
#include <string>

#include "cli/codeplug_text.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "fuzz_target.hpp"
#include "sim/default_codeplug.hpp"
#include "transfer/passes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace cli::text;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int model = size > 0 ? 1 + data[size - 1] % 7 : 5;
  const sim::Memory mem = sim::default_codeplug(model);
  codeplug::Image img;
  std::copy_n(mem.begin(), img.size(), img.begin());
  // As the archive read leaves it.
  codeplug::State cp;
  cp.model_text = codeplug::model_text_of_code(img[codeplug::layout::model_code_at]);
  cp.from_disk = true;
  cp.codeplug_image = img;
  codeplug::unpack(cp, img);
  const codeplug::State base = cp;
  const Identity id = identity_of(cp);

  const auto refusals = apply_text(text, cp, id, ImportRules{});
  for (const Refusal& r : refusals) fuzz_require(!r.why.empty());
  if (!refusals.empty()) return 0;
  fuzz_require(cp.model_text == base.model_text && cp.codeplug_serial == base.codeplug_serial);
  fuzz_require(cp.cur_rab == base.cur_rab);
  fuzz_require(transfer::consistency_problems(cp).empty());
  codeplug::Image out;
  codeplug::pack(cp, out);
  return 0;
}
