-- Named connections of scripts: a name and the full ODBC connect string of
-- the database it stands for.
CREATE TABLE IF NOT EXISTS dbo.blankovar_connections (
  name varchar(100) NOT NULL DEFAULT '',
  connection_string varchar(1000) NOT NULL DEFAULT ''
);
