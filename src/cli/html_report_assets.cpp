// The report's style sheet (screen and print) and the fleet table's sort and filter script:
// files of the report itself, so that its pages need no server and no network.
#include "cli/html_report_pages.hpp"

namespace cli::html {

// Written to report.css byte for byte. The raw string keeps backslashes, so the CSS escapes such
// as \25B2 arrive as typed, and a closing parenthesis followed by a double quote inside the text
// would end it early. The class names must match those the page markup uses. A drifted radio is
// marked by a sign and bold text as well as by a tint, so it still stands out in print, where the
// tint is removed. Print also drops the navigation and the filter, and repeats the table head on
// each sheet; narrow screens hide what has the class wide.
const char* const style_sheet = R"(/* The report's styles: screen and print. */
:root { --ink: #1b2733; --muted: #5a6773; --line: #c9d1d9; --band: #eef2f6; --warn: #8a1c00; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 sans-serif; color: var(--ink); background: #fff; }
header { padding: 12px 20px; border-bottom: 2px solid var(--ink); }
header h1 { margin: 0; font-size: 1.4em; }
header p { margin: 2px 0 0; color: var(--muted); }
nav ul { list-style: none; margin: 8px 0 0; padding: 0; display: flex; gap: 18px; }
nav a { color: var(--ink); font-weight: bold; }
main { padding: 12px 20px 40px; }
h2 { font-size: 1.15em; margin: 22px 0 8px; }
.table-wrap { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
caption { text-align: left; font-weight: bold; padding: 4px 0; }
th, td { text-align: left; vertical-align: top; padding: 5px 8px; border-bottom: 1px solid var(--line); }
thead th { background: var(--band); border-bottom: 2px solid var(--ink); white-space: nowrap; }
th button { font: inherit; font-weight: bold; color: inherit; background: none; border: 0;
  padding: 0; cursor: pointer; }
th[aria-sort="ascending"] button::after { content: " \25B2"; }
th[aria-sort="descending"] button::after { content: " \25BC"; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
tr.drifted td { background: #fff4ef; }
.drift { color: var(--warn); font-weight: bold; }
.drift::before { content: "\26A0  "; }
.none { color: var(--muted); }
.controls { margin: 10px 0; display: flex; gap: 12px; align-items: center; flex-wrap: wrap; }
.controls input { font: inherit; padding: 4px 8px; min-width: 16em; }
.summary { border-left: 4px solid var(--warn); background: #fff4ef; padding: 8px 12px; }
.summary ol { margin: 4px 0 0; padding-left: 1.4em; }
.summary h2 { margin-top: 4px; }
ul.changes { margin: 0; padding-left: 1.1em; }
figure { margin: 10px 0; }
.panels { display: flex; flex-wrap: wrap; gap: 6px 24px; }
.panels svg { max-width: 100%; height: auto; }
figcaption { color: var(--muted); }
.bar { display: flex; height: 16px; min-width: 12em; max-width: 40em; border: 1px solid var(--ink);
  margin-bottom: 10px; }
.bar span { display: block; height: 100%; overflow: hidden; font-size: 11px; line-height: 14px;
  text-align: center; font-weight: bold; }
.bar .done { background: #2f5f8f; color: #fff; }
.bar .failed { background: repeating-linear-gradient(45deg, #8a1c00 0 3px, #b4533a 3px 6px);
  color: #fff; }
.bar .running { background: #9fb3c8; }
.bar .waiting { background: #fff; }
@media (max-width: 700px) {
  body { font-size: 14px; }
  header, main { padding-left: 10px; padding-right: 10px; }
  th, td { padding: 4px 5px; }
  .wide { display: none; }
}
@media print {
  body { font-size: 10pt; }
  nav, .controls { display: none; }
  header { border-bottom: 1px solid #000; }
  a { color: inherit; text-decoration: none; }
  tr, figure { break-inside: avoid; }
  thead { display: table-header-group; }
  tr.drifted td, .summary { background: none; }
  .bar { border-color: #000; }
}
)";

// Does nothing on a page without a table of id fleet; with one, the elements filter and shown must
// exist too. Sorting compares strings, not numbers: "10" comes before "9", so a numeric column
// needs data-key values of equal width, such as "09" and "10". An empty or absent data-key falls
// back to the cell's text. The first click on a column sorts upwards, the next one downwards. Rows
// are moved, not copied, so those hidden by the filter stay hidden. The closing update applies a
// filter from the address and fills in the count before anything is typed.
const char* const script =
    R"(// The fleet table sorted by a column and filtered by words, in the page itself.
(function () {
  'use strict';
  var table = document.getElementById('fleet');
  if (!table) { return; }
  var body = table.tBodies[0];
  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var controls = document.getElementById('controls');
  if (controls) { controls.hidden = false; }
  function update() {
    var words = filter.value.toLowerCase().trim();
    var n = 0;
    Array.prototype.forEach.call(body.rows, function (row) {
      var show = words === '' || row.textContent.toLowerCase().indexOf(words) >= 0;
      row.hidden = !show;
      if (show) { n += 1; }
    });
    shown.textContent = n + ' of ' + body.rows.length + ' radios shown';
  }
  filter.addEventListener('input', update);
  // index.html#filter=WORDS opens the page filtered, so a filtered view can be linked.
  var asked = /^#filter=(.*)$/.exec(window.location.hash);
  if (asked) { filter.value = decodeURIComponent(asked[1]); }
  var heads = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads, function (th, col) {
    var button = th.querySelector('button');
    if (!button) { return; }
    button.addEventListener('click', function () {
      var up = th.getAttribute('aria-sort') !== 'ascending';
      Array.prototype.forEach.call(heads, function (h) { h.setAttribute('aria-sort', 'none'); });
      th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
      var key = function (row) {
        var cell = row.cells[col];
        return cell.getAttribute('data-key') || cell.textContent;
      };
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a), y = key(b);
        return (x < y ? -1 : (x > y ? 1 : 0)) * (up ? 1 : -1);
      });
      rows.forEach(function (r) { body.appendChild(r); });
    });
  });
  update();
}());
)";

}  // namespace cli::html
