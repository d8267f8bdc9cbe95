// codeplug/schema_radio.cpp: the values of the radio: its identity, the
// radio-wide call-alert-encode flag and the softpots.
#include <algorithm>
#include <map>

#include "codeplug/schema_build.hpp"

namespace codeplug::schema {

using namespace build;

namespace {

std::string softpot_name(std::string_view key) {
  static const std::map<std::string_view, std::string> names = {
      {"vco_bandsplit_1", "VCO bandsplit 1"},
      {"vco_bandsplit_2", "VCO bandsplit 2"},
      {"vco_bandsplit_3", "VCO bandsplit 3"},
      {"vco_bandsplit_4", "VCO bandsplit 4"},
      {"phase", "phase"},
      {"volume", "volume"},
      {"tx_data", "TX data"},
      {"tx_dtmf", "TX DTMF"},
      {"tx_high_speed", "TX high speed"},
      {"tx_connect_tone", "TX connect tone"}};
  return names.at(key);
}

}  // namespace

bool vco_spread_fits(const rab& r) {
  const auto [low, high] = std::minmax_element(r.vco.begin(), r.vco.end());
  return *high - *low <= max_vco_spread;
}
const std::vector<RadioRow>& radio_rows() {
  static const std::vector<RadioRow> rows = [] {
    namespace R = layout::rcb;
    std::vector<RadioRow> out;
    auto identity = [&out](std::string key, std::string name, std::vector<layout::Field> bits,
                           std::function<std::string(const State&)> text) {
      RadioRow r;
      r.key = std::move(key);
      r.name = std::move(name);
      r.section = RadioSection::identity;
      r.bits = std::move(bits);
      r.read_only = true;
      r.text = std::move(text);
      out.push_back(std::move(r));
    };
    identity("model", "Model Number", {{layout::model_code_at, 7, 0}},
             [](const State& cp) { return cp.model_text; });
    identity("serial", "Serial Number", {{layout::serial_at, 7, 0}},
             [](const State& cp) { return cp.codeplug_serial; });
    identity("software_version", "Radio Software Version", {},
             [](const State& cp) { return cp.radio_sw_version; });
    {
      RadioRow r;
      r.key = "call_alert_encode";
      r.name = "CALL ALERT ENCODE";
      r.section = RadioSection::trunking;
      r.bits = {{static_cast<uint16_t>(layout::rsb::three_entry_at + 1), 5, 4}};
      r.feature = Feature::call_alert_enc;
      r.has_feature = true;
      r.text = [](const State& cp) { return yes_no.text_of(cp.call_alert_encode); };
      r.store = [](State& cp, const std::string& t) {
        if (auto c = yes_no.code_of(t)) cp.call_alert_encode = *c;
      };
      r.check = [](const std::string& t) { return list_rule(yes_no, t); };
      out.push_back(std::move(r));
    }
    auto softpot = [&out](std::string key, std::vector<layout::Field> bits, long hi,
                          std::function<int16_t&(rab&)> at) {
      RadioRow r;
      r.name = softpot_name(key);
      r.key = std::move(key);
      r.section = RadioSection::softpots;
      r.bits = std::move(bits);
      r.lo = 0;
      r.hi = hi;
      r.softpot = at;
      r.text = [at](const State& cp) {
        rab values = cp.cur_rab;
        return std::to_string(at(values));
      };
      r.store = [at](State& cp, const std::string& t) {
        if (auto n = parse_decimal(t)) at(cp.cur_rab) = static_cast<int16_t>(*n);
      };
      r.check = [hi](const std::string& t) {
        const auto v = parse_decimal(t);
        if (v && *v >= 0 && *v <= hi) return Verdict::accept(std::to_string(*v));
        return Verdict::reject("FIELD SHOULD BE ONE OF", "0 .. " + std::to_string(hi));
      };
      out.push_back(std::move(r));
    };
    for (int k = 1; k <= 4; ++k)
      softpot("vco_bandsplit_" + std::to_string(k),
              {R::vco_base, R::vco_offsets[static_cast<std::size_t>(k - 1)]}, 31,
              [k](rab& r) -> int16_t& { return r.vco[k]; });
    softpot("phase", {R::phase}, 15, [](rab& r) -> int16_t& { return r.phase; });
    softpot("volume", {R::volume}, 255, [](rab& r) -> int16_t& { return r.volume; });
    softpot("tx_data", {R::tx_data}, 15, [](rab& r) -> int16_t& { return r.tx_data; });
    softpot("tx_dtmf", {R::tx_dtmf}, 15, [](rab& r) -> int16_t& { return r.tx_dtmf; });
    softpot("tx_high_speed", {R::tx_hispeed}, 15, [](rab& r) -> int16_t& { return r.tx_hispeed; });
    softpot("tx_connect_tone", {R::tx_connect}, 15,
            [](rab& r) -> int16_t& { return r.tx_connect; });
    return out;
  }();
  return rows;
}

const RadioRow* find_radio_row(std::string_view key) {
  for (const RadioRow& r : radio_rows())
    if (r.key == key) return &r;
  return nullptr;
}

}  // namespace codeplug::schema
