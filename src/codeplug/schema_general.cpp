// codeplug/schema_general.cpp: the values of the general screen.
#include "codeplug/schema_build.hpp"

namespace codeplug::schema::build {

// ---- The general screen --------------------------------------------------------

void general_rows(std::vector<Row>& rows) {
  constexpr Section G = Section::general;
  {
    Row r = base("VALID SYSTEM......", G, Codec::choice, 1, false, {byte_at(S::block_marker)});
    r.choices = &yes_no;
    r.text = [](const SysRef& v) { return std::string(v.in_use() ? "Y" : "N"); };
    r.check = [](const SysRef&, const std::string& t) { return list_rule(yes_no, t); };
    rows.push_back(std::move(r));
  }
  {
    const layout::Field hi = byte_at(S::system_id_hi), lo{S::system_id_lo, 5, 0};
    Row r = hex_row("SYSTEM ID......", G, {hi, lo}, &sys_rec::system_id, 4, system_id_rule);
    r.kept = {member(&sys_rec::system_id, 0, BitCodec{{{hi, 8}, {lo, 0}}, {}, {}, {}})};
    r.note = [](const SysRef&) { return std::string("the 3rd 0 .. 3"); };
    prints(r, 1, [](const SysRef& v) {
      return one("System ID.......................... " + print_hex(v.rec().system_id, 4));
    });
    rows.push_back(std::move(r));
  }
  rows.push_back(size_row("SIZE CODE......", G, {S::size_code}, &sys_rec::size_code, true));
  rows.back().kept = {member(&sys_rec::size_code, 0, plain(S::size_code))};
  prints(rows.back(), 2, [](const SysRef& v) {
    return one("Size Code.......................... " +
               std::string(1, size_code_letter(v.rec().size_code)));
  });
  rows.push_back(hex_row("FLEET..........", G,
                         {byte_at(S::unit_id_word), byte_at(S::unit_id_word + 1)},
                         &sys_rec::fleet_id, 3, hex3_rule));
  rows.back().kept = {member(&sys_rec::fleet_id, 0)};
  rows.back().note = fleet_note(&sys_rec::size_code);
  prints(rows.back(), 3, [](const SysRef& v) {
    return one("Fleet ID........................... " + print_hex(v.rec().fleet_id, 3));
  });
  rows.push_back(hex_row("INDIVID ID.....", G,
                         {byte_at(S::unit_id_word), byte_at(S::unit_id_word + 1)},
                         &sys_rec::indiv_id, 3, hex3_rule));
  rows.back().kept = {member(&sys_rec::indiv_id, 0)};
  rows.back().note = indiv_note(&sys_rec::size_code);
  prints(rows.back(), 4, [](const SysRef& v) {
    return one("Individual ID...................... " + print_hex(v.rec().indiv_id, 3));
  });
  rows.push_back(choice_row(
      "UNIV SYS ID....", G, {S::univ_system}, univ_list,
      [](const sys_rec& r) { return static_cast<int>(r.univ_system); },
      [](sys_rec& r, int c) { r.univ_system = c; }));
  rows.back().kept = {member(&sys_rec::univ_system, 0, plain(S::univ_system))};
  prints(rows.back(), 5, [](const SysRef& v) {
    const int32_t u = v.rec().univ_system;
    return one("Universal ID....................... " + (u == 0 ? std::string("Current System")
                                                         : (u >= 1 && u <= 6)
                                                             ? "System #" + std::to_string(u)
                                                             : std::string("Invalid")));
  });
  {
    Row r = base("CALL ALERT ID..", G, Codec::derived, 6, false,
                 {byte_at(S::unit_id_word), byte_at(S::unit_id_word + 1)});
    r.lo = 0;
    r.hi = 266239;
    r.kept = {member(&sys_rec::call_alert_id, 0)};
    r.text = [](const SysRef& v) { return call_alert_text(v.rec().call_alert_id); };
    r.store = [](const SysRef& v, const std::string& t) {
      if (auto n = parse_decimal(t)) v.rec().call_alert_id = static_cast<int32_t>(*n);
    };
    prints(r, 6, [](const SysRef& v) {
      return one("Call Alert ID ..................... " + zero_filled(v.rec().call_alert_id, 6));
    });
    rows.push_back(std::move(r));
  }
  rows.push_back(choice_row(
      "TALK PERMIT....", G, {S::talk_permit_tone}, talk_list,
      [](const sys_rec& r) { return static_cast<int>(r.talk_permit); },
      [](sys_rec& r, int c) { r.talk_permit = static_cast<uint8_t>(c); }));
  rows.back().kept = {
      member(&sys_rec::talk_permit, 2, BitCodec{{{S::talk_permit_tone, 0}}, {2, 1}, {}, {}})};
  prints(rows.back(), 7, [](const SysRef& v) -> Lines {
    if (v.rec().talk_permit == 2) return one("Talk permit........................ Silent");
    if (v.rec().talk_permit == 1) return one("Talk Permit........................ Tone");
    return {};
  });
  rows.push_back(choice_row(
      "CHANNEL TYPE...", G, {S::channel_standard}, channel_list,
      [](const sys_rec& r) { return static_cast<int>(r.channel_type); },
      [](sys_rec& r, int c) { r.channel_type = static_cast<uint8_t>(c); }));
  rows.back().kept = {
      member(&sys_rec::channel_type, 0, BitCodec{{{S::channel_standard, 0}}, {1, 0}, {}, 0})};
  prints(rows.back(), 8, [](const SysRef& v) {
    return one(std::string("Channel Type....................... ") +
               (v.rec().channel_type == 1 ? "Splinter" : "Standard"));
  });
  {
    Row r = base("TRUNKING TYPE.....", G, Codec::choice, 7, false, {S::trunking_trans, S::ptt_id});
    r.kept = {
        member(&sys_rec::trunking_type, 2, BitCodec{{{S::trunking_trans, 0}}, {1, 2}, {}, {}}),
        member(&sys_rec::ptt_id, 0, flag_bits(S::ptt_id))};
    r.choices_for = [](const SysRef& v) { return &trunk_list_of(v); };
    r.text = [](const SysRef& v) { return trunk_list_of(v).text_of(trunk_code(v.rec())); };
    r.store = [](const SysRef& v, const std::string& t) {
      if (auto c = trunk_list_of(v).code_of(t)) {
        v.rec().trunking_type = static_cast<uint8_t>(*c / 10);
        v.rec().ptt_id = static_cast<uint8_t>(*c % 10);
      }
    };
    r.check = [](const SysRef& v, const std::string& t) { return list_rule(trunk_list_of(v), t); };
    prints(r, 9, [](const SysRef& v) {
      const sys_rec& r = v.rec();
      const char* t = "???????";
      if (r.trunking_type == 1 && r.ptt_id == 0) t = "Message";
      if (r.trunking_type == 2 && r.ptt_id == 0) t = "Transmission";
      if (r.trunking_type == 1 && r.ptt_id == 1) t = "PTT ID";
      return one(std::string("Trunking Type...................... ") + t);
    });
    rows.push_back(std::move(r));
  }
  rows.push_back(choice_row(
      "20 CHANNELS.......", G, {S::max_channels_20}, channels_list,
      [](const sys_rec& r) { return static_cast<int>(r.max_channels); },
      [](sys_rec& r, int c) { r.max_channels = static_cast<int16_t>(c); }));
  rows.back().kept = {
      member(&sys_rec::max_channels, 5, BitCodec{{{S::max_channels_20, 0}}, {5, 20}, {}, 0})};
  prints(rows.back(), 10, [](const SysRef& v) {
    return one("Maximum Number of System Channels.. " + left_text(v.rec().max_channels, 3));
  });
  {
    Row r = base("TIMEOUT TIMER.....", G, Codec::decimal, 3, true, {byte_at(S::timeout_timer)});
    r.lo = 0;
    r.hi = 255;
    r.kept = {member(&sys_rec::timeout_timer, 0, plain(byte_at(S::timeout_timer)))};
    r.text = [](const SysRef& v) {
      const std::string t = std::to_string(v.rec().timeout_timer);
      return t.size() <= 3 ? t : std::string("?");
    };
    r.store = [](const SysRef& v, const std::string& t) {
      if (auto n = parse_decimal(t)) v.rec().timeout_timer = static_cast<int16_t>(*n);
    };
    r.check = [](const SysRef&, const std::string& t) {
      const auto v = parse_decimal(t);
      if (v && *v >= 0 && *v <= 255) return Verdict::accept(std::to_string(*v));
      return Verdict::reject("FIELD SHOULD BE ONE OF", "0 .. 255");
    };
    r.note = [](const SysRef&) { return std::string("seconds, 0 no time-out"); };
    prints(r, 11, [](const SysRef& v) {
      return one("Timeout Timer (seconds)............ " + left_text(v.rec().timeout_timer, 4));
    });
    rows.push_back(std::move(r));
  }
  rows.push_back(choice_row(
      "CONNECT TONE(Hz)..", G, {S::connect_tone}, tone_list,
      [](const sys_rec& r) { return r.connect_tone & 7; },
      [](sys_rec& r, int c) { r.connect_tone = static_cast<int16_t>(c); }));
  rows.back().kept = {member(&sys_rec::connect_tone, 0, plain(S::connect_tone))};
  rows.back().note = [](const SysRef& v) {
    const int code = v.rec().connect_tone & 7;
    std::string t = std::to_string(code) + " is " + trim(tone_hz(code)) + " Hz (";
    for (int c = 0; c < 8; ++c) t += (c ? ", " : "") + trim(tone_hz(c));
    return t + " Hz)";
  };
  prints(rows.back(), 12, [](const SysRef& v) {
    const int c = v.rec().connect_tone & 7;
    return one("Connect Tone....................... " + std::to_string(c) + "(" + tone_hz(c) +
               " HZ)");
  });
  rows.push_back(alert_row("CALL ALERT DEC....", 1));
  // Decode (1) and encode (2) are one code of the record, and one status on
  // the printout.
  rows.back().kept = {member(
      &sys_rec::call_alert, 0,
      BitCodec{
          {{S::call_alert_encode, 1}, {S::call_alert_decode, 0}}, {0, 1, 2, 3}, {{4, 0}}, {}})};
  prints(rows.back(), 14, [](const SysRef& v) {
    const uint8_t ca = v.rec().call_alert;
    const char* alert = "??";
    if (v.has(Feature::call_alert_enc)) {
      static constexpr const char* both[] = {"No Call Alert", "Decode only", "Encode only",
                                             "Encode & Decode"};
      if (ca <= 3) alert = both[ca];
    } else if (ca == 1) {
      alert = "Decode only";
    } else if (ca == 0) {
      alert = "No Call Alert";
    }
    return one(std::string("Call Alert Status.................. ") + alert);
  });
  rows.push_back(
      with_feature(flag_row("PHONE ENABLE......", G, S::phone, &sys_rec::phone), Feature::phone));
  rows.back().kept = {member(&sys_rec::phone, 0, BitCodec{{{S::phone, 0}}, {0, 1}, {{2, 1}}, {}})};
  rows.back().text = [](const SysRef& v) { return yes_no.text_of(v.rec().phone); };
  prints(rows.back(), 13, [](const SysRef& v) {
    const uint8_t p = v.rec().phone;
    return one(std::string("Phone.............................. ") + (p == 0   ? "Disabled"
                                                                      : p == 1 ? "Enabled"
                                                                               : "invalid"));
  });
  rows.push_back(with_feature(alert_row("CALL ALERT ENC....", 2), Feature::call_alert_enc));
  for (int k = 1; k <= 4; ++k) {
    const auto at = static_cast<uint16_t>(S::control_chan + 2 * (k - 1));
    rows.push_back(channel_row(
        "CONTROL CHAN #" + std::to_string(k) + "..", G,
        {{at, 6, 0}, {static_cast<uint16_t>(at + 1), 7, 5}},
        [k](const sys_rec& r) { return static_cast<int>(r.control_chan[k]); },
        [k](sys_rec& r, int n) { r.control_chan[k] = static_cast<int16_t>(n); }));
    rows.back().kept = {{[k](const sys_rec& r) { return static_cast<int>(r.control_chan[k]); },
                         [k](sys_rec& r, int n) { r.control_chan[k] = static_cast<int16_t>(n); },
                         0,
                         {}}};
    prints(rows.back(), 14 + k, [k](const SysRef& v) {
      return one("Control Channel #" + std::to_string(k) + " (MHZ)........... " +
                 print_mhz(v.rec().control_chan[k], v.rec().channel_type));
    });
  }
  rows.push_back(choice_row(
      "FAST ACCESS......", G, {S::fast_access}, fast_list,
      [](const sys_rec& r) { return static_cast<int>(r.fast_access); },
      [](sys_rec& r, int c) { r.fast_access = static_cast<uint8_t>(c); }));
  rows.back().kept = {
      member(&sys_rec::fast_access, 1, BitCodec{{{S::fast_access, 0}}, {1, 3, 2, 2}, {}, {}})};
  prints(rows.back(), 19, [](const SysRef& v) {
    const uint8_t f = v.rec().fast_access;
    return one(std::string("Fast Access........................ ") + (f == 2   ? "Forced"
                                                                      : f == 3 ? "Init_RX"
                                                                      : f == 1 ? "Disabled"
                                                                               : "????????"));
  });
  rows.push_back(
      with_feature(flag_row("DYNAMIC REGROUP..", G, S::dyn_regroup, &sys_rec::dyn_regroup),
                   Feature::dyn_regroup));
  prints(rows.back(), 20, [](const SysRef& v) {
    return one(std::string("Dynamic Regrouping................. ") +
               (v.rec().dyn_regroup == 1 ? "Enabled" : "Disabled"));
  });
  {
    Row r = base("", G, Codec::derived, 8, false, {S::connect_tone}, "CONNECT TONE FREQ");
    r.text = [](const SysRef& v) { return tone_text(v.rec().connect_tone & 7); };
    rows.push_back(std::move(r));
  }
}

}  // namespace codeplug::schema::build
