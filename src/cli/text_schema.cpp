// PROVISIONAL: a few values written out until the codeplug schema is merged;
// this file then iterates the schema's rows instead.
#include "cli/text_schema.hpp"

#include <cstdio>

#include "codeplug/fleetmap.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "ui/validate.hpp"

namespace cli::text {

namespace {

bool always(const codeplug::State&) { return true; }
bool shown_always(const codeplug::State&, int) { return true; }

std::string hex(long v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*lX", digits, v);
  return b;
}

Value hex_value(std::string key, int digits, int16_t codeplug::sys_rec::*m) {
  Value v{std::move(key), std::to_string(digits) + " hex digits", always, shown_always,
          [digits, m](const codeplug::State& cp, int n) { return hex(cp.rdb[n].*m, digits); },
          [digits, m](codeplug::State& cp, int n, const std::string& t) {
            const auto v = ui::parse_hex(t);
            if (t.size() != static_cast<std::size_t>(digits) || !v)
              return Verdict::reject("FIELD SHOULD BE A " + std::to_string(digits) + " DIGIT",
                                     "HEX NUMBER");
            cp.rdb[n].*m = static_cast<int16_t>(*v);
            return Verdict::accept();
          },
          true};
  return v;
}

}  // namespace

const Schema& codeplug_schema() {
  static const Schema schema = [] {
    Schema s;
    Group general{"general", {}};
    general.values.push_back(
        {"size_code", "A .. K, M, O or Q", always, shown_always,
         [](const codeplug::State& cp, int n) {
           return std::string(1, codeplug::size_code_letter(cp.rdb[n].size_code));
         },
         [](codeplug::State& cp, int n, const std::string& t) {
           if (t.size() != 1 || std::string_view("ABCDEFGHIJKMOQ").find(t[0]) == std::string::npos)
             return Verdict::reject("SIZE CODE SHOULD BE ONE OF", "A .. K OR M OR O OR Q");
           cp.rdb[n].size_code = static_cast<int16_t>(t[0] - 'A');
           return Verdict::accept();
         },
         false});
    general.values.push_back(hex_value("fleet", 3, &codeplug::sys_rec::fleet_id));
    general.values.push_back(hex_value("individ_id", 3, &codeplug::sys_rec::indiv_id));
    general.values.push_back(
        {"timeout_timer", "0 .. 255", always, shown_always,
         [](const codeplug::State& cp, int n) { return std::to_string(cp.rdb[n].timeout_timer); },
         [](codeplug::State& cp, int n, const std::string& t) {
           const auto v = ui::parse_decimal(t);
           if (!v || *v < 0 || *v > 255)
             return Verdict::reject("FIELD SHOULD BE ONE OF", "0 .. 255");
           cp.rdb[n].timeout_timer = static_cast<int16_t>(*v);
           return Verdict::accept();
         },
         false});
    general.values.push_back(
        {"phone_enable", "Y or N",
         [](const codeplug::State& cp) {
           return codeplug::has_feature(cp.model_text, codeplug::Feature::phone);
         },
         shown_always,
         [](const codeplug::State& cp, int n) { return std::string(cp.rdb[n].phone ? "Y" : "N"); },
         [](codeplug::State& cp, int n, const std::string& t) {
           if (t != "Y" && t != "N") return Verdict::reject("one of Y, N");
           cp.rdb[n].phone = t == "Y" ? 1 : 0;
           return Verdict::accept();
         },
         false});
    s.system.push_back(std::move(general));
    s.softpots.push_back(
        {"phase", "0 .. 15", always, shown_always,
         [](const codeplug::State& cp, int) { return std::to_string(cp.cur_rab.phase); },
         [](codeplug::State& cp, int, const std::string& t) {
           const auto v = ui::parse_decimal(t);
           if (!v || *v < 0 || *v > 15) return Verdict::reject("0 .. 15");
           cp.cur_rab.phase = cp.orig_rab.phase = static_cast<int16_t>(*v);
           return Verdict::accept();
         },
         false});
    s.put_in_use = [](codeplug::State& cp, int n) {
      codeplug::mark_in_use(cp, n);
      cp.rdb[n].block_marker = 31;
      return Verdict::accept();
    };
    s.put_out_of_use = [](codeplug::State& cp, int n) {
      codeplug::mark_not_in_use(cp, n);
      cp.rdb[n].block_marker = 0;
    };
    return s;
  }();
  return schema;
}

}  // namespace cli::text
