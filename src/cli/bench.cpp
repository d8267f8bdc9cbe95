// bench: radio after radio on each of its ports, each running its serial number's waiting job
// from the shop's records as apply runs a radio; a port's process each, the records waited for
// when they go away.
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "cli/bench_ports.hpp"
#include "cli/codeplug_text.hpp"
#include "cli/fleet.hpp"
#include "cli/log_lines.hpp"
#include "cli/records.hpp"
#include "cli/roster.hpp"
#include "cli/text.hpp"
#include "platform/posix/child.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/serial.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli::text {

namespace {

// A job's roster row as apply's roster of one row, numbered as in its file (a row kept before
// the records knew that number goes by its number in the records).
Roster job_roster(const store::RosterRow& stored, const std::string& name) {
  Roster roster;
  roster.file = name;
  RosterRow row{static_cast<int>(stored.file_row > 0 ? stored.file_row : stored.id), stored.serial,
                stored.values};
  for (const auto& kv : stored.values) roster.keys.push_back(kv.first);
  roster.rows.push_back(std::move(row));
  return roster;
}

// How long a bench waits for the records between two tries, at most, and how often it says so.
constexpr int64_t store_retry_max_us = 30'000'000;
constexpr int64_t store_waiting_note_us = 60'000'000;

// Until the records answer again (the events kept meanwhile delivered): tried again and again,
// each wait twice the one before up to store_retry_max_us, told when it starts and once a
// minute after.  `why` is the failure that started it.
void wait_for_store(Recorder& recorder, platform::Clock& clock, Io& io, const std::string& who,
                    std::string why) {
  int64_t pause = 1'000'000;
  std::optional<int64_t> told_at;
  for (;;) {
    // A bench that gave its connection back while it waited for a radio opens it again.
    if (why.empty()) why = recorder.open();
    if (why.empty()) {
      if (const store::Status s = recorder.store()->ping(); !s) why = s.error;
    }
    if (why.empty()) {
      const std::size_t kept = recorder.waiting();
      const std::string delivered = recorder.deliver_outbox();
      if (recorder.waiting() == 0) {
        if (told_at || kept > 0)
          io.err << "kvr350 " << who << ": the records answer again"
                 << (delivered.empty() ? "" : "; " + platform::escape_controls(delivered)) << "\n"
                 << std::flush;
        return;
      }
      why = delivered;
    }
    const int64_t now = clock.now_us();
    if (!told_at || now - *told_at >= store_waiting_note_us) {
      const std::size_t kept = recorder.waiting();
      io.err << "kvr350 " << who << ": " << platform::escape_controls(why) << "; waiting for the"
             << " records before the next job"
             << (kept ? " (" + std::to_string(kept) + (kept == 1 ? " event" : " events") +
                            " kept in " + platform::escape_controls(recorder.outbox_dir) + ")"
                      : std::string())
             << "\n"
             << std::flush;
      told_at = now;
    }
    clock.sleep_until_us(now + pause);
    pause = std::min(pause * 2, store_retry_max_us);
    why.clear();
    // Ctrl-C ends the wait: no radio is being written.
    platform::check_termination();
  }
}

// One port of a bench: radio after radio, each running its serial number's waiting job, until
// the records cannot be reached or go_on says to stop.  port ("port 1") names the port in what
// it tells when the bench serves several; status keeps its heartbeat and its line.
int serve_port(App& app, bool yes, const std::string& log, const std::string& port, Io& io,
               PortStatus& status, const std::function<bool()>& go_on) {
  const std::string who = port.empty() ? "bench" : "bench: " + port;
  const auto stops = [&io, &who](const std::string& why) {
    io.err << "kvr350 " << who << ": " << platform::escape_controls(why) << "; the bench stops\n";
    return exit_failed;
  };
  // A process of a port opens its own connection (a connection is never shared by two), and
  // holds it only while a radio is on the bench: a shop's benches waiting for radios keep no
  // connection of the server's.  The first is opened at once, so a store that cannot be
  // reached stops the bench before it waits.
  if (const std::string why = app.recorder.open(); !why.empty()) return stops(why);
  std::string last;
  for (;;) {
    app.recorder.release();
    const std::optional<std::string> serial = wait_for_next(app, io, who, last, [&] {
      status.waiting();
      return !go_on || go_on();
    });
    if (!serial) return exit_failed;
    last = *serial;
    // Records gone away while the bench waited: waited for, and the radio asked for again.
    if (std::string why = app.recorder.open(); !why.empty()) {
      wait_for_store(app.recorder, app.m.clock, io, who, why);
      last.clear();
      continue;
    }
    store::Store* records = app.recorder.store();
    auto taken = records->take_job(app.recorder.bench, record_time(app.recorder), *serial);
    // Records gone away: waited for, and the radio asked for again (it may be another by then).
    if (!taken && records->ping()) return stops(taken.error());
    if (!taken) {
      wait_for_store(app.recorder, app.m.clock, io, who, taken.error());
      last.clear();
      continue;
    }
    status.taken(*serial, *taken ? std::optional<int64_t>((*taken)->id) : std::nullopt);
    if (!*taken) {
      io.err << "kvr350 " << who << ": serial " << platform::escape_controls(*serial)
             << ": no job waiting; left alone\n";
      continue;
    }
    const store::Job job = **taken;
    // Stopped before its first write (Ctrl-C while the radio is read), the job goes back to
    // waiting; once written, it is finished below, as the write pass runs to its end.
    const int64_t writes_before = app.link.memory_writes;
    const platform::OnShutdown give_back([&app, &io, &who, records, writes_before, id = job.id] {
      if (app.link.memory_writes != writes_before || !records->retry_job(id)) return;
      io.err << "kvr350 " << who << ": job " << id
             << " is waiting again; the radio was not changed\n";
    });
    ApplyArgs a;
    a.text_file = job.plan_name;
    a.text = job.plan_text;
    a.yes = yes;
    a.command = who;
    std::optional<Roster> roster;
    if (job.roster_row) {
      auto row = records->roster_row(*job.roster_row);
      if (!row && records->ping()) return stops(row.error());
      if (!row) {
        // The job is running and untouched: back to waiting once the records answer.
        wait_for_store(app.recorder, app.m.clock, io, who, row.error());
        (void)records->retry_job(job.id);
        last.clear();
        continue;
      }
      a.roster_file =
          *row && !(*row)->roster.empty() ? (*row)->roster : "job " + std::to_string(job.id);
      if (*row) roster = job_roster(**row, a.roster_file);
    }
    app.recorder.write_kind = store::EventKind::bench;
    app.recorder.write_plan_name = a.text_file;
    app.recorder.write_plan_digest = plan_digest(a.text);
    Outcome o;
    if (job.roster_row && !roster)
      o.text = "refused: roster row " + std::to_string(*job.roster_row) + " is not in the records";
    else
      o = one_radio(app, a, roster ? &*roster : nullptr, io);
    if (o.serial.empty()) o.serial = *serial;
    record_apply(app, o.serial, o.text, o.pass, a.text_file, a.text, store::EventKind::bench,
                 job.roster_row);
    std::string why;
    const bool logged = log_line(app.m, log, a, o, why);
    (o.ok ? io.out : io.err) << (o.ok ? (port.empty() ? "" : port + ": ") : "kvr350 " + who + ": ")
                             << platform::escape_controls(o.model + " serial " + o.serial +
                                                          ": job " + std::to_string(job.id) + ": " +
                                                          o.text +
                                                          (o.advice.empty() ? "" : "." + o.advice))
                             << "\n"
                             << std::flush;
    if (!logged) io.err << "kvr350 " << who << ": " << platform::escape_controls(why) << "\n";
    // The radio is finished whatever the records do; its job once they answer again.
    store::Status finished = records->finish_job(job.id, o.ok, o.text, record_time(app.recorder));
    if (!finished && !records->ping()) {
      wait_for_store(app.recorder, app.m.clock, io, who, finished.error);
      finished = records->finish_job(job.id, o.ok, o.text, record_time(app.recorder));
    }
    if (!finished) return stops(finished.error);
    // An event kept in the outbox: no new job until it is recorded.
    if (app.recorder.waiting() > 0) wait_for_store(app.recorder, app.m.clock, io, who, "");
    status.finished("job " + std::to_string(job.id) + ": " + o.text);
    // A request held by the write pass ends the run here.
    platform::check_termination();
  }
}

}  // namespace

