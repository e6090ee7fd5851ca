-- Shop equipment and the goods a price checker looks up: equipment
-- profiles and their action scripts (also the scripts of the port servers,
-- profile type 'ДСЕРВЕР' with its port), devices, units with their weight
-- barcode templates, goods, goods barcodes and the server functions of
-- prices and accounts.
SET search_path = dbo, public;

CREATE TABLE IF NOT EXISTS spreqprofiles (
  code varchar(20)  NOT NULL PRIMARY KEY,
  name varchar(100) NOT NULL DEFAULT '',
  type varchar(20)  NOT NULL DEFAULT '',
  port integer      NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS speceqprofiles (
  code          varchar(20) NOT NULL,
  action_id     integer     NOT NULL DEFAULT 0,
  action_script text        NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS sprequipment (
  code    varchar(20)  NOT NULL PRIMARY KEY,
  name    varchar(100) NOT NULL DEFAULT '',
  type    varchar(20)  NOT NULL DEFAULT '',
  ip_addr varchar(40)  NOT NULL DEFAULT '',
  sklad   varchar(20)  NOT NULL DEFAULT '',
  expr_   text         NOT NULL DEFAULT '',
  firm    varchar(20)  NOT NULL DEFAULT '',
  -- Profile-driven download and upload: the equipment profile, the fiscal
  -- registers, codes, folders and sources of the register, and where its
  -- produced files go.
  profile             varchar(20)  NOT NULL DEFAULT '',
  fr_list             varchar(250) NOT NULL DEFAULT '',
  kskod               varchar(20)  NOT NULL DEFAULT '',
  ex_code             varchar(20)  NOT NULL DEFAULT '',
  path_in             varchar(250) NOT NULL DEFAULT '',
  path_flag_in        varchar(250) NOT NULL DEFAULT '',
  odbcname            varchar(100) NOT NULL DEFAULT '',
  connectstring       varchar(500) NOT NULL DEFAULT '',
  exchangeservice_out varchar(20)  NOT NULL DEFAULT '',
  email               varchar(128) NOT NULL DEFAULT '',
  path_out            varchar(250) NOT NULL DEFAULT '',
  f_fileflag          smallint     NOT NULL DEFAULT 0,
  f_checkdone         smallint     NOT NULL DEFAULT 0,
  f_notsavetrans      smallint     NOT NULL DEFAULT 0
);

-- Units of measure; bctemplate is the weight-barcode template of the unit.
CREATE TABLE IF NOT EXISTS spredn (
  code       varchar(10) NOT NULL PRIMARY KEY,
  name       varchar(50) NOT NULL DEFAULT '',
  bctemplate varchar(40) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS sprres (
  code      varchar(20)   NOT NULL PRIMARY KEY,
  maincode  varchar(20)   NOT NULL DEFAULT '',
  a_code    varchar(40)   NOT NULL DEFAULT '',
  shortname varchar(100)  NOT NULL DEFAULT '',
  cena_sale numeric(18,4) NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS sprres_ed (
  code    varchar(20) NOT NULL,
  barcode varchar(40) NOT NULL
);
CREATE INDEX IF NOT EXISTS sprres_ed_barcode ON sprres_ed (barcode);

CREATE TABLE IF NOT EXISTS sprnnbc (nn varchar(20) NOT NULL, bc varchar(40) NOT NULL);
CREATE INDEX IF NOT EXISTS sprnnbc_bc ON sprnnbc (bc);
CREATE TABLE IF NOT EXISTS reg006 (nn varchar(20) NOT NULL, bc varchar(40) NOT NULL);
CREATE INDEX IF NOT EXISTS reg006_bc ON reg006 (bc);
CREATE TABLE IF NOT EXISTS reg009 (nn varchar(20) NOT NULL, bc varchar(40) NOT NULL);
CREATE INDEX IF NOT EXISTS reg009_bc ON reg009 (bc);

-- Warehouse prices: the price of a goods item in a warehouse for an account.
CREATE TABLE IF NOT EXISTS sklad_cena (
  code    varchar(20)   NOT NULL,
  sklad   varchar(20)   NOT NULL,
  account varchar(3)    NOT NULL,
  cena    numeric(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (code, sklad, account)
);

-- Stand-in of the default account: the param row DEFAULTACCOUNT, empty when
-- there is none. The argument (a firm) is not used by this stand-in.
CREATE OR REPLACE FUNCTION fn_getdefaultaccount(firm text)
RETURNS char(3) LANGUAGE sql STABLE AS $$
  SELECT coalesce(left(trim(fn_paramvalue('DEFAULTACCOUNT')), 3), '')::char(3)
$$;

-- Stand-in of the warehouse price: the row of sklad_cena, else the base
-- sale price of the goods.
CREATE OR REPLACE FUNCTION fn_calcsklad_cena(code_ text, firm text, sklad_ text, account_ text)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT coalesce(
    (SELECT c.cena FROM sklad_cena c
      WHERE c.code = code_ AND c.sklad = sklad_ AND c.account = trim(account_)),
    (SELECT s.cena_sale FROM sprres s WHERE s.code = code_))
$$;
