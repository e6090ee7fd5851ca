-- Scheduled jobs of the service: the jobs (scripts with their start rules),
-- the record of every run, and long parameter texts (scripts) beside param.
SET search_path = dbo, public;

CREATE TABLE IF NOT EXISTS sprschedule (
  code          varchar(20)  NOT NULL PRIMARY KEY,
  name          varchar(100) NOT NULL DEFAULT '',
  startdatetime timestamp    NOT NULL DEFAULT localtimestamp,
  starttype     integer      NOT NULL DEFAULT 0,  -- 0 once, 1 interval or times, 2 weekdays, 3 days of the month
  interval      integer      NOT NULL DEFAULT 0,
  interval_mul  integer      NOT NULL DEFAULT 1,  -- seconds per unit of interval
  dayslist      varchar(250) NOT NULL DEFAULT '',
  timelist      varchar(250) NOT NULL DEFAULT '',
  active        smallint     NOT NULL DEFAULT 1,
  text_         text         NOT NULL DEFAULT ''
);

-- One row per run: inserted when the run starts, completed when it ends.
-- serviceid names the service instance that ran it.
CREATE TABLE IF NOT EXISTS jobslist (
  identity_column integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  code            varchar(20)  NOT NULL,
  serviceid       varchar(100) NOT NULL DEFAULT '',
  startdatetime   timestamp    NOT NULL DEFAULT localtimestamp,
  enddatetime     timestamp,
  resultcode      integer,
  resulttext      varchar(250)
);
CREATE INDEX IF NOT EXISTS jobslist_code ON jobslist (code, serviceid);
-- Progress of a running exchange or delivery step: its last status text,
-- the objects of the package and the one being processed, that object's
-- record count and the current record.
ALTER TABLE jobslist ADD COLUMN IF NOT EXISTS currentstatus varchar(2048);
ALTER TABLE jobslist ADD COLUMN IF NOT EXISTS total1 integer;
ALTER TABLE jobslist ADD COLUMN IF NOT EXISTS current1 integer;
ALTER TABLE jobslist ADD COLUMN IF NOT EXISTS total2 integer;
ALTER TABLE jobslist ADD COLUMN IF NOT EXISTS current2 integer;

CREATE TABLE IF NOT EXISTS param_ex (
  param varchar(64) NOT NULL PRIMARY KEY,
  value text
);

-- Text to integer as the server's helper reads it: leading blanks skipped,
-- an optional sign, then the leading digits; 0 when there are none.
CREATE OR REPLACE FUNCTION fn_chartoint(value text)
RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(
    (SELECT least(greatest(m[1]::numeric, -2147483648), 2147483647)::integer
       FROM regexp_match(ltrim(coalesce(value, '')), '^([-+]?[0-9]{1,18})') AS m
      WHERE m IS NOT NULL),
    0)
$$;
