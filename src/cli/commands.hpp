#pragma once
// cli/commands.hpp: the commands of the command table whose handlers live beside it by theme:
// the radio (read, program) and archive files (check, show, diff); what they share.
#include <string>
#include <string_view>

#include "cli/cli.hpp"
#include "cli/messages.hpp"
#include "platform/text.hpp"

struct App;

namespace cli {

inline int failed(Io& io, const Words& a, const std::string& why) {
  return cli::failed(io, a.command, why);
}
// A value of the radio or of an archive, as a message shows it.
inline std::string trimmed(std::string_view s) {
  return platform::escape_controls(platform::trim(s));
}
inline std::string shown(std::string_view s) { return platform::escape_controls(s); }

int cmd_read(App& app, const Words& a, Io& io);
int cmd_program(App& app, const Words& a, Io& io);
int cmd_check(App& app, const Words& a, Io& io);
int cmd_show(App& app, const Words& a, Io& io);
int cmd_diff(App& app, const Words& a, Io& io);

}  // namespace cli
