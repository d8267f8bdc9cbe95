// The terminal's keys in the PC's terms.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/posix/terminal.hpp"
// After the program's headers: the library's macros would clash with them.
#include <curses.h>

namespace scan = platform::scan;

TEST(TerminalKeys, FunctionAndEditingKeysBecomeScanCodes) {
  struct Case {
    int code;
    uint8_t scan;
  } cases[] = {
      {KEY_F(1), scan::f(1)},      {KEY_F(10), scan::f(10)}, {KEY_F(13), scan::shift_f1},
      {KEY_UP, scan::up},          {KEY_DOWN, scan::down},   {KEY_LEFT, scan::left},
      {KEY_RIGHT, scan::right},    {KEY_HOME, scan::home},   {KEY_PPAGE, scan::pgup},
      {KEY_NPAGE, scan::pgdn},     {KEY_IC, scan::ins},      {KEY_DC, scan::del},
      {KEY_BTAB, scan::shift_tab},
  };
  for (const auto& c : cases) {
    auto k = platform::decode_terminal_key(true, static_cast<uint32_t>(c.code));
    ASSERT_TRUE(k) << c.code;
    EXPECT_EQ(k->ch, 0) << c.code;
    EXPECT_EQ(k->scan, c.scan) << c.code;
  }
  EXPECT_FALSE(platform::decode_terminal_key(true, KEY_MOUSE));
}

TEST(TerminalKeys, CharactersKeepTheirCodes) {
  struct Case {
    bool function_key;
    uint32_t ch;
    uint8_t want_ch, want_scan;
  } cases[] = {
      {false, '\r', 13, 0x1C},  {false, '\n', 13, 0x1C}, {true, KEY_ENTER, 13, 0x1C},
      {false, '\t', 9, 0x0F},   {false, 127, 8, 0x0E},   {true, KEY_BACKSPACE, 8, 0x0E},
      {false, 27, 27, 0x01},    {false, 'y', 'y', 0},    {false, '8', '8', 0},
      {false, 0x00E9, 0x82, 0},  // é typed on a UTF-8 terminal is its CP437 byte
  };
  for (const auto& c : cases) {
    auto k = platform::decode_terminal_key(c.function_key, c.ch);
    ASSERT_TRUE(k) << c.ch;
    EXPECT_EQ(k->ch, c.want_ch) << c.ch;
    EXPECT_EQ(k->scan, c.want_scan) << c.ch;
  }
  EXPECT_FALSE(platform::decode_terminal_key(false, 0x4E00));  // no CP437 glyph
}

TEST(TerminalKeys, EveryKeyReachesTheBufferWhole) {
  // A plain key is never 0, which would announce an extended key; NUL
  // (Ctrl-Space) is dropped rather than read as 0 followed by scan code 0.
  EXPECT_FALSE(platform::decode_terminal_key(false, 0));
  for (uint32_t ch = 1; ch < 0x100; ++ch) {
    if (auto k = platform::decode_terminal_key(false, ch)) {
      EXPECT_NE(k->ch, 0) << ch;
    }
  }
  EXPECT_EQ(platform::decode_terminal_key(true, KEY_F(11))->scan, scan::f11);
  EXPECT_EQ(platform::decode_terminal_key(true, KEY_F(12))->scan, scan::f12);
}

