/*
 * Runs a trunking screen from its ScreenDef, with the field table deciding what is drawn and the
 * hooks adding what is special to one screen. Edits live in the form's texts while the codeplug
 * keeps its record, and load takes a copy of that record first. Leaving a changed system goes
 * through leave_system, which writes the texts back, restores the copy, or sends the user back to
 * a field. load must come before apply_validity, because showing fields needs the access values
 * that fill collects. The key handlers share hold_, which cancels the cursor move of the current
 * key.
 */
#include "trunking/screen.hpp"

#include <algorithm>
#include <stdexcept>

#include "codeplug/packer.hpp"
#include "report/help.hpp"
#include "state/screen_print.hpp"
#include "trunking/values.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace trunking {

namespace {
constexpr int confirm_legend = ui::legend::notice;
constexpr int warning_legend = ui::legend::error_window;
// Work window row of the field hint; confirm and warning blank it before they ask anything.
constexpr int hint_row = 15;
}  // namespace

// The two vectors in the result run in parallel: field n has its definition and its schema row at
// index n - 1. The selector takes field 1, so the first entry of rows becomes field 2.
Fields field_table(std::string selector_label, const std::vector<FieldRow>& rows) {
  Fields out;
  out.table.push_back({ui::fld_rec{std::move(selector_label), 2, 3, " ", ui::selectable, true,
                                   ui::inline_layout, 3},
                       {[](const SysView& v) { return std::to_string(v.rec().system_no); },
                        [](SysView& v, const std::string& t) {
                          // Text that is not a number leaves the record's system number as it was.
                          if (auto n = ui::parse_decimal(t))
                            v.rec().system_no = static_cast<int16_t>(*n);
                        }}});
  out.rows.push_back(nullptr);
  for (const FieldRow& r : rows) {
    // The number this row is about to get. A row that names a different one stops the build of the
    // table, so a row inserted or moved without renumbering cannot silently shift checks and steps
    // to the wrong field.
    const int no = static_cast<int>(out.table.size()) + 1;
    if (r.no != 0 && r.no != no)
      throw std::logic_error("trunking field " + std::to_string(r.no) + " is row " +
                             std::to_string(no));
    ui::FieldDef<SysView> d;
    d.f = ui::fld_rec{r.label,
                      r.col,
                      r.row,
                      std::string(static_cast<std::size_t>(r.width), ' '),
                      r.access,
                      true,
                      ui::inline_layout,
                      r.prompt ? r.prompt : 1};
    const codeplug::schema::Row* row = r.key.empty() ? nullptr : &codeplug::schema::row(r.key);
    if (row) {
      if (r.label.empty()) d.f.label = row->label;
      // The length of the value text is the field's width, so a bound field takes the schema's
      // width and r.width counts for captions only.
      d.f.value = std::string(static_cast<std::size_t>(row->width), ' ');
      if (!r.prompt)
        d.f.msgno = row->typed || row->codec == codeplug::schema::Codec::derived ? 1 : 4;
      d.value.load = row->text;
      d.value.store = row->store;
      // store_if_edited calls the store without testing it, and an empty std::function would
      // throw, so a row without a store gets one that does nothing.
      if (!d.value.store) d.value.store = [](SysView&, const std::string&) {};
      if (row->choices) d.list = row->choices;
      if (!row->typed) d.check = keys_only;
      if (row->has_feature) {
        // One bit for each model code that has the feature: codes 1 and 3 give binary 1010.
        // Starting from 0 means that a feature no model has shows the field nowhere.
        d.shown = 0;
        for (const codeplug::Model& m : codeplug::models)
          if (m.has(row->feature)) d.shown |= ui::Variants{1} << m.code;
      }
    }
    out.table.push_back(std::move(d));
    out.rows.push_back(row);
  }
  return out;
}

int variant_of(const codeplug::State& cp) {
  const codeplug::Model* m = codeplug::find_model(cp.model_text);
  return m ? m->code : 0;
}

// The definition is kept by reference and must outlive the screen. The view points into the app's
// own codeplug, so what is stored through it changes that codeplug directly.
Screen::Screen(App& a, const ScreenDef& d) : app(a), u(a.ui), def(d), form(a.ui, d.fields->table) {
  view.cp = &app.cp;
  view.n = app.current_system;
}

// Takes effect in the codeplug at once, not at write-back; discard therefore has to put the loaded
// validity back.
void Screen::set_valid(bool v) {
  if (v)
    codeplug::mark_in_use(app.cp, view.n);
  else
    codeplug::mark_not_in_use(app.cp, view.n);
}

