-- Named settings of a site: BRANCHCODE, DATABASEVERSION, DATABASETYPE, export
-- counters, service timeouts and the like. Written by DELETE then INSERT.
CREATE TABLE dbo.param (
  param varchar(64) NOT NULL PRIMARY KEY,
  value varchar(4000)
);
