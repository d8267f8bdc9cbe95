#pragma once
// cli/html_report.hpp: `report`: the shop's records (or one fleet's) as static pages a manager
// opens from the file system: the fleet table (also as CSV), a page per radio with its events,
// archive files, softpot chart and jobs, and the jobs by plan.
#include <string>
#include <vector>

#include "cli/cli.hpp"

struct App;

namespace cli {

int run_report(App& app, const Words& args, Io& io);

// A field of a CSV record (RFC 4180): quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& text);

// The file name a radio's page and files start with: the serial's letters and digits, any other
// byte as _XX, so that no serial number reaches outside the report's folder.
std::string radio_file_stem(const std::string& serial);

}  // namespace cli
