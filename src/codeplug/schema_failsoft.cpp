// codeplug/schema_failsoft.cpp: the values of the failsoft screen.
#include "codeplug/schema_build.hpp"

namespace codeplug::schema::build {

// ---- The failsoft screen -------------------------------------------------------

void failsoft_rows(std::vector<Row>& rows) {
  constexpr Section F = Section::failsoft;
  {
    Row r = base("FAILSOFT...............", F, Codec::choice, 11, false,
                 {S::failsoft_fleet, S::failsoft_subfleet});
    r.choices_for = [](const SysRef& v) { return &failsoft_list_of(v); };
    r.text = [](const SysRef& v) { return failsoft_list_of(v).text_of(v.rec().failsoft_type); };
    r.store = [](const SysRef& v, const std::string& t) {
      if (auto c = failsoft_list_of(v).code_of(t)) v.rec().failsoft_type = static_cast<uint8_t>(*c);
    };
    r.check = [](const SysRef& v, const std::string& t) {
      return list_rule(failsoft_list_of(v), t);
    };
    r.kept = {member(
        &sys_rec::failsoft_type, 0,
        BitCodec{{{S::failsoft_subfleet, 1}, {S::failsoft_fleet, 0}}, {0, 1, 2, 1}, {}, {}})};
    r.printed = [](const SysRef& v) {
      const sys_rec& r = v.rec();
      const bool by_subfleet = v.has(Feature::failsoft_by_subfleet);
      const char* type = "???????????";
      if (r.failsoft_type == fs_none) type = "None";
      if (r.failsoft_type == fs_by_fleet) type = "By Fleet";
      if (r.failsoft_type == fs_by_subfleet && by_subfleet) type = "By Subfleet";
      return one(std::string("Failsoft Type............................... ") + type);
    };
    rows.push_back(std::move(r));
  }
  {
    Row r = channel_row(
        "FAILSOFT CHANNEL.......", F,
        {{S::failsoft_chan, 6, 0}, {static_cast<uint16_t>(S::failsoft_chan + 1), 7, 5}},
        [](const sys_rec& r) { return static_cast<int>(r.failsoft_chan); },
        [](sys_rec& r, int n) {
          if (r.failsoft_type == fs_by_fleet) r.failsoft_chan = static_cast<int16_t>(n);
        });
    r.check = [](const SysRef& v, const std::string& t) {
      if (platform::parse_fixed(t)) return check_channel_text(t, v.rec().channel_type);
      return Verdict::reject("FIELD SHOULD BE A NUMBER or", "\"DISABLED\"");
    };
    r.shown = [](const SysRef& v) { return v.rec().failsoft_type == fs_by_fleet; };
    r.shown_when = "with failsoft BY FLEET";
    r.kept = {member(&sys_rec::failsoft_chan, 0)};
    r.printed = [](const SysRef& v) {
      return one("Failsoft Channel(MHZ)....................... " +
                 print_mhz(v.rec().failsoft_chan, v.rec().channel_type));
    };
    rows.push_back(std::move(r));
  }
  for (int k = 1; k <= 6; ++k) {
    std::string label = "FAILSOFT SUBFLEET CHAN-A..";
    label[23] = static_cast<char>('A' + k - 1);
    const auto at = static_cast<uint16_t>(S::failsoft_sub_chan + 2 * (k - 1));
    Row r = base(label, F, Codec::channel, 8, true,
                 {byte_at(at), byte_at(static_cast<uint16_t>(at + 1))});
    r.lo = 0;
    r.hi = 1023;
    r.text = [k](const SysRef& v) -> std::string {
      const sys_rec& rec = v.rec();
      if (rec.failsoft_sub_chan[k] == disabled || rec.subfleet[k] == disabled) return "DISABLED";
      return freq_text(rec.failsoft_sub_chan[k], rec.channel_type);
    };
    r.store = [k](const SysRef& v, const std::string& t) {
      sys_rec& rec = v.rec();
      if (rec.failsoft_type != fs_by_subfleet) return;
      if (trim(t) == "DISABLED") {
        if (rec.subfleet[k] != disabled) rec.failsoft_sub_chan[k] = disabled;
      } else if (auto n = channel_of(t, rec.channel_type)) {
        rec.failsoft_sub_chan[k] = static_cast<int16_t>(*n);
      }
    };
    r.check = [k](const SysRef& v, const std::string& t) {
      const sys_rec& rec = v.rec();
      if (rec.subfleet[k] == disabled)
        return Verdict::reject("The Subfleet is disabled!", "Cannot be edited .");
      if (platform::parse_fixed(t)) return check_channel_text(t, rec.channel_type);
      if (trim(t) == "DISABLED") return Verdict::accept("DISABLED");
      return Verdict::reject("FIELD SHOULD BE A NUMBER or", "\"DISABLED\"");
    };
    r.shown = [](const SysRef& v) {
      return v.rec().failsoft_type == fs_by_subfleet && v.has(Feature::failsoft_by_subfleet);
    };
    r.shown_when = "with failsoft BY SUBFLEET, DISABLED while subfleet_" +
                   std::string(1, static_cast<char>('a' + k - 1)) + " is";
    r.kept = {{[k](const sys_rec& r) { return static_cast<int>(r.failsoft_sub_chan[k]); },
               [k](sys_rec& r, int n) { r.failsoft_sub_chan[k] = static_cast<int16_t>(n); },
               disabled,
               {}}};
    r.printed = [k](const SysRef& v) {
      const int ch = v.rec().failsoft_sub_chan[k];
      return one(std::string("Failsoft Subfleet Channel ") + static_cast<char>('A' + k - 1) +
                 "(MHZ)............ " +
                 (ch == disabled ? std::string("Disabled") : print_mhz(ch, v.rec().channel_type)));
    };
    rows.push_back(with_feature(std::move(r), Feature::failsoft_by_subfleet));
  }
}

}  // namespace codeplug::schema::build
