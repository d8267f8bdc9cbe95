#pragma once
// The Change/View menu and its four screens, each called with the legend
// set to show again when it returns.
struct App;

namespace trunking {

void chngview(App& app, int legend);

void system_m(App& app, int legend);  // General System Features
void sys_fsft(App& app, int legend);  // Failsoft Options
void subflt_m(App& app, int legend);  // Subfleet Lists
void sys_emg(App& app, int legend);   // Emergency Options

}  // namespace trunking