// Every function key with shift, ctrl or alt and ctrl or alt with the
// cursor keys has a scan code of its own, so the key reader can refuse it.
TEST(TerminalKeys, ModifiedKeysHaveThePcScanCodes) {
  struct Case {
    int code;
    uint8_t scan;
  } numbered[] = {
      // terminfo's F13 and up: shift, ctrl, ctrl-shift, alt, alt-shift
      {KEY_F(11), 0x85}, {KEY_F(12), 0x86},       {KEY_F(14), 0x55},  {KEY_F(22), 0x5D},
      {KEY_F(23), 0x87}, {KEY_F(25), 0x5E},       {KEY_F(34), 0x67},  {KEY_F(36), 0x8A},
      {KEY_F(37), 0x5E}, {KEY_F(49), 0x68},       {KEY_F(58), 0x71},  {KEY_F(60), 0x8C},
      {KEY_F(61), 0x68}, {KEY_SLEFT, scan::left}, {KEY_SR, scan::up}, {KEY_SNEXT, scan::pgdn},
  };
  for (const auto& c : numbered) {
    auto k = platform::decode_terminal_key(true, static_cast<uint32_t>(c.code));
    ASSERT_TRUE(k) << c.code;
    EXPECT_EQ(k->ch, 0) << c.code;
    EXPECT_EQ(k->scan, c.scan) << c.code;
  }
  EXPECT_FALSE(platform::decode_terminal_key(true, KEY_F(64)));

  const auto& table = platform::modified_keys();
  auto scan_of = [&](std::string_view seq) -> int {
    for (std::size_t i = 0; i < table.size(); ++i)
      if (table[i].sequence == seq) {
        auto k = platform::decode_terminal_key(
            true, platform::modified_key_base + static_cast<uint32_t>(i));
        return k && k->ch == 0 ? k->scan : -1;
      }
    return -2;  // not in the table
  };
  struct Seq {
    const char* seq;
    int scan;
  } sequences[] = {
      {"\033[1;2Q", 0x55},  {"\033[1;2S", 0x57},       {"\033[15;2~", 0x58},
      {"\033[21;2~", 0x5D}, {"\033[1;5P", 0x5E},       {"\033[21;5~", 0x67},
      {"\033[1;3P", 0x68},  {"\033[20;3~", 0x70},      {"\033[24;5~", 0x8A},
      {"\033[1;5D", 0x73},  {"\033[1;5C", 0x74},       {"\033[1;5A", 0x8D},
      {"\033[1;5B", 0x91},  {"\033[1;5H", 0x77},       {"\033[1;5F", 0x75},
      {"\033[5;5~", 0x84},  {"\033[6;5~", 0x76},       {"\033[3;5~", 0x93},
      {"\033[1;3A", 0x98},  {"\033[1;3B", 0xA0},       {"\033[1;6D", 0x73},
      {"\033[1;7D", 0x9B},  {"\033[1;2D", scan::left}, {"\033[1;2A", scan::up},
  };
  for (const auto& s : sequences) EXPECT_EQ(scan_of(s.seq), s.scan) << s.seq + 1;
  // One key per sequence: a second binding would replace the first.
  std::set<std::string> seen;
  for (const auto& m : platform::key_sequences())
    EXPECT_TRUE(seen.insert(m.sequence).second) << m.sequence.substr(1);
}

TEST(TerminalKeys, EscapeAndADigitIsAFunctionKey) {
  using platform::EscapeKeys;
  using platform::Key;
  constexpr int64_t pause = EscapeKeys::default_pause_us;
  const Key esc{27, 0x01};
  auto ch = [](uint8_t c) { return Key{c, 0}; };
  auto fn = [](int n) { return Key{0, scan::f(n)}; };
  struct Step {
    Key key;  // ch 0 and scan 0: no key, only time passes
    int64_t at;
  };
  const Key none{0, 0};
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<Key> want;
  } cases[] = {
      {"Esc 1", {{esc, 0}, {ch('1'), pause / 2}}, {fn(1)}},
      {"Esc 9", {{esc, 0}, {ch('9'), pause - 1}}, {fn(9)}},
      {"Esc 0", {{esc, 0}, {ch('0'), 10}}, {fn(10)}},
      {"Esc alone", {{esc, 0}, {none, pause - 1}, {none, pause}}, {esc}},
      {"Esc, pause, 5", {{esc, 0}, {none, pause}, {ch('5'), pause + 1}}, {esc, ch('5')}},
      {"Esc y", {{esc, 0}, {ch('y'), 10}}, {esc, ch('y')}},
      {"Esc Esc 2", {{esc, 0}, {esc, 10}, {ch('2'), 20}}, {esc, fn(2)}},
      {"Esc F2", {{esc, 0}, {fn(2), 10}}, {esc, fn(2)}},
      {"a digit alone", {{ch('7'), 0}, {none, 2 * pause}}, {ch('7')}},
  };
  for (const auto& c : cases) {
    EscapeKeys e;
    std::vector<Key> out;
    for (const Step& s : c.steps) {
      if (s.key.ch || s.key.scan) e.feed(s.key, s.at, out);
      e.expire(s.at, out);
    }
    ASSERT_EQ(out.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].ch, c.want[i].ch) << c.what << " key " << i;
      EXPECT_EQ(out[i].scan, c.want[i].scan) << c.what << " key " << i;
    }
    EXPECT_FALSE(e.deadline()) << c.what;
  }
  // The keyboard's wait ends when the pause does.
  EscapeKeys e;
  std::vector<Key> out;
  e.feed(esc, 1000, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(e.deadline());
  EXPECT_EQ(*e.deadline(), 1000 + pause);
}