std::optional<codeplug::schema::Inconsistency> Screen::leaving_rule() const {
  const auto& rows = def.fields->rows;
  // The first field with a schema row names the section for the whole screen; a table of captions
  // alone has no rule.
  const auto section = std::find_if(rows.begin(), rows.end(), [](auto* r) { return r; });
  if (section == rows.end()) return std::nullopt;
  // The rule asks for values by key and gets the texts on the screen, not those in the record. A
  // key without a field here reads as an empty string.
  return codeplug::schema::leaving_rule((*section)->section, [this, &rows](std::string_view key) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i] && rows[i]->key == key) return text(static_cast<int>(i) + 1);
    return std::string();
  });
}

bool Screen::edited(int n) const {
  const auto& d = def.fields->table[static_cast<std::size_t>(n - 1)];
  if (!d.value) return false;
  // Field texts are padded to their width, so the record's text is brought to the same length
  // before comparing: "5" in a field of three becomes "5  " and counts as unedited.
  std::string shown = d.value.load(view);
  shown.resize(text(n).size(), ' ');
  return shown != text(n);
}

// A caption has no value binding and is never edited, so it is never stored either.
void Screen::store_if_edited(int n) {
  if (edited(n)) def.fields->table[static_cast<std::size_t>(n - 1)].value.store(view, text(n));
}

void Screen::hide(int first, int last) {
  for (int n = first; n <= last && n <= form.count(); ++n) access(n, ui::hidden);
}
// Gives back the access noted by fill rather than plain selectable, so a field the model hides
// stays hidden on a valid system.
void Screen::show(int first, int last) {
  for (int n = first; n <= last && n <= form.count(); ++n) base_access(n);
}

void Screen::status(std::string_view l1, std::string_view l2) { ui::set_status(u, l1, l2); }
void Screen::clear_status() {
  if (valid())
    ui::set_status(u, "", "");
  else
    ui::set_status(u, invalid_text, "");
}
void Screen::beep() { ui::beep(u); }

void Screen::message_lines(int first) {
  // Message numbers start at 1; a number outside the table gives an empty line, so asking for the
  // last message is fine although the line after it does not exist.
  auto line = [&](int n) {
    return n >= 1 && n <= static_cast<int>(form.messages.size())
               ? form.messages[static_cast<std::size_t>(n - 1)]
               : std::string();
  };
  ui::set_message(u, line(first), line(first + 1));
  u.last_msgno = first;
}

void Screen::install_rules() {
  form.rules.resize(static_cast<std::size_t>(form.count()));
  // A good number goes straight to select, so the confirmation dialogue and the change of system
  // happen inside this check.
  form.rules[0].check = [this](ui::Form& f, int, const std::string& typed) {
    const auto n = ui::parse_decimal(typed);
    if (!n || *n < 1 || *n > 6) {
      f.reject(ui::Verdict::reject("SYSTEM NO SHOULD BE 1..6"));
      return;
    }
    select(static_cast<int>(*n));
  };
  form.rules[0].step = nullptr;  // the selector steps through a system change
  // The schema's rule of each typed value; the screen's own checks, which
  // see the other fields' texts, come after and replace them.
  for (std::size_t i = 1; i < def.fields->rows.size() && i < form.rules.size(); ++i) {
    const codeplug::schema::Row* row = def.fields->rows[i];
    if (!row || !row->typed || !row->check) continue;
    form.rules[i].check = [this, row](ui::Form& f, int k, const std::string& typed) {
      f.take(k, row->check(view, typed));
    };
  }
  // Field numbers here start at 1 and must lie within the form, since they index the rules
  // directly.
  for (const auto& [n, check] : def.checks)
    form.rules[static_cast<std::size_t>(n - 1)].check =
        [this, c = check](ui::Form& f, int k, const std::string& typed) {
          f.take(k, c(*this, k, typed));
        };
  for (const auto& [n, step] : def.steps)
    form.rules[static_cast<std::size_t>(n - 1)].step =
        [this, st = step](ui::Form&, int k, ui::key_code dir) { st(*this, k, dir); };
}

void Screen::load() {
  view.n = app.current_system;
  loaded_valid_ = valid();
  // The copies are taken before fill, so that a change made by the after_load hook is also undone
  // by discard.
  loaded_rec_ = view.rec();
  loaded_alert_encode_ = app.cp.call_alert_encode;
  just_loaded_ = true;
  fill();
}

