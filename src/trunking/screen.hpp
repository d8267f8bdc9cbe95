#pragma once
// The frame every trunking screen runs in: entry and exit, the system
// selector, the validity of the shown system, the key cycle, leaving a
// system (consistency check, confirmation, restore), the warning window and
// the write-back.  A screen itself is a ScreenDef: its field table, its
// steps, its validity and consistency rules and its own write-back steps.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "codeplug/state.hpp"
#include "state/app.hpp"
#include "ui/forms.hpp"
#include "ui/legends.hpp"

namespace trunking {

// The record a screen's field table is bound to: one system of the radio
// database, with the codeplug state and model it belongs to.
using SysView = codeplug::schema::SysRef;

// One field of a trunking screen as written in its table: where and how it
// is drawn, and the schema row of the value it shows.  A field without a
// key is a caption, with its own label and width.
struct FieldRow {
  int no = 0;                 // the screen's name for the field's number, checked
  std::string_view key = {};  // the schema row
  int col = 0, row = 0;
  uint8_t access = ui::selectable;
  std::string label = {};  // instead of the schema row's label
  int width = 0;           // captions
  int prompt = 0;          // message lines; 0: 1 for typed values, 4 for lists
};

// A screen's field table: field 1 the system selector, then the rows; each
// field's schema row beside it (nullptr for the selector and captions).
struct Fields {
  ui::FieldTable<SysView> table;
  std::vector<const codeplug::schema::Row*> rows;
  std::size_t size() const { return table.size(); }
};
Fields field_table(std::string selector_label, const std::vector<FieldRow>& rows);

// Model codes as field-table variants (0: a model the program does not know).
namespace model {
inline constexpr int tlg = 1, tsh = 2, tng = 3, tne = 4, tse = 5, tsy = 6, tnr = 7;
}

class Screen;

// What a consistency check found.  cursor is the field to go back to; the
// warning lines stand from row 4 of the warning window (Esc).
struct Consistency {
  bool ok = true;
  int cursor = 0;
  std::vector<std::string> warning;
  bool warning_beeps = false;
  static Consistency holds() { return {}; }
};

struct ScreenDef {
  int number = 0;          // write-back screen: 1 general, 2 failsoft, 3 subfleet, 4 emergency
  std::string title;       // appended to the menu's title
  std::string help_title;  // title while the help pages are up; empty: unchanged
  std::string help_item, help_file;
  int help_pages = 0;
  const Fields* fields = nullptr;
  ui::msg_table messages;
  // Typed-value rules and Up/Down steps that need more than the field's
  // own text: they see the whole screen.
  std::vector<std::pair<int, std::function<ui::Verdict(Screen&, int, const std::string&)>>> checks;
  std::vector<std::pair<int, std::function<void(Screen&, int, ui::key_code)>>> steps;
  // Up or Down on a field other than the selector counts as a change even
  // when it beeps.
  bool any_step_changes = false;
  // The bound fields are stored by the table; false: write_back stores
  // them itself (through Screen::store_if_edited).
  bool store_fields = true;
  // The screen rectangle a redraw clears (1-based screen columns and rows);
  // none: the whole work window.
  struct Area {
    int x1, y1, x2, y2;
  };
  std::optional<Area> redraw_area;
  // The field-selection hint stays up for an invalid system.
  bool hint_when_invalid = false;

  std::function<void(Screen&)> after_load;      // model-dependent labels and access
  std::function<void(Screen&)> apply_validity;  // the screen's own part; default: hide all
  // The check before changes are kept; leaving says whether the user is on
  // the way out with Esc (no messages then).
  std::function<Consistency(Screen&, bool leaving)> consistency;
  std::function<void(Screen&)> before_confirm;  // e.g. values derived at the leave
  std::function<void(Screen&, int field)> on_change;
  std::function<void(Screen&)> write_back;  // after the bound fields are stored
};

inline constexpr const char* invalid_text = "THIS SYSTEM IS INVALID!";
inline constexpr const char* field_hint = "PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS";
inline constexpr int screen_legend = ui::legend::trunking_screen;

class Screen {
 public:
  Screen(App& app, const ScreenDef& def);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The whole screen: entry, key cycles, exit with the caller's legend set.
  void run(int caller_legend);

  App& app;
  ui::Ui& u;
  const ScreenDef& def;
  ui::TableForm<SysView> form;
  SysView view;

  // The shown system as it is now and as it was loaded.
  bool valid() const { return codeplug::system_in_use(app.cp, view.n); }
  bool loaded_valid() const { return loaded_valid_; }
  void set_valid(bool v);
  bool leaving() const { return leaving_esc_; }
  bool just_loaded() const { return just_loaded_; }

  const std::string& text(int n) const { return form.field(n).value; }
  // The rule of this screen's section on the texts its fields hold now.
  std::optional<codeplug::schema::Inconsistency> leaving_rule() const;
  void set(int n, std::string t) { form.set_value(n, std::move(t)); }
  void access(int n, uint8_t a) { form.field(n).access = a; }
  // The access a field has for a valid system (its table row and the model).
  void base_access(int n) { form.field(n).access = base_access_[static_cast<std::size_t>(n - 1)]; }
  // Whether field n shows something else than the record holds, and its
  // text into the record when it does.
  bool edited(int n) const;
  void store_if_edited(int n);
  void hide(int first, int last);
  void show(int first, int last);

  // The shown system's records as they were loaded, kept for a discard;
  // then the fields from them.
  void load();
  // The fields from the database again, the loaded copy kept.
  void fill();
  void apply_validity();
  void redraw();
  void status(std::string_view l1, std::string_view l2);
  void clear_status();  // or the invalid-system line
  void message_lines(int first);
  void beep();

 private:
  void install_rules();
  void select(int n);
  bool leave_system(ui::key_code started_by);
  bool confirm();
  void discard();
  void warning(const std::vector<std::string>& lines);
  void write_back();
  void help();
  void up_down();

  bool loaded_valid_ = true;
  codeplug::sys_rec loaded_rec_;
  int loaded_alert_encode_ = 0;
  bool leaving_esc_ = false;
  bool hold_ = false;
  bool just_loaded_ = false;  // the cursor was placed; the key's move is not made
  std::vector<uint8_t> base_access_;
  std::string saved_title_;
};

// The model code of the codeplug in memory, as a field-table variant.
int variant_of(const codeplug::State& cp);

// The four screens' definitions.
const ScreenDef& general_screen();
const ScreenDef& failsoft_screen();
const ScreenDef& subfleet_screen();
const ScreenDef& emergency_screen();

}  // namespace trunking