// ESCDELAY as the terminal library's programs take it: a lone Esc is Esc
// after that many milliseconds, the library's own wait included; without it
// (or with a value that is no number of milliseconds) the default pause
// leaves time to type Esc and a digit.
TEST(TerminalKeys, ESCDELAYSetsTheWaitOfALoneEsc) {
  using platform::EscapeKeys;
  struct Case {
    const char* value;
    std::optional<int> ms;
    int library_ms;
    int64_t pause_us;
  } cases[] = {
      {nullptr, std::nullopt, 25, EscapeKeys::default_pause_us},
      {"", std::nullopt, 25, EscapeKeys::default_pause_us},
      {"abc", std::nullopt, 25, EscapeKeys::default_pause_us},
      {"-5", std::nullopt, 25, EscapeKeys::default_pause_us},
      {"100ms", std::nullopt, 25, EscapeKeys::default_pause_us},
      {"10001", std::nullopt, 25, EscapeKeys::default_pause_us},
      {"99999999999", std::nullopt, 25, EscapeKeys::default_pause_us},
      {"100", 100, 25, 75'000},
      {"1000", 1000, 25, 975'000},
      {"10", 10, 10, 0},
      {"0", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const char* shown = c.value ? c.value : "unset";
    EXPECT_EQ(platform::escape_delay_ms(c.value), c.ms) << shown;
    EXPECT_EQ(platform::library_escape_delay_ms(c.ms), c.library_ms) << shown;
    EXPECT_EQ(platform::escape_pause_us(c.ms), c.pause_us) << shown;
  }
  // A pause of 75 ms: Esc alone is settled then, a digit after it is a digit.
  const platform::Key esc{27, 0x01};
  EscapeKeys e(75'000);
  std::vector<platform::Key> out;
  e.feed(esc, 0, out);
  e.expire(74'999, out);
  EXPECT_TRUE(out.empty());
  e.expire(75'000, out);
  e.feed(platform::Key{'1', 0}, 80'000, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].ch, 27);
  EXPECT_EQ(out[1].ch, '1');
}

namespace {

// The keys that come out of an escape sequence typed at one moment, each
// character as the terminal library hands it over; the unknown sequences
// taken on the way.
struct Decoded {
  std::vector<platform::Key> keys;
  std::vector<std::string> unknown;
};
Decoded decode(const std::string& typed, bool pause_after = true) {
  platform::EscapeKeys e;
  Decoded d;
  e.on_unknown = [&d](const std::string& seq) { d.unknown.push_back(seq); };
  for (char c : typed)
    if (auto k = platform::decode_terminal_key(false, static_cast<uint8_t>(c)))
      e.feed(*k, 0, d.keys);
  if (pause_after) e.expire(platform::EscapeKeys::default_pause_us, d.keys);
  return d;
}

}  // namespace

// What each terminal sends for the cursor pad and F1 to F12 is known
// whatever TERM says: decoded from the characters when the terminal
// library passes them on, and taught to the library as the same key.
TEST(TerminalKeys, TheKeysOfEveryTerminalNamedAreKnown) {
  using platform::Key;
  auto ext = [](uint8_t sc) { return Key{0, sc}; };
  struct Sent {
    const char* key;
    std::vector<const char*> sequences;
    Key want;
  };
  const std::vector<Sent> cursor_pad = {
      {"Up", {"\033[A", "\033OA"}, ext(scan::up)},
      {"Down", {"\033[B", "\033OB"}, ext(scan::down)},
      {"Right", {"\033[C", "\033OC"}, ext(scan::right)},
      {"Left", {"\033[D", "\033OD"}, ext(scan::left)},
      {"Insert", {"\033[2~"}, ext(scan::ins)},
      {"Delete", {"\033[3~"}, ext(scan::del)},
      {"PgUp", {"\033[5~"}, ext(scan::pgup)},
      {"PgDn", {"\033[6~"}, ext(scan::pgdn)},
  };
  const std::vector<Sent> f6_to_f12 = {
      {"F6", {"\033[17~"}, ext(scan::f(6))},   {"F7", {"\033[18~"}, ext(scan::f(7))},
      {"F8", {"\033[19~"}, ext(scan::f(8))},   {"F9", {"\033[20~"}, ext(scan::f(9))},
      {"F10", {"\033[21~"}, ext(scan::f(10))}, {"F11", {"\033[23~"}, ext(scan::f11)},
      {"F12", {"\033[24~"}, ext(scan::f12)},
  };
  const std::vector<Sent> pf_keys = {
      {"F1", {"\033OP"}, ext(scan::f(1))},
      {"F2", {"\033OQ"}, ext(scan::f(2))},
      {"F3", {"\033OR"}, ext(scan::f(3))},
      {"F4", {"\033OS"}, ext(scan::f(4))},
  };
  const std::vector<Sent> home_end_1_4 = {{"Home", {"\033[1~"}, ext(scan::home)},
                                          {"End", {"\033[4~"}, ext(scan::end)}};
  const Sent f5{"F5", {"\033[15~"}, ext(scan::f(5))};
  struct Terminal {
    const char* name;
    std::vector<Sent> keys;
  };
  auto join = [](std::initializer_list<std::vector<Sent>> parts) {
    std::vector<Sent> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Terminal terminals[] = {
      {"xterm", join({cursor_pad,
                      pf_keys,
                      f6_to_f12,
                      {f5},
                      {{"Home", {"\033[H", "\033OH"}, ext(scan::home)},
                       {"End", {"\033[F", "\033OF"}, ext(scan::end)},
                       {"shift-Tab", {"\033[Z"}, ext(scan::shift_tab)},
                       {"keypad Enter", {"\033OM"}, Key{13, 0x1C}}}})},
      {"vt220", join({cursor_pad, pf_keys, f6_to_f12, home_end_1_4})},
      {"rxvt", join({cursor_pad,
                     f6_to_f12,
                     {f5},
                     {{"Home", {"\033[7~"}, ext(scan::home)},
                      {"End", {"\033[8~"}, ext(scan::end)},
                      {"F1", {"\033[11~"}, ext(scan::f(1))},
                      {"F2", {"\033[12~"}, ext(scan::f(2))},
                      {"F3", {"\033[13~"}, ext(scan::f(3))},
                      {"F4", {"\033[14~"}, ext(scan::f(4))}}})},
      {"linux", join({cursor_pad,
                      f6_to_f12,
                      home_end_1_4,
                      {{"F1", {"\033[[A"}, ext(scan::f(1))},
                       {"F2", {"\033[[B"}, ext(scan::f(2))},
                       {"F3", {"\033[[C"}, ext(scan::f(3))},
                       {"F4", {"\033[[D"}, ext(scan::f(4))},
                       {"F5", {"\033[[E"}, ext(scan::f(5))}}})},
      {"screen", join({cursor_pad, pf_keys, f6_to_f12, home_end_1_4, {f5}})},
      {"tmux", join({cursor_pad, pf_keys, f6_to_f12, home_end_1_4, {f5}})},
  };
  const auto& table = platform::key_sequences();
  for (const Terminal& t : terminals)
    for (const Sent& k : t.keys)
      for (const char* seq : k.sequences) {
        SCOPED_TRACE(std::string(t.name) + " " + k.key + " " + (seq + 1));
        const Decoded d = decode(seq);
        EXPECT_TRUE(d.unknown.empty());
        ASSERT_EQ(d.keys.size(), 1u);
        EXPECT_EQ(d.keys[0].ch, k.want.ch);
        EXPECT_EQ(d.keys[0].scan, k.want.scan);
        // The same key when the library decodes it.
        std::size_t i = 0;
        while (i < table.size() && table[i].sequence != seq) ++i;
        ASSERT_LT(i, table.size());
        auto lib = platform::decode_terminal_key(
            true, platform::modified_key_base + static_cast<uint32_t>(i));
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib->ch, k.want.ch);
        EXPECT_EQ(lib->scan, k.want.scan);
      }
  // Two keys in one burst, and a modified key the library passed on.
  const Decoded two = decode("\033[1~\033[4~");
  ASSERT_EQ(two.keys.size(), 2u);
  EXPECT_EQ(two.keys[0].scan, scan::home);
  EXPECT_EQ(two.keys[1].scan, scan::end);
  const Decoded ctrl_left = decode("\033[1;5D");
  ASSERT_EQ(ctrl_left.keys.size(), 1u);
  EXPECT_EQ(ctrl_left.keys[0].scan, 0x73);
}

// Any other escape sequence is taken whole and reported (the keyboard
// beeps): never Esc and typed characters.  What follows it is read as
// typed.
TEST(TerminalKeys, AnUnknownSequenceIsTakenWholeAndNeverReadAsEsc) {
  struct Case {
    const char* typed;
    std::vector<std::string> unknown;
    std::string after;  // the plain characters read after it
  } cases[] = {
      {"\033[99~", {"\033[99~"}, ""},
      {"\033[25~x", {"\033[25~"}, "x"},  // rxvt's shift-F3
      {"\033[1;9Q", {"\033[1;9Q"}, ""},
      {"\033OZ", {"\033OZ"}, ""},
      {"\033[[Z", {"\033[[Z"}, ""},
      {"\033[7$", {"\033[7$"}, ""},  // rxvt's shift-Home
      {"\033[200~ab", {"\033[200~"}, "ab"},
      {"\033[12", {"\033[12"}, ""},  // cut short: settled by the pause
      {"\033[", {"\033["}, ""},
      {"\033[1\t", {"\033[1"}, "\t"},  // a key that cannot be in a sequence
      {"\033[1;5\033[A", {"\033[1;5"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + 1);
    const Decoded d = decode(c.typed);
    EXPECT_EQ(d.unknown, c.unknown);
    std::string after;
    for (const auto& k : d.keys) {
      EXPECT_NE(k.ch, 27);  // never an Esc
      if (k.ch) after += static_cast<char>(k.ch);
    }
    EXPECT_EQ(after, c.after);
  }
  const Decoded up_after = decode("\033[1;5\033[A");
  ASSERT_EQ(up_after.keys.size(), 1u);
  EXPECT_EQ(up_after.keys[0].scan, scan::up);
  // A sequence that never ends is given up at its length, then typed.
  const Decoded endless = decode("\033[" + std::string(40, '1'));
  ASSERT_EQ(endless.unknown.size(), 1u);
  EXPECT_EQ(endless.unknown[0].size(), platform::EscapeKeys::longest);
  // While a sequence waits, the keyboard's wait ends with its pause.
  platform::EscapeKeys e;
  std::vector<platform::Key> out;
  e.feed({27, 0x01}, 1000, out);
  e.feed({'[', 0}, 2000, out);
  ASSERT_TRUE(e.deadline());
  EXPECT_EQ(*e.deadline(), 2000 + platform::EscapeKeys::default_pause_us);
}

// A paste or a scanner longer than the 15-key buffer: the keys that fit are
// kept in order, the rest dropped with one beep for the burst; a burst that
// fits does not beep.
TEST(KeyBuffer, AKeyThatDoesNotFitBeepsOncePerBurst) {
  struct Bursts : platform::Keyboard {
    std::vector<std::vector<platform::Key>> pending;
    void poll_input() override {
      if (pending.empty()) return;
      push_all(pending.front());
      pending.erase(pending.begin());
    }
    void wait_input(std::optional<int64_t>) override {}
    int64_t now_us() override { return 0; }
  } kb;
  int beeps = 0;
  kb.on_full = [&beeps] { ++beeps; };
  auto burst = [](int n, char first) {
    std::vector<platform::Key> keys;
    for (int i = 0; i < n; ++i) keys.push_back({static_cast<uint8_t>(first + i), 0});
    return keys;
  };
  kb.pending = {burst(10, 'a'), burst(20, 'A')};
  EXPECT_TRUE(kb.keypressed());  // the first burst fits
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(kb.keypressed());  // five of the second fit
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(kb.buffered(), 15u);
  std::string got;
  while (kb.buffered() > 0) got += static_cast<char>(kb.readkey());
  EXPECT_EQ(got, "abcdefghijABCDE");
  kb.pending = {burst(3, '0')};
  EXPECT_TRUE(kb.keypressed());  // fits the empty buffer
  EXPECT_EQ(beeps, 1);
}
