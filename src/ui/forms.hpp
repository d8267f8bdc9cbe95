#pragma once
// ui/forms.hpp: fill-in forms: drawing a field table, editing one field in place, and the
// form loop that every form screen drives with its own fields, checks and
// keys, so that a screen is mostly a description.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory.hpp"
#include "ui/binding.hpp"
#include "ui/choice.hpp"
#include "ui/fields.hpp"
#include "ui/state.hpp"
#include "ui/validate.hpp"

namespace ui {

// Bytes of one field record and one message line in operating-system memory.
inline constexpr uint16_t fld_rec_bytes = 68;
inline constexpr uint16_t msg_line_bytes = 42;

// Where a field's value stands, 1-based in the current window.
struct FieldPos {
  int col, row;
};
FieldPos value_pos(const fld_rec& f);

// Draws fields first to last (1-based): labels and values, or the values
// alone.  Hidden fields are skipped.  Leaves the normal colour set.
void dispform(Ui& u, const fld_table& t, int first, int last, bool values_only);
// Edits field idx through a copy of its value in work; shows the field's
// message lines when they are not already up.
void editform(Ui& u, const fld_table& t, int idx, key_code& key, std::string& work,
              const msg_table& msgs);

class Form;

// A check of a typed text for one field.  It stores an accepted text back
// into the field (at the field's width) and may redirect the form (key,
// current field); whatever it does not store is thrown away.
using FieldCheck = std::function<void(Form&, int field, const std::string& text)>;
// A screen's command: a key's action, or a field's Up/Down step.
using FormAction = std::function<void(Form&)>;
using FieldStep = std::function<void(Form&, int field, key_code dir)>;

struct FieldRule {
  FieldCheck check;  // none: typed text is not taken
  FieldStep step;    // none: Up and Down beep
};

// One screen's form: its field table, message table, the rule of each field
// and the screen's keys.  run() is the form loop: edit the current field,
// check a changed text, redraw the values, act on the key that ended the
// edit; Tab and Enter move on, shift-Tab back, Up and Down step the field,
// the screen's keys do what the screen says, and every other key beeps.
class Form {
 public:
  explicit Form(Ui& ui) : u(ui) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // The tables' memory, taken from the operating system for the screen's
  // lifetime and given back when the form goes; false when it is refused.
  bool reserve(platform::Memory& m, int field_count, int message_lines);

  fld_rec& field(int n) { return fields[static_cast<std::size_t>(n - 1)]; }
  const fld_rec& field(int n) const { return fields[static_cast<std::size_t>(n - 1)]; }
  int count() const { return static_cast<int>(fields.size()); }
  // Stores text at the field's width.
  void set_value(int n, std::string text);

  // Moves among the selectable fields; none while a typed value is being
  // rejected.
  void next() {
    if (!validation_failed) next_field(fields, current, count());
  }
  void prev() {
    if (!validation_failed) prev_field(fields, current, count());
  }
  // Field 1, then on to the next selectable field: the Home key of a form
  // whose field 1 is a caption.
  void home() {
    if (validation_failed) return;
    current = 1;
    next();
  }
  // Makes the current field the one to edit again on the next pass, as if
  // Enter had been pressed on the field before it.
  void stay() {
    --current;
    next();
  }

  void draw_all() const { dispform(u, fields, 1, count(), false); }
  void draw_values() const { dispform(u, fields, 1, count(), true); }
  void draw_value(int n) const { dispform(u, fields, n, n, true); }

  // The screen's key table; a key listed here overrides the defaults (and
  // an earlier entry for the same key).
  void on(key_code k, FormAction a);
  void on(std::initializer_list<key_code> ks, const FormAction& a) {
    for (key_code k : ks) on(k, a);
  }

  void run();

  // A validator's verdict on field n: an accepted text is stored (and marks
  // the form changed, unless n is the selector) and on_change runs; a
  // rejection goes to on_reject.
  void take(int n, const Verdict& v);
  // Up/Down through a choice list: the field shows the next text.
  void step_through(int n, const ChoiceList& list, key_code dir);
  // The default rejection: beep, the reason on the status lines, and the
  // validation-failed flag for the rest of this pass.
  void reject(const Verdict& v);

