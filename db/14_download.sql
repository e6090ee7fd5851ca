-- Download to cash registers and scales: the goods, discount, card, client
-- and cashier dictionaries the download's job tables are filled from, and
-- stand-ins for the product database's functions that the download calls.
-- The stand-ins compute simple values, documented at each, that tests can
-- predict.
SET search_path = dbo, public;

-- Goods: folders, sub-items (subcode), characteristic (d_code), prices and
-- what a register or scale needs of an item.
ALTER TABLE sprres
  ADD COLUMN IF NOT EXISTS identity_column serial,
  ADD COLUMN IF NOT EXISTS parent          integer       NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS folder          integer       NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS notavail        integer       NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS f_subres        integer       NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS f_hchild        integer       NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS checkprinter    varchar(10)   NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS fractqty        integer       NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS enterqty        integer       NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS store_period    integer       NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS equipment       varchar(250)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS note            varchar(4096) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS min_cena        float         NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS image_path      varchar(255)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS maxdiscount     float         NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS discount        varchar(10)   NOT NULL DEFAULT '';

ALTER TABLE sprres_g
  ADD COLUMN IF NOT EXISTS name        varchar(250) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS fr_code     varchar(10)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS kkm_section varchar(10)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS f_nokkm     integer      NOT NULL DEFAULT 0;
ALTER TABLE spredn ADD COLUMN IF NOT EXISTS f_weight integer NOT NULL DEFAULT 0;
ALTER TABLE sprres_ed ADD COLUMN IF NOT EXISTS koef float NOT NULL DEFAULT 1;
-- Serial numbers: receipts ('+') and issues of each number.
ALTER TABLE reg009
  ADD COLUMN IF NOT EXISTS priz char(1) NOT NULL DEFAULT '+',
  ADD COLUMN IF NOT EXISTS kolp float   NOT NULL DEFAULT 0;
ALTER TABLE sprdim ADD COLUMN IF NOT EXISTS name varchar(250) NOT NULL DEFAULT '';

-- Classification trees: the rows of tree code; ic is the identity of the
-- item a row places, parent the identity_column of its folder row.
CREATE TABLE IF NOT EXISTS spectree (
  identity_column serial,
  code     varchar(10)  NOT NULL DEFAULT '',
  ic       integer      NOT NULL DEFAULT 0,
  parent   integer      NOT NULL DEFAULT 0,
  folder   integer      NOT NULL DEFAULT 0,
  objcode  varchar(3)   NOT NULL DEFAULT '',
  objtype  varchar(3)   NOT NULL DEFAULT '',
  name     varchar(250) NOT NULL DEFAULT '',
  ex_info  varchar(250) NOT NULL DEFAULT '',
  ex_field varchar(250) NOT NULL DEFAULT ''
);