void Screen::fill() {
  form.load(view, variant_of(app.cp));
  install_rules();
  if (def.after_load) def.after_load(*this);
  // Noted only after the hook has run, so model-dependent access becomes the base that show
  // returns to.
  base_access_.clear();
  for (const auto& f : form.fields) base_access_.push_back(f.access);
}

void Screen::apply_validity() {
  if (!valid()) {
    // Field 1 stays reachable, so the user can still pick another system.
    hide(2, form.count());
    status(invalid_text, "");
  } else {
    show(2, form.count());
    status("", "");
  }
  if (def.apply_validity) def.apply_validity(*this);
}

void Screen::redraw() {
  ui::normal_colour(u);
  if (def.redraw_area) {
    const auto& a = *def.redraw_area;
    ui::dwindow(u, a.x1, a.y1, a.x2, a.y2);
    ui::clrwin(u);
  }
  // Back to the work window before drawing, because clearing a partial area has switched windows.
  ui::window(u, ui::win_work);
  if (!def.redraw_area) ui::clrwin(u);
  form.draw_all();
  // The hint is 47 characters long, so 53 blanks wipe it completely.
  ui::gotoxy(u, 2, hint_row);
  if (valid() || def.hint_when_invalid)
    ui::wrstr(u, field_hint);
  else
    ui::wrstr(u, std::string(53, ' '));
}

// Another system on the screen, once the shown one may be left.
void Screen::select(int n) {
  if (n == view.n) {
    set(1, std::to_string(n));
    return;
  }
  // Set before leaving is tried, so the Enter or Tab that ended the typing does not also move the
  // cursor. If leaving is refused, the selector shows the old number again.
  hold_ = true;
  if (!leave_system(form.key)) {
    set(1, std::to_string(view.n));
    return;
  }
  // load reads the system number from here, so this must be set first.
  app.current_system = n;
  load();
  apply_validity();
  form.current = 1;
  redraw();
}

// Returns true when the shown system may be left, with its edits stored or dropped; false keeps
// the user on it. With Esc the answer is true on every path.
bool Screen::leave_system(ui::key_code started_by) {
  if (!form.changed) return true;
  leaving_esc_ = started_by == ui::k_escape || app.exit_to_main;
  const Consistency c =
      def.consistency ? def.consistency(*this, leaving_esc_) : Consistency::holds();
  if (!c.ok) {
    // Without Esc the edits stay in the fields and the cursor goes to the one at fault. With Esc
    // there is no going back, so the warning is shown and the edits are lost.
    if (!leaving_esc_) {
      form.current = c.cursor;
      hold_ = true;
      return false;
    }
    ui::set_message(u, "", "");
    ui::set_status(u, "", "");
    if (c.warning_beeps) beep();
    warning(c.warning);
    discard();
    form.changed = false;
    return true;
  }
  if (def.before_confirm) def.before_confirm(*this);
  const bool yes = confirm();
  // Cleared for either answer: the edits are now about to be stored or thrown away.
  form.changed = false;
  if (yes) {
    ui::set_message(u, "", "");
    write_back();
    ui::funkey(u, screen_legend);
    return true;
  }
  discard();
  if (leaving_esc_) return true;
  load();
  apply_validity();
  form.current = 1;
  // After a restore the cursor stands on field 1 for Enter and Tab; other keys move it on from
  // there.
  if (started_by != ui::k_enter && started_by != ui::k_tab)
    ui::next_field(form.fields, form.current, form.count());
  message_lines(4);
  redraw();
  ui::funkey(u, screen_legend);
  hold_ = true;
  return false;
}

// Edits thrown away: the validity and the records as they were loaded
// (making a system valid may have filled its records already).
void Screen::discard() {
  // Validity first, record second: whatever marking the system writes into the record is then
  // overwritten by the loaded copy.
  set_valid(loaded_valid_);
  view.rec() = loaded_rec_;
  app.cp.call_alert_encode = loaded_alert_encode_;
}

bool Screen::confirm() {
  ui::funkey(u, confirm_legend);
  ui::set_message(u, "PRESS Y TO CONFIRM CHANGES;", "ANY OTHER KEY TO RESTORE OLD VALUES");
  ui::gotoxy(u, 2, hint_row);
  ui::wrstr(u, std::string(55, ' '));
  // A single key decides, and anything but Y or y, Esc included, means no.
  const uint8_t ch = ui::readkey_whole(u);
  return ch == 'Y' || ch == 'y';
}

