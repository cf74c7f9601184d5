-- The fleet's record: every station's flashes in one PostgreSQL database.
--
-- Each station (a computer running Flash Firmware) keeps its own record in
-- SQLite and ships every row here, oldest first, in batches, with
--   INSERT ... ON CONFLICT (station, local_id) DO NOTHING
-- so that a row sent twice (an answer lost on the way back) is stored once.
-- Stations may only add rows and read them: nobody at a station can change
-- or remove what is here.
--
-- How to apply it (PostgreSQL 12 or newer), as the database's owner or a
-- superuser, once:
--
--   createdb flashes_fleet
--   psql -v ON_ERROR_STOP=1 -d flashes_fleet -f docs/fleet.sql
--
-- then give each station a login of the station role (one login for all,
-- or one per station, as you like):
--
--   CREATE ROLE bench7 LOGIN IN ROLE flash_station;
--   \password bench7        -- psql asks; the password goes to the station's
--                           -- ~/.pgpass, never into a connection string
--
-- and on the station set FLASH_FIRMWARE_FLEET, e.g.
--   FLASH_FIRMWARE_FLEET='host=db.example.org dbname=flashes_fleet user=bench7 sslmode=verify-full'
-- Running this file again changes nothing (every statement checks first),
-- but for bringing a table made by an earlier version of this file up to
-- date (see "Tables made by an earlier version" below).

BEGIN;

CREATE TABLE IF NOT EXISTS flashes (
  station     uuid             NOT NULL,  -- the station's identity (a UUID made once on that computer)
  host        text             NOT NULL,  -- its host name when the row was written
  local_id    bigint           NOT NULL,  -- the row's number in the station's own record; never reused there
  started     timestamptz      NOT NULL,  -- when the transfer started (the station's clock)
  started_offset integer,                 -- the station's offset from UTC then, in seconds (NULL: not known)
  program     text             NOT NULL,  -- 'window' or 'cli'
  file        text             NOT NULL,  -- the image file's absolute path on the station
  size        bigint           NOT NULL,  -- its size in bytes
  sha256      text             NOT NULL,  -- its SHA-256 in lower-case hex; '' where it was not known
  port        text             NOT NULL,  -- 'USB' or 'COMn'
  device      text             NOT NULL,  -- the device behind the port, as far as the station's system told
  ending      text             NOT NULL,  -- how it ended (the history's word: finished, failed, stopped, ...)
  bytes       bigint           NOT NULL,  -- bytes delivered to the machine
  seconds     double precision NOT NULL,  -- how long it took
  message     text             NOT NULL,  -- why it failed; '' otherwise
  received_at timestamptz      NOT NULL DEFAULT now(),  -- when this database took the row (its own clock)
  PRIMARY KEY (station, local_id)
);

-- Tables made by an earlier version of this file: the station's offset
-- from UTC came later. Until it is there, stations send their rows without
-- it and readers show each start at their own offset.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM information_schema.columns
                 WHERE table_schema = current_schema() AND table_name = 'flashes' AND column_name = 'started_offset') THEN
    ALTER TABLE flashes ADD COLUMN started_offset integer;
  END IF;
END
$$;
-- A table made by hand with `started` as text (the stations' own form,
-- "2026-12-13T09:00:00+01:00", which says its offset) converts with
--   ALTER TABLE flashes ALTER COLUMN started TYPE timestamptz USING started::timestamptz;
-- (texts without an offset are read in the server's TimeZone setting:
-- set it to the stations' zone first, e.g. SET TimeZone = 'Europe/Berlin').

COMMENT ON TABLE flashes IS 'Every transfer of Flash Firmware that opened its port, from every station; rows are only ever added.';

-- The questions asked of it: the last rows, which machines got an image,
-- one station's rows, one port's or one device's rows.
CREATE INDEX IF NOT EXISTS flashes_started ON flashes (started);
CREATE INDEX IF NOT EXISTS flashes_sha256  ON flashes (sha256, started);
CREATE INDEX IF NOT EXISTS flashes_station ON flashes (station, started);
CREATE INDEX IF NOT EXISTS flashes_device  ON flashes (device, started);
CREATE INDEX IF NOT EXISTS flashes_port    ON flashes (port, started);

-- The stations' role: INSERT and SELECT only, no UPDATE, DELETE or
-- TRUNCATE. (ON CONFLICT ... DO NOTHING needs no UPDATE right.)
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'flash_station') THEN
    CREATE ROLE flash_station NOLOGIN;
  END IF;
END
$$;
REVOKE ALL ON flashes FROM PUBLIC;
REVOKE ALL ON flashes FROM flash_station;
GRANT SELECT, INSERT ON flashes TO flash_station;

-- A role for those who only read the fleet's record (reports, dashboards).
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'flash_reader') THEN
    CREATE ROLE flash_reader NOLOGIN;
  END IF;
END
$$;
REVOKE ALL ON flashes FROM flash_reader;
GRANT SELECT ON flashes TO flash_reader;

COMMIT;
