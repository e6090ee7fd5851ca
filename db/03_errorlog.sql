-- Errors and messages of every program (written by value lists in this column
-- order). id and the time stamp are filled by the server.
CREATE TABLE dbo.errorlog (
  code varchar(10),
  errorText text,
  errorModule varchar(300),
  errorMessage text,
  errorLevel integer,
  errorPos integer,
  f_checked smallint NOT NULL DEFAULT 0,
  f_sql smallint NOT NULL DEFAULT 0,
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  logged timestamp NOT NULL DEFAULT localtimestamp
);