-- Discount rates, their values and limits.
CREATE TABLE IF NOT EXISTS sprmdiscount (
  identity_column serial,
  code       varchar(10)  NOT NULL DEFAULT '',
  name       varchar(250) NOT NULL DEFAULT '',
  union_type integer      NOT NULL DEFAULT 0,
  parent     integer      NOT NULL DEFAULT 0,
  folder     integer      NOT NULL DEFAULT 0,
  notavail   integer      NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS specmdiscount (
  identity_column serial,
  code            varchar(10)   NOT NULL DEFAULT '',
  ctext           varchar(250)  NOT NULL DEFAULT '',
  type_           integer       NOT NULL DEFAULT 0,
  vtype           integer       NOT NULL DEFAULT 0,
  value           varchar(4096) NOT NULL DEFAULT '',
  value_min       varchar(250)  NOT NULL DEFAULT '',
  value_max       varchar(250)  NOT NULL DEFAULT '',
  f_evaluate      integer       NOT NULL DEFAULT 0,
  f_auto          integer       NOT NULL DEFAULT 0,
  card_state      integer       NOT NULL DEFAULT 0,
  prefix_min      varchar(50)   NOT NULL DEFAULT '',
  prefix_max      varchar(50)   NOT NULL DEFAULT '',
  time_min        varchar(8)    NOT NULL DEFAULT '',
  time_max        varchar(8)    NOT NULL DEFAULT '',
  wday_min        integer       NOT NULL DEFAULT 0,
  wday_max        integer       NOT NULL DEFAULT 0,
  cena_min        float         NOT NULL DEFAULT 0,
  cena_max        float         NOT NULL DEFAULT 0,
  kolp_min        float         NOT NULL DEFAULT 0,
  kolp_max        float         NOT NULL DEFAULT 0,
  summa_min       float         NOT NULL DEFAULT 0,
  summa_max       float         NOT NULL DEFAULT 0,
  ckolp_min       float         NOT NULL DEFAULT 0,
  ckolp_max       float         NOT NULL DEFAULT 0,
  csumma_min      float         NOT NULL DEFAULT 0,
  csumma_max      float         NOT NULL DEFAULT 0,
  birthday_min    integer       NOT NULL DEFAULT 0,
  birthday_max    integer       NOT NULL DEFAULT 0,
  client_trn_min  float         NOT NULL DEFAULT 0,
  client_trn_max  float         NOT NULL DEFAULT 0,
  client_trn_days integer       NOT NULL DEFAULT 0,
  client_qtv_min  float         NOT NULL DEFAULT 0,
  client_qtv_max  float         NOT NULL DEFAULT 0,
  client_qtv_days integer       NOT NULL DEFAULT 0,
  client_qtp_min  float         NOT NULL DEFAULT 0,
  client_qtp_max  float         NOT NULL DEFAULT 0,
  client_qtp_days integer       NOT NULL DEFAULT 0,
  cdate_type      integer       NOT NULL DEFAULT 0,
  cdate_month     integer       NOT NULL DEFAULT 0,
  cdate_day       integer       NOT NULL DEFAULT 0,
  cdate_code      varchar(10)   NOT NULL DEFAULT ''
);

-- Discount schemes (one names one rate) and the objects each covers.
CREATE TABLE IF NOT EXISTS sprmdiscount_schem (
  identity_column serial,
  code            varchar(10)   NOT NULL DEFAULT '',
  name            varchar(250)  NOT NULL DEFAULT '',
  note            varchar(2048) NOT NULL DEFAULT '',
  discount        varchar(10)   NOT NULL DEFAULT '',
  start_date      timestamp(3),
  end_date        timestamp(3),
  f_folderobjects integer       NOT NULL DEFAULT 0,
  parent          integer       NOT NULL DEFAULT 0,
  folder          integer       NOT NULL DEFAULT 0,
  notavail        integer       NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS specmdiscount_schem (
  identity_column serial,
  code           varchar(10)   NOT NULL DEFAULT '',
  objcode        varchar(3)    NOT NULL DEFAULT '',
  nn             varchar(20)   NOT NULL DEFAULT '',
  nngroup        varchar(20)   NOT NULL DEFAULT '',
  client         varchar(7)    NOT NULL DEFAULT '',
  clientgroup    varchar(10)   NOT NULL DEFAULT '',
  card           varchar(10)   NOT NULL DEFAULT '',
  cardprefix_min varchar(30)   NOT NULL DEFAULT '',
  cardprefix_max varchar(30)   NOT NULL DEFAULT '',
  folder         integer       NOT NULL DEFAULT 0,
  folder_ic      integer       NOT NULL DEFAULT 0,
  tree           varchar(10)   NOT NULL DEFAULT '',
  f_exclude      integer       NOT NULL DEFAULT 0,
  filterstring   varchar(4096) NOT NULL DEFAULT ''
);

-- Discount cards, their owners and the owners' groups.
CREATE TABLE IF NOT EXISTS sprmcard (
  identity_column serial,
  code      varchar(10)  NOT NULL DEFAULT '',
  cardn     varchar(30)  NOT NULL DEFAULT '',
  str_date  timestamp(3),
  end_date  timestamp(3),
  block     integer      NOT NULL DEFAULT 0,
  name      varchar(250) NOT NULL DEFAULT '',
  ctext     varchar(250) NOT NULL DEFAULT '',
  note      varchar(250) NOT NULL DEFAULT '',
  client    varchar(7)   NOT NULL DEFAULT '',
  saldo     float        NOT NULL DEFAULT 0,
  discount  varchar(10)  NOT NULL DEFAULT '',
  card_type varchar(10)  NOT NULL DEFAULT '',
  parent    integer      NOT NULL DEFAULT 0,
  folder    integer      NOT NULL DEFAULT 0,
  notavail  integer      NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sprmclient (
  identity_column serial,
  code        varchar(7)    NOT NULL DEFAULT '',
  name        varchar(250)  NOT NULL DEFAULT '',
  sex         integer       NOT NULL DEFAULT 0,
  clientgroup varchar(10)   NOT NULL DEFAULT '',
  ctext       varchar(250)  NOT NULL DEFAULT '',
  telefon     varchar(100)  NOT NULL DEFAULT '',
  adress      varchar(250)  NOT NULL DEFAULT '',
  note        varchar(2048) NOT NULL DEFAULT '',
  discount    varchar(10)   NOT NULL DEFAULT '',
  email       varchar(128)  NOT NULL DEFAULT '',
  birthdate   timestamp(3),
  parent      integer       NOT NULL DEFAULT 0,
  folder      integer       NOT NULL DEFAULT 0,
  notavail    integer       NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sprclientgroup (
  code varchar(10)  NOT NULL DEFAULT '',
  name varchar(250) NOT NULL DEFAULT ''
);

-- Employees; maincode is a cashier's code on the register.
CREATE TABLE IF NOT EXISTS sprempl (
  identity_column serial,
  code     varchar(10)  NOT NULL DEFAULT '',
  maincode varchar(10)  NOT NULL DEFAULT '',
  name     varchar(255) NOT NULL DEFAULT '',
  chektext varchar(255) NOT NULL DEFAULT '',
  profile  varchar(10)  NOT NULL DEFAULT '',
  pwd      varchar(250) NOT NULL DEFAULT '',
  ex_code  varchar(255) NOT NULL DEFAULT ''
);

-- Warehouses with their price level; weight-goods groups of the scales
-- (a group's rows: the scale eq_code, or a goods item nn with its PLU);
-- documents marked as sent to the registers.
CREATE TABLE IF NOT EXISTS sprskl (
  identity_column serial,
  code varchar(20) NOT NULL DEFAULT '',
  clev varchar(10) NOT NULL DEFAULT ''
);
ALTER TABLE sprskl ADD COLUMN IF NOT EXISTS code varchar(20) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS clev varchar(10) NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS sprnnweights (
  identity_column serial,
  code    varchar(10) NOT NULL DEFAULT '',
  eq_code varchar(20) NOT NULL DEFAULT '',
  nn      varchar(20) NOT NULL DEFAULT '',
  plu     varchar(10) NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS spr000 (
  code  varchar(10) NOT NULL DEFAULT '',
  ic    integer     NOT NULL DEFAULT 0,
  f_kkm integer     NOT NULL DEFAULT 0
);

-- Registers and scales: stock kept or not, the scale's font and number,
-- whether it prints comments.
ALTER TABLE sprequipment
  ADD COLUMN IF NOT EXISTS saldotype    integer NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS fontsize     integer NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS devicenumber integer NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS f_messages   integer NOT NULL DEFAULT 0;

-- Stand-in data of the stock and turnover functions.
CREATE TABLE IF NOT EXISTS sklad_kolp (
  code  varchar(20) NOT NULL,
  sklad varchar(20) NOT NULL,
  kolp  float       NOT NULL DEFAULT 0,
  PRIMARY KEY (code, sklad)
);
CREATE TABLE IF NOT EXISTS download_turnover (
  kind     char(1)     NOT NULL,  -- 'C' a card, 'K' a client
  code     varchar(10) NOT NULL,
  turnover float       NOT NULL DEFAULT 0,
  visits   integer     NOT NULL DEFAULT 0,
  PRIMARY KEY (kind, code)
);

-- Stand-in of the suitable tree: the value of the param row
-- 'TREE_' + object code, blank (the dictionary's own folders) when none.
CREATE OR REPLACE FUNCTION fn_getsuitabletree(a text, b text, objtype text, objcode text)
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT coalesce(trim(fn_paramvalue('TREE_' || trim(objcode))), '')::varchar
$$;

-- Stand-in of the folders of a goods dictionary: with a tree, its folder
-- rows (identity, parent folder); without, the dictionary's folders of
-- category '001' (S02) or of the other categories (S05).
CREATE OR REPLACE FUNCTION fn_getfolders(objcode_ text, a integer, tree_ text, b integer)
RETURNS TABLE (code varchar, name varchar, ic integer, parent integer) LANGUAGE sql STABLE AS $$
  SELECT t.code::varchar, t.name::varchar, t.identity_column, t.parent
    FROM spectree t WHERE coalesce(tree_, '') <> '' AND t.code = tree_ AND t.folder = 1
  UNION ALL
  SELECT s.code::varchar, s.name::varchar, s.identity_column, s.parent
    FROM sprres s
   WHERE coalesce(tree_, '') = '' AND s.folder = 1
     AND ((objcode_ = 'S02' AND s.cat = '001') OR (objcode_ <> 'S02' AND s.cat <> '001'))
$$;

-- Stand-in of the stock of a goods item in a warehouse: its sklad_kolp row,
-- 0 when none.
CREATE OR REPLACE FUNCTION fn_calcsklad(nn_ text, firm text, sklad_ text, account_ text, x text)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT k.kolp FROM sklad_kolp k WHERE k.code = nn_ AND k.sklad = sklad_), 0)::numeric
$$;

-- Stand-in of the action flag of a goods item: 1 when the item names a
-- discount rate, else 0.
CREATE OR REPLACE FUNCTION fn_checkaction(nn_ text, clev_ text, x text, account_ text)
RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN coalesce((SELECT s.discount FROM sprres s WHERE s.code = nn_), '') <> '' THEN 1 ELSE 0 END
$$;

-- Stand-in of the price of a price level: the sklad_cena row of the item
-- whose sklad is the level and whose account is the account, else the sale
-- price (the date, when given, is not used).
CREATE OR REPLACE FUNCTION fn_calcclev_cena(nn_ text, d text, clev_ text, account_ text)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT coalesce(
    (SELECT c.cena FROM sklad_cena c WHERE c.code = nn_ AND c.sklad = trim(clev_) AND c.account = trim(account_)),
    (SELECT s.cena_sale FROM sprres s WHERE s.code = nn_), 0)
$$;
CREATE OR REPLACE FUNCTION fn_calcclev_cena(nn_ text, d timestamp, clev_ text, account_ text)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT fn_calcclev_cena(nn_, ''::text, clev_, account_)
$$;

-- Stand-ins of the turnovers and visit counts of cards and clients: their
-- download_turnover rows whatever the number of days, 0 when none.
CREATE OR REPLACE FUNCTION fn_calccard_turnover(code_ text, x text, days integer)
RETURNS float LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT t.turnover FROM download_turnover t WHERE t.kind = 'C' AND t.code = trim(code_)), 0)
$$;
CREATE OR REPLACE FUNCTION fn_calccard_counter(code_ text, x text, days integer)
RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT t.visits FROM download_turnover t WHERE t.kind = 'C' AND t.code = trim(code_)), 0)
$$;
CREATE OR REPLACE FUNCTION fn_calcclient_turnover(code_ text, x text, days integer)
RETURNS float LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT t.turnover FROM download_turnover t WHERE t.kind = 'K' AND t.code = trim(code_)), 0)
$$;
CREATE OR REPLACE FUNCTION fn_calcclient_counter(code_ text, x text, days integer)
RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT t.visits FROM download_turnover t WHERE t.kind = 'K' AND t.code = trim(code_)), 0)
$$;

