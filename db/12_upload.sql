-- Sales from cash registers: the upload columns of the registers, the
-- copy of the front-office transactions (frontol__tranzt), the goods
-- directory the import resolves sold lines in (cards, variants by aspect,
-- goods groups, aspect names) and the clients it links cheques to.
SET search_path = dbo, public;

-- Registers: whether and from where their transactions are read, and how
-- far they have been read (lastdownload, lasttranscount).
ALTER TABLE sprequipment
  ADD COLUMN IF NOT EXISTS f_autoupload   integer      NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS f_fileflag     integer      NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS f_checkdone    integer      NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS f_notsavetrans integer      NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS path_in        varchar(250) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS path_flag_in   varchar(250) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS odbcname       varchar(100) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS connectstring  varchar(500) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS kskod          varchar(3)   NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS fr_list        varchar(250) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS ex_code        varchar(20)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS profile        varchar(20)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS lastdownload   timestamp(3),
  ADD COLUMN IF NOT EXISTS lasttranscount integer      NOT NULL DEFAULT 0;

-- One row per transaction of a register; code and ic name the document the
-- posting made of it ('' and 0: not posted yet).
CREATE TABLE IF NOT EXISTS frontol__tranzt (
  identity_column   serial,
  equipment         varchar(20)  NOT NULL DEFAULT '',
  id                integer      NOT NULL DEFAULT 0,
  tranzcount        integer      NOT NULL DEFAULT 0,
  tranzdate         timestamp(3),
  tranztime         timestamp(3),
  tranzhour         integer      NOT NULL DEFAULT 0,
  tranztype         integer      NOT NULL DEFAULT 0,
  posnumber         integer      NOT NULL DEFAULT 0,
  chequenumber      integer      NOT NULL DEFAULT 0,
  seller            integer      NOT NULL DEFAULT 0,
  warecode          integer      NOT NULL DEFAULT 0,
  waremark          varchar(250) NOT NULL DEFAULT '',
  aspectscheme      integer      NOT NULL DEFAULT 0,
  aspectvalue1      integer      NOT NULL DEFAULT 0,
  aspectvalue2      integer      NOT NULL DEFAULT 0,
  aspectvalue3      integer      NOT NULL DEFAULT 0,
  aspectvalue4      integer      NOT NULL DEFAULT 0,
  aspectvalue5      integer      NOT NULL DEFAULT 0,
  price             float        NOT NULL DEFAULT 0,
  quantity          float        NOT NULL DEFAULT 0,
  summ              float        NOT NULL DEFAULT 0,
  pricewd           float        NOT NULL DEFAULT 0,
  summwd            float        NOT NULL DEFAULT 0,
  chequetype        integer      NOT NULL DEFAULT 0,
  isret             integer      NOT NULL DEFAULT 0,
  ecrsession        integer      NOT NULL DEFAULT 0,
  info              integer      NOT NULL DEFAULT 0,
  infostr           varchar(250) NOT NULL DEFAULT '',
  currency          integer      NOT NULL DEFAULT 0,
  tranzcountref     integer      NOT NULL DEFAULT 0,
  prnonecr          integer      NOT NULL DEFAULT 0,
  ecrnumber         integer      NOT NULL DEFAULT 0,
  posid             integer      NOT NULL DEFAULT 0,
  posnumb           integer      NOT NULL DEFAULT 0,
  education         integer      NOT NULL DEFAULT 0,
  summdiscpos       float        NOT NULL DEFAULT 0,
  summdiscrec       float        NOT NULL DEFAULT 0,
  commentcode       integer      NOT NULL DEFAULT 0,
  dockindcode       integer      NOT NULL DEFAULT 0,
  restored          integer      NOT NULL DEFAULT 0,
  saved             integer      NOT NULL DEFAULT 0,
  documentid        integer      NOT NULL DEFAULT 0,
  factor            integer      NOT NULL DEFAULT 0,
  countfills        float        NOT NULL DEFAULT 0,
  countprints       float        NOT NULL DEFAULT 0,
  orderpos          integer      NOT NULL DEFAULT 0,
  document_aschem   integer      NOT NULL DEFAULT 0,
  document_avalue1  integer      NOT NULL DEFAULT 0,
  document_avalue2  integer      NOT NULL DEFAULT 0,
  document_avalue3  integer      NOT NULL DEFAULT 0,
  document_avalue4  integer      NOT NULL DEFAULT 0,
  document_avalue5  integer      NOT NULL DEFAULT 0,
  document_state    integer      NOT NULL DEFAULT 0,
  document_isfiscal integer      NOT NULL DEFAULT 0,
  document_client   integer      NOT NULL DEFAULT 0,
  barcode           varchar(40)  NOT NULL DEFAULT '',
  manager           varchar(250) NOT NULL DEFAULT '',
  identif           numeric(20)  NOT NULL DEFAULT 0,
  code              varchar(10)  NOT NULL DEFAULT '',
  ic                integer      NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS frontol__tranzt_transaction ON frontol__tranzt (equipment, tranzcount);
CREATE INDEX IF NOT EXISTS frontol__tranzt_unposted ON frontol__tranzt (equipment, ecrnumber, code, ic);

-- Goods cards: a card is found by its trimmed maincode; a variant card
-- points at its main card through subcode and at its aspect combination
-- through d_code. Category '002' is a service.
ALTER TABLE sprres
  ADD COLUMN IF NOT EXISTS name      varchar(250) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS cat       varchar(3)   NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS ed        varchar(15)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS kodn      varchar(2)   NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS weight    float        NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS d_litr    float        NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS ed_weight varchar(10)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS edd_litr  varchar(10)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS group_    varchar(20)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS subcode   varchar(20)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS d_code    varchar(20)  NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS sprres_maincode ON sprres (maincode);

-- Goods groups with their warehouse and firm; the aspects of a group
-- (f_num 1 to 5, d_code the aspect); aspect combinations of a card
-- (value_: three characters, then the value's code); goods to their group;
-- aspects to their analytic type (characters 16 to 18 of type_); the
-- values of the dictionaries that analytic types name.
CREATE TABLE IF NOT EXISTS sprres_g (
  code  varchar(20) NOT NULL DEFAULT '',
  sklad varchar(20) NOT NULL DEFAULT '',
  firm  varchar(20) NOT NULL DEFAULT ''
);
ALTER TABLE sprres_g
  ADD COLUMN IF NOT EXISTS sklad varchar(20) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS firm  varchar(20) NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS sprres_gdlist (
  code   varchar(20) NOT NULL DEFAULT '',
  d_code varchar(20) NOT NULL DEFAULT '',
  f_num  integer     NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS specdimcomb (
  code    varchar(20) NOT NULL DEFAULT '',
  dimcode varchar(20) NOT NULL DEFAULT '',
  value_  varchar(20) NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS sprnn (
  nn      varchar(20) NOT NULL DEFAULT '',
  nngroup varchar(20) NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS sprdim (
  code  varchar(20) NOT NULL DEFAULT '',
  type_ varchar(30) NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS sprmain (
  scode varchar(20)  NOT NULL DEFAULT '',
  code  varchar(20)  NOT NULL DEFAULT '',
  name  varchar(250) NOT NULL DEFAULT ''
);

-- Clients: ex_code is the client's number at the cash register.
CREATE TABLE IF NOT EXISTS sprclient (
  code    varchar(7)  NOT NULL DEFAULT '',
  ex_code varchar(20) NOT NULL DEFAULT ''
);
ALTER TABLE sprclient
  ADD COLUMN IF NOT EXISTS code    varchar(7)  NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS ex_code varchar(20) NOT NULL DEFAULT '';

-- The upload's parameter rows: intervals of the three workers in seconds
-- (0: the worker does nothing) and the switches of grouping and
-- shift-close dates. The document kinds of the codes 007, 001, 002, 003
-- and 019 (TDMSUPLOAD_DOCCODE1 to 5) have no row until a site sets them.
INSERT INTO param (param, value) VALUES
  ('TDMSUPLOAD_TIMEOUTFILE', '0'), ('TDMSUPLOAD_TIMEOUTODBC', '0'), ('TDMSUPLOAD_TIMEOUTPROFILE', '0'),
  ('TDMSUPLOAD_BYKKM', '0'), ('TDMSUPLOAD_BYFR', '0'), ('TDMSUPLOAD_BYKS', '0'),
  ('TDMSUPLOAD_GSKLAD', '0'), ('TDMSUPLOAD_GFIRM', '0'),
  ('TDMSUPLOAD_DATE61', '0'), ('TDMSUPLOAD_DATE63', '0'), ('TDMSUPLOAD_TIMEOUTWAIT', '0')
ON CONFLICT (param) DO NOTHING;
