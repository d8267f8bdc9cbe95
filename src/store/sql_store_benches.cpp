// store/sql_store_benches.cpp: each radio's fleet by serial number, and the benches' heartbeats:
// a bench's row and one row per port.
#include "store/sql_store.hpp"

namespace store {

using sql::Row;

// Refuses an empty serial before change is entered, because the table's TEXT key would accept an
// empty string as one more radio.
Status SqlStore::set_fleet(std::string_view serial, std::string_view fleet) {
  if (serial.empty()) return {place_ + ": a fleet is given to a serial number"};
  return change([&]() -> Status { return give_fleet(serial, fleet); });
}

Result<std::vector<std::pair<std::string, std::string>>> SqlStore::fleets() {
  using R = Result<std::vector<std::pair<std::string, std::string>>>;
  auto rows = run("SELECT serial, fleet FROM radio_fleets ORDER BY serial", {});
  if (!rows) return R::failure(rows.error());
  std::vector<std::pair<std::string, std::string>> out;
  for (const Row& row : *rows) out.emplace_back(row.text(0), row.text(1));
  return out;
}

// Upserts, so a serial has at most one fleet and the last one given wins. It doesn't call change
// itself: set_fleet and add_jobs call it from inside theirs.
Status SqlStore::give_fleet(std::string_view serial, std::string_view fleet) {
  auto r =
      run("INSERT INTO radio_fleets (serial, fleet) VALUES ($1, $2)"
          " ON CONFLICT (serial) DO UPDATE SET fleet = excluded.fleet",
          {std::string(serial), std::string(fleet)});
  return r ? Status{} : Status{r.error()};
}

// Replaces what is recorded of the bench, ports included. A bench that ran ports 1 to 4 and starts
// again with 1 and 2 is left with two port rows.
Status SqlStore::bench_started(const Bench& bench) {
  if (bench.name.empty()) return {place_ + ": a bench needs a name"};
  Status s = change([&]() -> Status {
    if (auto r = run("DELETE FROM bench_ports WHERE bench = $1", {bench.name}); !r)
      return {r.error()};
    auto r =
        run("INSERT INTO benches (name, host, program_version, started, last_seen)"
            " VALUES ($1, $2, $3, $4, $4) ON CONFLICT (name) DO UPDATE SET host = excluded.host,"
            " program_version = excluded.program_version, started = excluded.started,"
            " last_seen = excluded.last_seen",
            {bench.name, bench.host, bench.program_version, bench.started});
    // $4 fills both started and last_seen, so a bench counts as seen from its start. This row must
    // exist before the ports below are inserted, as bench_ports.bench references benches.
    if (!r) return {r.error()};
    // A plain INSERT: the same port twice in bench.ports breaks the key (bench, port) and fails
    // the start.
    for (const BenchPort& p : bench.ports) {
      auto made =
          run("INSERT INTO bench_ports (bench, port, device, serial, job) VALUES ($1, $2, $3, "
              "$4, $5)",
              {bench.name, static_cast<int64_t>(p.port), p.device, p.serial, optional_id(p.job)});
      if (!made) return {made.error()};
    }
    return {};
  });
  if (!s) s.error = doing("starting bench " + bench.name, s.error);
  return s;
}

// Refreshes the bench's last_seen and the one port given; the rows of its other ports stay as they
// are.
Status SqlStore::bench_beat(std::string_view bench, const BenchPort& port, std::string_view time) {
  Status s = change([&]() -> Status {
    auto seen = run("UPDATE benches SET last_seen = $2 WHERE name = $1 RETURNING name",
                    {std::string(bench), std::string(time)});
    if (!seen) return {seen.error()};
    // An UPDATE that matches no row is no error in SQL, so RETURNING is what shows an unknown
    // bench. bench_started has to come first.
    if (seen->empty()) return {place_ + ": no bench " + std::string(bench) + " is recorded"};
    auto r =
        run("INSERT INTO bench_ports (bench, port, device, serial, job) VALUES ($1, $2, $3, $4, $5)"
            " ON CONFLICT (bench, port) DO UPDATE SET device = excluded.device,"
            " serial = excluded.serial, job = excluded.job",
            {std::string(bench), static_cast<int64_t>(port.port), port.device, port.serial,
             optional_id(port.job)});
    return r ? Status{} : Status{r.error()};
  });
  if (!s) s.error = doing("the heartbeat of bench " + std::string(bench), s.error);
  return s;
}

Result<std::vector<Bench>> SqlStore::benches() {
  using R = Result<std::vector<Bench>>;
  auto rows =
      run("SELECT b.name, b.host, b.program_version, b.started, b.last_seen, p.port, p.device,"
          " p.serial, p.job FROM benches b LEFT JOIN bench_ports p ON p.bench = b.name"
          " ORDER BY b.name, p.port",
          {});
  if (!rows) return R::failure(rows.error());
  std::vector<Bench> out;
  for (const Row& row : *rows) {
    // The ORDER BY keeps a bench's rows together, so comparing with the last bench is enough.
    // Bench A with ports 1 and 2 and bench B with none come as three rows and make two benches.
    if (out.empty() || out.back().name != row.text(0))
      out.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), {}});
    // The port column is NOT NULL in the table, so a null here means the LEFT JOIN found no port
    // for this bench.
    if (!row.is_null(5))
      out.back().ports.push_back(
          {static_cast<int>(row.integer(5)), row.text(6), row.text(7), optional_id(row, 8)});
  }
  return out;
}

}  // namespace store