-- What the download worker reads at its start: the default viewpoint
-- (stand-in: the param row DEFAULTVIEWPOINT, blank when none) and the
-- group of the service's login.
CREATE OR REPLACE FUNCTION fn_getdefaultviewpoint()
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT coalesce(trim(fn_paramvalue('DEFAULTVIEWPOINT')), '')::varchar
$$;
CREATE TABLE IF NOT EXISTS username (
  identity_column serial,
  code   varchar(100) NOT NULL DEFAULT '',
  group_ varchar(20)  NOT NULL DEFAULT ''
);
ALTER TABLE username ADD COLUMN IF NOT EXISTS code varchar(100) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS group_ varchar(20) NOT NULL DEFAULT '';
-- The designer's login dialog lists the users by name, leaving out those
-- marked unavailable.
ALTER TABLE username ADD COLUMN IF NOT EXISTS name varchar(100) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS notavail smallint NOT NULL DEFAULT 0;

-- The download's statements look goods up by the char(10) codes of its job
-- tables; this server then compares as char, which an index of the text
-- column does not serve.
CREATE INDEX IF NOT EXISTS sprres_code_char ON sprres ((code::bpchar));
CREATE INDEX IF NOT EXISTS sprnnweights_nn_char ON sprnnweights ((nn::bpchar));
CREATE INDEX IF NOT EXISTS sprnnweights_eq_code ON sprnnweights (eq_code);
