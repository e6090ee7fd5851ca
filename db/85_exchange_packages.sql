-- Exchange packages: the exchange rules, the packages sent to branches and
-- their acknowledgement, the exchange log, and what the scripts of a
-- package call on the receiving database (exchange variables and
-- conditions, the list of exchanged objects, the switch that holds the
-- triggers off while a package loads).
SET search_path = dbo, public;

CREATE TABLE IF NOT EXISTS sprexchange (
  identity_column serial PRIMARY KEY,
  code     varchar(10)  NOT NULL DEFAULT '',
  name     varchar(100) NOT NULL DEFAULT '',
  edit_dat timestamp(3) NOT NULL DEFAULT LOCALTIMESTAMP(3)
);

-- A package handed to delivery; received is set by its acknowledgement.
CREATE TABLE IF NOT EXISTS sentlist (
  identity_column serial PRIMARY KEY,
  branch   varchar(10)  NOT NULL DEFAULT '',
  filename varchar(260) NOT NULL DEFAULT '',
  sent     timestamp(3) NOT NULL DEFAULT LOCALTIMESTAMP(3),
  received integer      NOT NULL DEFAULT 0
);

-- The exchange log an exchange job may name.
CREATE TABLE IF NOT EXISTS exchangelog (
  identity_column serial PRIMARY KEY,
  exchangenumber integer       NOT NULL DEFAULT 0,
  f_error        integer       NOT NULL DEFAULT 0,
  sqltext        varchar(4000) NOT NULL DEFAULT '',
  message        varchar(250)  NOT NULL DEFAULT '',
  edit_dat       timestamp(3)  NOT NULL DEFAULT LOCALTIMESTAMP(3)
);