  Ui& u;
  fld_table fields;
  msg_table messages;
  std::vector<FieldRule> rules;  // by field number - 1; may be shorter

  int current = 1;
  key_code key = k_none;           // the key that ended the last edit
  std::string work;                // the text of the last edit
  bool typed = false;              // the last edit changed the text
  bool done = false;               // set by an action to end run()
  bool changed = false;            // an accepted edit or step since the last load
  bool validation_failed = false;  // a typed text was refused in this pass
  int selector = 0;                // the field that picks what is shown; its edits change nothing

  // A text typed and then left with Up or Down: by default it is thrown away
  // and the field steps; forms that refuse both say so here (the key beeps).
  bool step_after_typing = true;

  // Exit keys after which a changed text is not checked (Up and Down step
  // the stored value instead, by default).
  std::vector<key_code> no_check_keys{k_up, k_down};

  // Screen hooks around each pass: before the edit, after the values have
  // been redrawn, and after the edit and its check, before the key's action.
  FormAction before_edit, values_drawn, after_edit;
  // After field n took a new value, typed or stepped.
  std::function<void(Form&, int n)> on_change;
  // Instead of the default rejection.
  std::function<void(Form&, const Verdict&)> on_reject;

 private:
  void act();

  std::vector<std::pair<key_code, FormAction>> keys_;
  platform::Memory::Block field_block_, msg_block_;
};

// Variants (radio models, software versions) that have a field, as a mask of
// bits 1 << variant.
using Variants = uint32_t;
inline constexpr Variants all_variants = ~Variants{0};
constexpr Variants variants(std::initializer_list<int> vs) {
  Variants m = 0;
  for (int v : vs) m |= Variants{1} << v;
  return m;
}

// One row of a screen's field table: the field as drawn, where its value
// lives in the record the screen edits, its list, its validator and the
// variants that have it.
template <class Rec>
struct FieldDef {
  fld_rec f;             // label, place, width (the blanks of value), access, layout, prompt
  Binding<Rec> value{};  // none: a caption, or a value the screen fills itself
  const ChoiceList* list = nullptr;  // Up and Down step through it; none: they beep
  Validator check{};                 // none: a typed text is refused
  Variants shown = all_variants;
};
template <class Rec>
using FieldTable = std::vector<FieldDef<Rec>>;

// A form made from a field table: load() fills the fields from a record
// (hiding those the variant lacks), store() writes every bound field back.
template <class Rec>
class TableForm : public Form {
 public:
  TableForm(Ui& ui, const FieldTable<Rec>& defs) : Form(ui), defs_(defs) {}

  const FieldTable<Rec>& defs() const { return defs_; }

  void load(const Rec& r, int variant = 0) {
    fields.clear();
    rules.clear();
    for (const auto& d : defs_) {
      fld_rec f = d.f;
      if (d.value) f.value = fit(d.value.load(r), f.value.size());
      if (!(d.shown & (Variants{1} << variant))) f.access = hidden;
      fields.push_back(std::move(f));
      FieldRule rule;
      if (d.check)
        rule.check = [&d](Form& form, int n, const std::string& t) { form.take(n, d.check(t)); };
      if (d.list)
        rule.step = [&d](Form& form, int n, key_code dir) { form.step_through(n, *d.list, dir); };
      rules.push_back(std::move(rule));
    }
    changed = false;
  }
  // Field n alone, from the record.
  void reload(int n, const Rec& r) {
    const auto& d = defs_[static_cast<std::size_t>(n - 1)];
    if (d.value) set_value(n, d.value.load(r));
  }
  // Only fields whose text differs from what the record shows are stored,
  // so a value no field can show in full (or a code outside its list) is
  // never rewritten by looking at it.
  void store(Rec& r) const {
    for (std::size_t i = 0; i < defs_.size(); ++i) {
      const auto& d = defs_[i];
      if (d.value && fields[i].value != fit(d.value.load(r), fields[i].value.size()))
        d.value.store(r, fields[i].value);
    }
  }

 private:
  static std::string fit(std::string t, std::size_t width) {
    t.resize(width, ' ');
    return t;
  }
  const FieldTable<Rec>& defs_;
};

}  // namespace ui
