-- Named settings of a site: branchcode, DATABASEVERSION, DATABASETYPE, export
-- counters, service timeouts and the like. Written by DELETE then INSERT.
CREATE TABLE dbo.param (
  param varchar(64) NOT NULL PRIMARY KEY,
  value varchar(4000)
);

-- The value of a param row, its name compared without regard to letter case
-- as the product server's collation compares it; NULL when there is none.
CREATE OR REPLACE FUNCTION dbo.fn_paramvalue(name text)
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT value FROM dbo.param WHERE upper(param) = upper(trim(name)) ORDER BY param LIMIT 1
$$;