-- Exchange variables and conditions belong to the connection that set them.
CREATE TABLE IF NOT EXISTS exchangevars (
  spid      integer       NOT NULL DEFAULT pg_backend_pid(),
  name      varchar(100)  NOT NULL DEFAULT '',
  level_    integer       NOT NULL DEFAULT 0,
  textvalue varchar(4000) NOT NULL DEFAULT '',
  intvalue  integer       NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS exchangeconditions (
  spid   integer NOT NULL DEFAULT pg_backend_pid(),
  level_ integer NOT NULL DEFAULT 0,
  value_ integer NOT NULL DEFAULT 0
);
-- Every row script reads and sets these per session: without an index each
-- call scans the rows deleted by the documents loaded before it. The
-- functions below keep their plans for the session, and a plan made while
-- the table was small would scan it on every call however large it grows
-- between vacuums: they use the index always, and by a plain index scan:
-- only that marks the entries of deleted rows it passes, which a bitmap
-- scan (chosen once a vacuum's statistics show a small table) reads again
-- on every call. Vacuumed often, the tables
-- take their rows back into the pages they free.
ALTER TABLE exchangevars SET (autovacuum_vacuum_scale_factor = 0, autovacuum_vacuum_threshold = 2000);
ALTER TABLE exchangeconditions SET (autovacuum_vacuum_scale_factor = 0, autovacuum_vacuum_threshold = 2000);
CREATE INDEX IF NOT EXISTS exchangevars_session ON exchangevars (spid, name, level_);
CREATE INDEX IF NOT EXISTS exchangeconditions_session ON exchangeconditions (spid, level_);

-- Objects a package inserted ('I') or edited ('E').
CREATE TABLE IF NOT EXISTS exchangelist (
  identity_column serial PRIMARY KEY,
  objtype varchar(10) NOT NULL DEFAULT '',
  objcode varchar(10) NOT NULL DEFAULT '',
  ic      integer     NOT NULL DEFAULT 0,
  maindb  varchar(3)  NOT NULL DEFAULT '',
  mainic  integer     NOT NULL DEFAULT 0,
  oper_   char(1)     NOT NULL DEFAULT 'I'
);

ALTER TABLE stoptriggers
  ADD COLUMN IF NOT EXISTS insert_ integer NOT NULL DEFAULT 1,
  ADD COLUMN IF NOT EXISTS delete_ integer NOT NULL DEFAULT 1,
  ADD COLUMN IF NOT EXISTS update_ integer NOT NULL DEFAULT 1;

-- Stand-ins of the server's exchange procedures and functions.
-- A variable or condition set again is changed in its row, which the
-- server does within the row's page and without a new index entry; only
-- when it has no row (or, set by hand, several) is it made anew.
CREATE OR REPLACE FUNCTION dbo.sp_addexchangevar(varname text, varlevel integer, textval text, intval integer)
RETURNS void LANGUAGE plpgsql
  SET enable_seqscan = off SET enable_bitmapscan = off AS $$
DECLARE
  changed integer;
BEGIN
  UPDATE dbo.exchangevars SET textvalue = coalesce(textval, ''), intvalue = coalesce(intval, 0)
   WHERE spid = pg_backend_pid() AND name = varname AND level_ = varlevel;
  GET DIAGNOSTICS changed = ROW_COUNT;
  IF changed <> 1 THEN
    DELETE FROM dbo.exchangevars WHERE spid = pg_backend_pid() AND name = varname AND level_ = varlevel;
    INSERT INTO dbo.exchangevars (name, level_, textvalue, intvalue)
      VALUES (varname, varlevel, coalesce(textval, ''), coalesce(intval, 0));
  END IF;
END $$;

-- The readers are PL/pgSQL rather than SQL functions: a script calls them in
-- nearly every statement, and a SQL function's query is parsed and planned
-- anew for each statement that calls it, where PL/pgSQL keeps its plan for
-- the session.
CREATE OR REPLACE FUNCTION dbo.fn_exchangevarint(varname text, varlevel integer)
RETURNS integer LANGUAGE plpgsql STABLE
  SET enable_seqscan = off SET enable_bitmapscan = off AS $$
BEGIN
  RETURN (SELECT intvalue FROM dbo.exchangevars
           WHERE spid = pg_backend_pid() AND name = varname AND level_ = varlevel LIMIT 1);
END $$;

CREATE OR REPLACE FUNCTION dbo.fn_exchangevarchar(varname text, varlevel integer)
RETURNS varchar LANGUAGE plpgsql STABLE
  SET enable_seqscan = off SET enable_bitmapscan = off AS $$
BEGIN
  RETURN (SELECT textvalue FROM dbo.exchangevars
           WHERE spid = pg_backend_pid() AND name = varname AND level_ = varlevel LIMIT 1);
END $$;

CREATE OR REPLACE FUNCTION dbo.sp_addexchangecondition(condlevel integer, condvalue integer)
RETURNS void LANGUAGE plpgsql
  SET enable_seqscan = off SET enable_bitmapscan = off AS $$
DECLARE
  changed integer;
BEGIN
  UPDATE dbo.exchangeconditions SET value_ = CASE WHEN condvalue <> 0 THEN 1 ELSE 0 END
   WHERE spid = pg_backend_pid() AND level_ = condlevel;
  GET DIAGNOSTICS changed = ROW_COUNT;
  IF changed <> 1 THEN
    DELETE FROM dbo.exchangeconditions WHERE spid = pg_backend_pid() AND level_ = condlevel;
    INSERT INTO dbo.exchangeconditions (level_, value_)
      VALUES (condlevel, CASE WHEN condvalue <> 0 THEN 1 ELSE 0 END);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION dbo.fn_exchangecondition(condlevel integer)
RETURNS integer LANGUAGE plpgsql STABLE
  SET enable_seqscan = off SET enable_bitmapscan = off AS $$
BEGIN
  RETURN coalesce((SELECT value_ FROM dbo.exchangeconditions
                    WHERE spid = pg_backend_pid() AND level_ = condlevel LIMIT 1), 0);
END $$;
