-- The template tables for SQLite (statements separated by blank lines): the
-- code of a template inserted with an empty code is made of its identity.
CREATE TABLE blankovar_templates (
  code varchar(20) NOT NULL DEFAULT '',
  name varchar(250) NOT NULL DEFAULT '',
  note text NOT NULL DEFAULT '',
  folder integer NOT NULL DEFAULT 0,
  parent integer NOT NULL DEFAULT 0,
  identity_column INTEGER PRIMARY KEY AUTOINCREMENT
)

CREATE TRIGGER blankovar_templates_code AFTER INSERT ON blankovar_templates
WHEN trim(NEW.code) = ''
BEGIN
  UPDATE blankovar_templates SET code = printf('%010d', NEW.identity_column)
  WHERE identity_column = NEW.identity_column;
END

CREATE TABLE blankovar_temp_inter (
  code varchar(20) NOT NULL DEFAULT '',
  objtype integer NOT NULL DEFAULT 0,
  properties text NOT NULL DEFAULT '',
  rnum integer,
  image_ blob,
  identity_column INTEGER PRIMARY KEY AUTOINCREMENT
)

CREATE INDEX blankovar_temp_inter_by_code ON blankovar_temp_inter (code, objtype, rnum)
