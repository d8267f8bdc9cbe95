-- The roles a shop gives on the PostgreSQL server that keeps its kvr350 records.
--
--   kvr350_viewer  reads: radios, history, jobs (the list)
--   kvr350_bench   a viewer that records events and takes jobs: read, program, apply, bench
--   kvr350_office  a bench that also adds, cancels and retries jobs: jobs add, cancel, retry
--
-- None of them may change the tables themselves: the store's owner makes them, with the first
-- kvr350 command it runs on an empty database, and brings them to a new version with the first
-- command of a newer kvr350.  Run this file as that owner, in the store's database, after the
-- store is made and again after each new version (it may be run any number of times):
--
--   psql -d kvr -f /usr/share/kvr350/roles.sql
--
-- Then give each person or bench a login of its own in the role of its work:
--
--   CREATE ROLE bench3 LOGIN IN ROLE kvr350_bench;
--   CREATE ROLE anna LOGIN PASSWORD '...' IN ROLE kvr350_office;

\set ON_ERROR_STOP on

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kvr350_viewer') THEN
    CREATE ROLE kvr350_viewer NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kvr350_bench') THEN
    CREATE ROLE kvr350_bench NOLOGIN IN ROLE kvr350_viewer;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kvr350_office') THEN
    CREATE ROLE kvr350_office NOLOGIN IN ROLE kvr350_bench;
  END IF;
  -- The tables are in the schema the store's owner made them in.
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO kvr350_viewer', current_schema());
END
$$;

-- A viewer reads every table.
GRANT SELECT ON store_meta, radios, events, roster_rows, roster_values, jobs, plans, radio_fleets,
  benches, bench_ports TO kvr350_viewer;

-- A bench records events (a radio's record with each) and takes and finishes jobs.
GRANT INSERT, UPDATE ON radios TO kvr350_bench;
-- A write is recorded before its first block and completed after it (its event updated).
GRANT INSERT, UPDATE ON events TO kvr350_bench;
GRANT UPDATE ON jobs TO kvr350_bench;
-- apply with a roster keeps the row that gave a radio its values; with --fleet (and the office's
-- jobs add --fleet) a radio is given to a customer's fleet.
GRANT INSERT ON roster_rows, roster_values TO kvr350_bench;
GRANT INSERT, UPDATE ON radio_fleets TO kvr350_bench;
-- A bench keeps its heartbeat: its row, and its ports' rows made anew at each start.
GRANT INSERT, UPDATE ON benches TO kvr350_bench;
GRANT INSERT, UPDATE, DELETE ON bench_ports TO kvr350_bench;

-- The office adds jobs, each with its plan (kept once) and its roster row.
GRANT INSERT ON plans, jobs TO kvr350_office;

-- The jobs table answers only these roles' members (the owner aside): rights on it are given by
-- membership, not by a GRANT of its own.
-- A bench changes a job as a bench does (takes it, finishes it, puts back one it took whose
-- radio was not written); cancelling one is the office's.  The store's owner is not held by
-- these rules.
ALTER TABLE jobs ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS kvr350_read ON jobs;
DROP POLICY IF EXISTS kvr350_bench_work ON jobs;
DROP POLICY IF EXISTS kvr350_office_change ON jobs;
DROP POLICY IF EXISTS kvr350_office_add ON jobs;
CREATE POLICY kvr350_read ON jobs FOR SELECT TO kvr350_viewer USING (true);
CREATE POLICY kvr350_bench_work ON jobs FOR UPDATE TO kvr350_bench
  USING (true) WITH CHECK (outcome <> 'cancelled');
CREATE POLICY kvr350_office_change ON jobs FOR UPDATE TO kvr350_office
  USING (true) WITH CHECK (true);
CREATE POLICY kvr350_office_add ON jobs FOR INSERT TO kvr350_office WITH CHECK (true);
