/*
 * Draws a field table and runs the loop that edits it. Each pass copies the current field's value
 * into work, lets the line editor change that copy, gives a changed text to the field's check and
 * redraws from the stored values. A text the check did not store disappears at that redraw. The
 * key that ended the edit then goes to act, which may move to another field or step the value.
 */
#include "ui/forms.hpp"

#include <algorithm>

#include "platform/cp437.hpp"
#include "ui/line_editor.hpp"
#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

namespace ui {

namespace {
int len(const std::string& s) { return static_cast<int>(s.size()); }
}  // namespace

FieldPos value_pos(const fld_rec& f) {
  int l = len(f.label);
  if (f.layout == heading_layout) {
    // Centres the value under its heading: a label of 10 at column 20 with a value of 4 starts at
    // 20 + 5 - 2 = 23. Row + 2 leaves room for the rule under the label.
    int h = std::max(len(f.value) / 2, 1);
    return {f.col + l / 2 - h, f.row + 2};
  }
  return {f.col + l, f.row};
}

void dispform(Ui& u, const fld_table& t, int first, int last, bool values_only) {
  first = std::max(first, 1);
  last = std::min(last, static_cast<int>(t.size()));
  for (int i = first; i <= last; ++i) {
    const fld_rec& f = t[static_cast<std::size_t>(i - 1)];
    if (f.access == hidden) continue;
    if (!values_only) {
      normal_colour(u);
      gotoxy(u, f.col, f.row);
      wrstr(u, f.label);
      if (f.layout == heading_layout) {
        gotoxy(u, f.col, f.row + 1);
        wrstr(u, platform::cp437::run(f.label.size(), platform::cp437::line_h));
      }
    }
    value_colour(u);
    FieldPos p = value_pos(f);
    gotoxy(u, p.col, p.row);
    wrstr(u, f.value);
  }
  normal_colour(u);
}

void editform(Ui& u, const fld_table& t, int idx, key_code& key, std::string& work,
              const msg_table& msgs) {
  const fld_rec& f = t[static_cast<std::size_t>(idx - 1)];
  // last_msgno remembers which lines are up, so fields sharing a message do not redraw it. A field
  // with msgno 0 leaves the earlier lines standing.
  if (f.msgno != 0 && f.msgno != u.last_msgno) {
    auto line = [&](int n) {
      return n >= 1 && n <= static_cast<int>(msgs.size()) ? msgs[static_cast<std::size_t>(n - 1)]
                                                          : std::string();
    };
    u.msg_line1 = line(f.msgno);
    u.msg_line2 = line(f.msgno + 1);
    message(u);
    u.last_msgno = f.msgno;
  }
  FieldPos p = value_pos(f);
  edit_field(u, work, f.upper, len(f.value), p.col, p.row, key);
}

// Both blocks are held or neither: when one is refused the other is given back.
bool Form::reserve(platform::Memory& m, int field_count, int message_lines) {
  field_block_ = m.block(static_cast<uint16_t>(field_count * fld_rec_bytes));
  msg_block_ = m.block(static_cast<uint16_t>(message_lines * msg_line_bytes));
  if (field_block_ && msg_block_) return true;
  field_block_.reset();
  msg_block_.reset();
  return false;
}

void Form::set_value(int n, std::string text) {
  fld_rec& f = field(n);
  // The value's length is the editing width, so a text is padded or cut to fit and the width stays
  // the same.
  text.resize(f.value.size(), ' ');
  f.value = std::move(text);
}

void Form::on(key_code k, FormAction a) {
  for (auto& [key, action] : keys_)
    if (key == k) {
      action = std::move(a);
      return;
    }
  keys_.emplace_back(k, std::move(a));
}

void Form::take(int n, const Verdict& v) {
  if (!v.accepted) {
    if (on_reject)
      on_reject(*this, v);
    else
      reject(v);
    return;
  }
  set_value(n, v.text);
  if (n != selector) changed = true;
  if (on_change) on_change(*this, n);
}

void Form::step_through(int n, const ChoiceList& list, key_code dir) {
  set_value(n, list.step_text(field(n).value, dir == k_down));
  draw_value(n);
  if (n != selector) changed = true;
  if (on_change) on_change(*this, n);
}

void Form::reject(const Verdict& v) {
  beep(u);
  set_status(u, v.why1, v.why2);
  validation_failed = true;
}

void Form::run() {
  done = false;
  while (!done) {
    // A refusal blocks next and prev just for the pass it happened in; the following pass edits
    // the field again from its stored value.
    validation_failed = false;
    if (before_edit) before_edit(*this);
    // idx keeps the field being edited, since a check may move current before the pass ends.
    const int idx = current;
    work = field(idx).value;
    key = k_none;
    if (field(idx).access == selectable) editform(u, fields, idx, key, work, messages);
    u.menu_key = key;
    typed = work != field(idx).value;
    bool skip = std::find(no_check_keys.begin(), no_check_keys.end(), key) != no_check_keys.end();
    if (typed && !skip && idx <= static_cast<int>(rules.size())) {
      if (const auto& check = rules[static_cast<std::size_t>(idx - 1)].check)
        check(*this, idx, work);
    }
    draw_values();
    if (values_drawn) values_drawn(*this);
    if (after_edit) after_edit(*this);
    u.menu_key = key;  // a check may have changed it
    act();
  }
}

void Form::act() {
  for (const auto& [k, action] : keys_)
    if (k == key) {
      action(*this);
      return;
    }
  switch (key) {
    case k_tab:
    case k_enter:
      next();
      break;
    case k_shift_tab:
      prev();
      break;
    case k_up:
    case k_down:
      // By now the typed text is gone from the field, so a step starts from the stored value.
      if (typed && !step_after_typing)
        beep(u);
      else if (current <= static_cast<int>(rules.size()) &&
               rules[static_cast<std::size_t>(current - 1)].step)
        rules[static_cast<std::size_t>(current - 1)].step(*this, current, key);
      else
        beep(u);
      break;
    default:
      beep(u);
      break;
  }
}

}  // namespace ui
