// SUBFLEET LISTS: what each position of the subfleet switch selects.
#include "trunking/screen.hpp"
#include "trunking/screens.hpp"
#include "trunking/values.hpp"
#include "ui/ui.hpp"

namespace trunking {

namespace {

using namespace ui;
using V = SysView;

// Field numbers in table order. The six switch rows take 7 to 12, so the single field is 13;
// field_table checks these numbers when the table is built.
enum : int {
  f_system = 1,
  f_heading_1,
  f_heading_2,
  f_blank,
  f_underline,
  f_dash,
  f_row_a,
  f_single = 13
};

namespace schema = codeplug::schema;

// Every switch row and the single field step through the choices of subfleet_a, so that row must
// have a list for the shown system.
const ChoiceList& numbers_of(const V& v) { return *schema::row("subfleet_a").choices_for(v); }

// Built once, on the first call, and kept, because the screen definition holds its address.
const Fields& subfleet_fields() {
  static const Fields table = [] {
    std::vector<FieldRow> rows = {
        {.no = f_heading_1,
         .col = 2,
         .row = 5,
         .access = display_only,
         .label = "SUBFLEET           SUBFLEET",
         .prompt = 3},
        {.no = f_heading_2,
         .col = 2,
         .row = 6,
         .access = display_only,
         .label = "SWITCH             NUMBER ",
         .prompt = 3},
        {.no = f_blank, .col = 28, .row = 7, .access = display_only, .label = " ", .prompt = 3},
        {.no = f_underline,
         .col = 2,
         .row = 7,
         .access = display_only,
         .label = "--------           --------",
         .prompt = 3},
        {.no = f_dash, .col = 28, .row = 8, .access = display_only, .label = "-", .prompt = 3},
    };
    static const char* const keys[] = {"subfleet_a", "subfleet_b", "subfleet_c",
                                       "subfleet_d", "subfleet_e", "subfleet_f"};
    // Gives fields 7 to 12 on rows 8 to 13. They start hidden until model_rows opens those the
    // model has.
    for (int i = 0; i < 6; ++i)
      rows.push_back({.no = f_row_a + i, .key = keys[i], .col = 2, .row = 8 + i, .access = hidden});
    // The label is one blank rather than empty, since an empty one would be replaced by the
    // schema's label.
    rows.push_back({.no = f_single,
                    .key = "subfleet_number_is",
                    .col = 2,
                    .row = 15,
                    .access = hidden,
                    .label = " "});
    return field_table("SYSTEM : ", rows);
  }();
  return table;
}

// The rows the model's switch has; the single field instead on the model
// without a switch.
void model_rows(Screen& s) {
  // Each field in this range must have a schema row, as the pointer is used untested; a caption
  // placed among them would break this.
  for (int n = f_row_a; n <= f_single; ++n)
    s.access(n, s.def.fields->rows[static_cast<std::size_t>(n - 1)]->shown(s.view) ? selectable
                                                                                   : hidden);
  if (!s.view.has(codeplug::Feature::single_subfleet)) return;
  for (int n : {f_heading_1, f_heading_2, f_underline, f_dash})
    s.form.field(n).label = std::string(26, ' ');
  s.access(f_blank, hidden);
  // Moves from row 15 up to row 5, where the first heading stood.
  fld_rec& single = s.form.field(f_single);
  single.label = "SUBFLEET NUMBER IS ";
  single.col = 2;
  single.row = 5;
}

void step(Screen& s, int n, key_code dir) { s.form.step_through(n, numbers_of(s.view), dir); }

}  // namespace

const ScreenDef& subfleet_screen() {
  static const ScreenDef def = [] {
    ScreenDef d;
    d.number = 3;
    d.title = ":SUBFLEET LISTS";
    d.help_item = "Display Subfleet List Help";
    d.help_file = "sublist.hlp";
    d.help_pages = 6;
    d.fields = &subfleet_fields();
    // Lines are shown in pairs: prompt 3 gives both texts, 4 the arrow key text with a blank line,
    // and 1 two blank lines.
    d.messages = {"", "", "Type In Desired Value OR", "Press Up/Down Arrow Keys to Adjust", ""};
    for (int n = f_row_a; n <= f_single; ++n) d.steps.push_back({n, step});
    d.any_step_changes = true;
    d.redraw_area = ScreenDef::Area{2, 11, 79, 21};
    // Runs inside fill before the base access is noted, so the model's choice of rows survives a
    // switch between invalid and valid.
    d.after_load = model_rows;
    return d;
  }();
  return def;
}

// The Screen lives for one visit, so its loaded copy and flags start fresh each time.
void run_subfleet(App& app, int legend) {
  Screen s(app, subfleet_screen());
  s.run(legend);
}

}  // namespace trunking
