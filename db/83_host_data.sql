-- What the host's data entry points of the extension library read: the
-- branch groups with their exchange mode (the code of the exchange rule of
-- the group) and the default viewpoint of a user group for the data
-- exchange's helpers; the concept expressions of an analytics code.
CREATE TABLE IF NOT EXISTS sprbranchgroups (
  identity_column serial,
  code     varchar(10)  NOT NULL DEFAULT '',
  name     varchar(100) NOT NULL DEFAULT '',
  exchange varchar(10)  NOT NULL DEFAULT ''
);
ALTER TABLE usergroups
  ADD COLUMN IF NOT EXISTS code varchar(20) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS defaultvp varchar(10) NOT NULL DEFAULT '';
ALTER TABLE spranalit
  ADD COLUMN IF NOT EXISTS t_concept   varchar(250) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS t_concept_k varchar(250) NOT NULL DEFAULT '';
-- Wizards: the row an RTF form letter is filled from when it names no
-- dictionary row.
CREATE TABLE IF NOT EXISTS sprwizards (
  identity_column serial,
  code varchar(20)  NOT NULL DEFAULT '',
  name varchar(100) NOT NULL DEFAULT ''
);
