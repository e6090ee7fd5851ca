-- Branches known to a head office: where each branch database lives (the
-- local server and database, or a data-management server for branches
-- reached online) and the settings of its data exchange.
CREATE TABLE IF NOT EXISTS dbo.sprbranch (
  code varchar(10) NOT NULL PRIMARY KEY,
  name varchar(100) NOT NULL DEFAULT '',
  localserver varchar(100) NOT NULL DEFAULT '',
  dbase varchar(100) NOT NULL DEFAULT '',
  remoteserver varchar(100) NOT NULL DEFAULT '',
  remotebase varchar(100) NOT NULL DEFAULT '',
  f_online smallint NOT NULL DEFAULT 0,
  idletimeout integer NOT NULL DEFAULT 0,
  group_ varchar(10) NOT NULL DEFAULT '',
  outpath varchar(260) NOT NULL DEFAULT '',
  outfile varchar(260) NOT NULL DEFAULT '',
  filenum integer NOT NULL DEFAULT 0
);
-- The branch's incoming and outgoing delivery services (sprexchangeservice codes).
ALTER TABLE dbo.sprbranch ADD COLUMN IF NOT EXISTS exchangeservice_in varchar(20) NOT NULL DEFAULT '';
ALTER TABLE dbo.sprbranch ADD COLUMN IF NOT EXISTS exchangeservice_out varchar(20) NOT NULL DEFAULT '';

-- Stand-in of the procedure that lists the codes of a directory as one
-- comma-separated text. Directory 'S36' is sprbranch; filter is the text of
-- a WHERE condition over its columns.
CREATE OR REPLACE FUNCTION dbo.sp_getcodelist(directory text, filter text)
RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  result text;
BEGIN
  IF directory <> 'S36' THEN
    RETURN '';
  END IF;
  EXECUTE 'SELECT string_agg(rtrim(code), '','' ORDER BY code) FROM dbo.sprbranch WHERE '
          || coalesce(nullif(filter, ''), 'true')
    INTO result;
  RETURN coalesce(result, '');
END
$$;
