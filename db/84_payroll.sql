-- What the payroll calculation of the extension library reads: the
-- calculation rules and templates, the algorithms by version, the accrual
-- and deduction kinds, the derived-item rules of a kind, the contracts with
-- their items and the payroll environments (ledger settings). Flags are
-- small integers, as everywhere in the schema.
CREATE TABLE IF NOT EXISTS speczpcalc (
  identity_column serial,
  code        varchar(10)  NOT NULL DEFAULT '',
  date        timestamp    NOT NULL DEFAULT '1900-01-01',
  zpcalcgroup varchar(10)  NOT NULL DEFAULT '',
  fnum        integer      NOT NULL DEFAULT 0,
  n_code      char(3)      NOT NULL DEFAULT '',
  u_code      char(3)      NOT NULL DEFAULT '',
  cond_ex     text         NOT NULL DEFAULT '',
  periodtype  integer      NOT NULL DEFAULT 1,
  f_first     smallint     NOT NULL DEFAULT 0,
  f_needtab   smallint     NOT NULL DEFAULT 0,
  tabcode     varchar(10)  NOT NULL DEFAULT '',
  zpalg       varchar(10)  NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS speczp_template (
  identity_column serial,
  code   varchar(10) NOT NULL DEFAULT '',
  fnum   integer     NOT NULL DEFAULT 0,
  n_code char(3)     NOT NULL DEFAULT '',
  u_code char(3)     NOT NULL DEFAULT '',
  zpalg  varchar(10) NOT NULL DEFAULT ''
);
-- Algorithms: the amount expression and the view of each version.
CREATE TABLE IF NOT EXISTS speczpalg (
  identity_column serial,
  code  varchar(10) NOT NULL DEFAULT '',
  date  timestamp   NOT NULL DEFAULT '1900-01-01',
  expr_ text        NOT NULL DEFAULT '',
  view_ varchar(20) NOT NULL DEFAULT ''
);
-- Accrual (in) and deduction (out) kinds.
CREATE TABLE IF NOT EXISTS sprzpin (
  identity_column serial,
  code        char(3)      NOT NULL DEFAULT '',
  name        varchar(100) NOT NULL DEFAULT '',
  analit      varchar(13)  NOT NULL DEFAULT '',
  f_privilege smallint     NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sprzpout (
  identity_column serial,
  code        char(3)      NOT NULL DEFAULT '',
  name        varchar(100) NOT NULL DEFAULT '',
  analit      varchar(13)  NOT NULL DEFAULT '',
  f_privilege smallint     NOT NULL DEFAULT 0
);
-- Derived-item rules of an accrual or deduction kind, by version.
CREATE TABLE IF NOT EXISTS speczpin (
  identity_column serial,
  code    char(3)   NOT NULL DEFAULT '',
  date    timestamp NOT NULL DEFAULT '1900-01-01',
  n_code  char(3)   NOT NULL DEFAULT '',
  u_code  char(3)   NOT NULL DEFAULT '',
  cond_ex text      NOT NULL DEFAULT '',
  expr_   text      NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS speczpout (
  identity_column serial,
  code    char(3)   NOT NULL DEFAULT '',
  date    timestamp NOT NULL DEFAULT '1900-01-01',
  n_code  char(3)   NOT NULL DEFAULT '',
  u_code  char(3)   NOT NULL DEFAULT '',
  cond_ex text      NOT NULL DEFAULT '',
  expr_   text      NOT NULL DEFAULT ''
);
-- Contracts of an employee in an environment, and their items in force
-- from startdate to enddate (both days included).
CREATE TABLE IF NOT EXISTS sprcontzp (
  identity_column serial,
  code varchar(10) NOT NULL DEFAULT '',
  empl char(7)     NOT NULL DEFAULT '',
  env  char(3)     NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS speccontzp (
  identity_column serial,
  code      varchar(10) NOT NULL DEFAULT '',
  fnum      integer     NOT NULL DEFAULT 0,
  n_code    char(3)     NOT NULL DEFAULT '',
  u_code    char(3)     NOT NULL DEFAULT '',
  cond_ex   text        NOT NULL DEFAULT '',
  zpalg     varchar(10) NOT NULL DEFAULT '',
  startdate timestamp   NOT NULL DEFAULT '1900-01-01',
  enddate   timestamp   NOT NULL DEFAULT '2100-01-01'
);
-- Payroll environments: the account and firm of their lines.
CREATE TABLE IF NOT EXISTS sprenv (
  identity_column serial,
  code     char(3)      NOT NULL DEFAULT '',
  name     varchar(100) NOT NULL DEFAULT '',
  account_ char(3)      NOT NULL DEFAULT '',
  firm     char(7)      NOT NULL DEFAULT ''
);
