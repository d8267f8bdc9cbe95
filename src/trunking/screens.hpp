#pragma once
// The Change/View menu and its four screens, each called with the legend
// set to show again when it returns.
struct App;

namespace trunking {

void trunking_menu(App& app, int legend);

void run_general(App& app, int legend);    // General System Features
void run_failsoft(App& app, int legend);   // Failsoft Options
void run_subfleet(App& app, int legend);   // Subfleet Lists
void run_emergency(App& app, int legend);  // Emergency Options

}  // namespace trunking