void Screen::warning(const std::vector<std::string>& lines) {
  ui::gotoxy(u, 2, hint_row);
  ui::wrstr(u, std::string(55, ' '));
  ui::show_notice(u, ui::warning({.body = lines,
                                  .footer_col = 12,
                                  .footer = " PRESS <F10> TO EXIT ",
                                  .legend = warning_legend,
                                  .end_keys = {ui::k_f10}}));
  ui::funkey(u, confirm_legend);
}

void Screen::write_back() {
  if (def.store_fields) form.store(view);
  if (def.write_back) def.write_back(*this);
}

void Screen::help() {
  const std::string kept = u.screen_title;
  if (!def.help_title.empty()) u.screen_title = def.help_title;
  report::help_menu(app, screen_legend, def.help_item, def.help_file, def.help_pages);
  // With nothing to save the form ends at once. With edits pending the screen is rebuilt first, so
  // that the confirmation or warning appears over it.
  if (app.exit_to_main && !form.changed) {
    form.done = true;
    return;
  }
  u.screen_title = kept;
  ui::status(u);
  ui::funkey(u, screen_legend);
  message_lines(form.field(1).msgno);
  apply_validity();
  redraw();
  if (app.exit_to_main) {
    leave_system(ui::k_escape);
    form.done = true;
  }
}

void Screen::up_down() {
  const int n = form.current;
  // Half-typed text is not stepped; the arrow only beeps.
  if (form.typed) {
    beep();
    if (n != 1 && def.any_step_changes) form.changed = true;
    return;
  }
  if (n == 1) {
    // Wraps within 1..6: Up takes 6 to 6 % 6 + 1 = 1, and Down takes 1 to 5 % 6 + 1 = 6.
    select(form.key == ui::k_up ? view.n % 6 + 1 : (view.n + 4) % 6 + 1);
    return;
  }
  if (const auto& step = form.rules[static_cast<std::size_t>(n - 1)].step)
    step(form, n, form.key);
  else
    beep();
  if (def.any_step_changes) form.changed = true;
}

void Screen::run(int caller_legend) {
  ui::window(u, ui::win_work);
  ui::enter(u, saved_title_, def.title, screen_legend);
  // If the form cannot reserve its room, the screen closes again before loading anything, with the
  // title and the caller's legend put back.
  if (!form.reserve(app.m.memory, static_cast<int>(def.fields->size()),
                    static_cast<int>(def.messages.size()))) {
    ui::exit(u, saved_title_, caller_legend);
    return;
  }
  form.messages = def.messages;
  form.selector = 1;
  form.step_after_typing = false;
  form.no_check_keys = {ui::k_up, ui::k_down, ui::k_f1};
  // The status lines are cleared only after a pass that changed no text
  // (or ended with Up or Down): an accepted typed value leaves them as they
  // were.
  form.on_change = [this](ui::Form&, int n) {
    if (def.on_change) def.on_change(*this, n);
  };
  form.before_edit = [this](ui::Form&) {
    // A hold lasts for one key only.
    hold_ = false;
    just_loaded_ = false;
  };
  form.after_edit = [this](ui::Form& f) {
    if (!f.typed || f.key == ui::k_up || f.key == ui::k_down) clear_status();
  };
  // Wraps a cursor move so that it is skipped when the same key has already placed the cursor.
  auto move = [this](void (ui::Form::*step)()) {
    return [this, step](ui::Form& f) {
      if (!hold_) (f.*step)();
    };
  };
  form.on({ui::k_enter, ui::k_tab}, move(&ui::Form::next));
  form.on(ui::k_shift_tab, move(&ui::Form::prev));
  form.on(ui::k_home, [](ui::Form& f) {
    if (!f.validation_failed) f.current = 1;
  });
  form.on({ui::k_up, ui::k_down}, [this](ui::Form&) { up_down(); });
  form.on(ui::k_f1, [this](ui::Form&) { help(); });
  form.on(ui::k_f9, [this](ui::Form&) { print_screen(app, screen_legend); });
  form.on(ui::k_f10, [this](ui::Form& f) {
    if (!f.validation_failed && leave_system(ui::k_f10)) f.done = true;
  });
  // Unlike F10, Esc ends the screen even after a failed validation, and exit_to_main stays set for
  // the callers.
  form.on(ui::k_escape, [this](ui::Form& f) {
    app.exit_to_main = true;
    leave_system(ui::k_escape);
    f.done = true;
  });

  load();
  apply_validity();
  form.current = 1;
  message_lines(form.field(1).msgno);
  redraw();
  form.run();
  ui::exit(u, saved_title_, caller_legend);
}

}  // namespace trunking