int bench(App& app, bool yes, const std::vector<BenchPortPlan>& ports, Io& io) {
  if (refused_without_terminal("bench", yes, io)) return exit_usage;
  // Unattended (a service's journal, a file), each line tells when and on which port: each
  // process of a port sets the number it serves.
  int port_number = ports.front().number;
  std::optional<LogLines> log_lines;
  if (!io.err_terminal)
    log_lines.emplace(io.err, [&app, &port_number] {
      return platform::date_time_text(app.m.clock.wall()) + " port " + std::to_string(port_number) +
             ": ";
    });
  // Two radios are never asked about on one terminal at once.
  if (ports.size() > 1 && !yes) {
    io.err << "kvr350: bench: several ports at once take --yes (no question is asked for any)\n"
           << try_help << "\n";
    return exit_usage;
  }
  if (!app.recorder.store()) {
    io.err << "kvr350 bench: the jobs are in the shop's records, and none are kept (see --db)\n";
    return exit_failed;
  }
  // A device named for a port is opened only when its process takes it.
  std::vector<std::unique_ptr<platform::SerialPort>> devices(ports.size());
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].device.empty()) continue;
    if (!io.open_port) {
      io.err << "kvr350 bench: no device can be named for a port here\n";
      return exit_failed;
    }
    devices[i] = io.open_port(ports[i].device);
  }
  const std::string log = fleet_log_place(app, "bench", io);
  if (log.empty()) return exit_failed;

  // The bench's row in the records, each port's device and nothing on it yet.
  std::vector<store::BenchPort> rows;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const platform::SerialPort* on =
        devices[i] ? devices[i].get()
                   : app.m.serial[static_cast<std::size_t>(ports[i].number == 2 ? 1 : 0)];
    rows.push_back({ports[i].number, on ? on->device() : std::string(), {}, {}});
  }
  if (const store::Status s = Heartbeat::started(app.recorder, rows); !s) {
    io.err << "kvr350 bench: " << platform::escape_controls(s.error) << "; the bench stops\n";
    return exit_failed;
  }

  // The process of port i serves it as its RIB port: a named device as port 1's line.
  const auto take_port = [&](std::size_t i) {
    port_number = ports[i].number;
    if (devices[i]) {
      app.m.serial[0] = devices[i].get();
      app.settings.rib_port = 1;
    } else {
      app.settings.rib_port = ports[i].number;
    }
  };
  // The setup's port 1 and RIB port are its own again when the bench returns.
  struct SetupBack {
    App& app;
    platform::SerialPort* port1;
    int rib;
    ~SetupBack() {
      app.m.serial[0] = port1;
      app.settings.rib_port = rib;
    }
  } const setup_back{app, app.m.serial[0], app.settings.rib_port};
  PortLines lines(io, static_cast<int>(ports.size()), io.err_rows);
  // The port's process: its status, its line, its progress on that line.
  const auto serve = [&](std::size_t i, const std::function<bool()>& go_on) {
    take_port(i);
    PortStatus status(app, io, ports[i].number, rows[i].device, &lines, static_cast<int>(i));
    const auto before = io.progress;
    if (lines.drawn())
      io.progress = [&status](const char* label, int done, int total) {
        status.progress(label, done, total);
      };
    const std::string label =
        ports.size() == 1 ? std::string() : "port " + std::to_string(ports[i].number);
    const int ended = serve_port(app, yes, log, label, io, status, go_on);
    io.progress = before;
    return ended;
  };
  if (ports.size() == 1) return serve(0, {});

  // Every port but the first in a process of its own, with its own connection to the records;
  // this one serves the first.  The program is one thread: each process keeps its radio, its
  // link and its pass.
  app.recorder.use(nullptr);
  if (app.link.trace) app.link.trace->flush();
  std::vector<platform::Child> others;
  const auto stop_others = [&others](int sig) {
    for (platform::Child& c : others) c.stop(sig);
  };
  for (std::size_t i = 1; i < ports.size(); ++i) {
    std::string why;
    std::optional<platform::Child> child =
        platform::Child::start([&serve, i] { return serve(i, {}); }, why);
    if (!child) {
      io.err << "kvr350 bench: " << platform::escape_controls(why) << "; the bench stops\n";
      stop_others(SIGTERM);
      return exit_failed;
    }
    others.push_back(*child);
  }
  int status = exit_failed;
  {
    // Ctrl-C (or any end) lets every other port finish its radio too, and waits for them.
    const platform::OnShutdown waits([&stop_others] {
      const int sig = platform::pending_signal_number();
      stop_others(sig != 0 ? sig : SIGTERM);
    });
    status = serve(0, [&] {
      for (std::size_t k = 0; k < others.size(); ++k)
        if (const std::optional<int> ended = others[k].ended()) {
          io.err << "kvr350 bench: port " << ports[k + 1].number << " stopped (status " << *ended
                 << "); the bench stops\n";
          return false;
        }
      return true;
    });
  }
  // A port's bench ends only when it stops: the others stop with it.
  stop_others(SIGTERM);
  return status;
}

}  // namespace cli::text
