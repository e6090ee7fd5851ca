-- Bookkeeping: the chart of accounts, journal levels, analytic types and
-- their dictionaries, the posting register and the balance registers that
-- the accounting built-ins of scripts read (BSSALDO, BSTURNOVER, DECODEBS,
-- ANALITNAME). Account parts are right-justified in 3 characters (' 41',
-- '001'); an analytic code is its 3-character type and a 10-character key.
SET search_path = dbo, public;

-- Chart of accounts per journal level; type is А (active), П (passive),
-- О or З (active-passive); a_typeN are the account's analytic types and the
-- flag f_amainN = 1 marks the main one.
CREATE TABLE IF NOT EXISTS sprbs (
  bs       char(3)      NOT NULL DEFAULT '',
  ss       char(3)      NOT NULL DEFAULT '',
  ss2      char(3)      NOT NULL DEFAULT '',
  ss3      char(3)      NOT NULL DEFAULT '',
  level_   varchar(10)  NOT NULL DEFAULT '',
  type     char(1)      NOT NULL DEFAULT 'А',
  name     varchar(100) NOT NULL DEFAULT '',
  a_type   char(3)      NOT NULL DEFAULT '',
  a_type2  char(3)      NOT NULL DEFAULT '',
  a_type3  char(3)      NOT NULL DEFAULT '',
  a_type4  char(3)      NOT NULL DEFAULT '',
  f_amain1 integer      NOT NULL DEFAULT 0,
  f_amain2 integer      NOT NULL DEFAULT 0,
  f_amain3 integer      NOT NULL DEFAULT 0,
  f_amain4 integer      NOT NULL DEFAULT 0
);

-- Journal level of each operation code.
CREATE TABLE IF NOT EXISTS sprbsoper (
  code     varchar(10) NOT NULL DEFAULT '',
  bs_level varchar(10) NOT NULL DEFAULT ''
);

-- Analytic types: the dictionary holding their objects and its key column.
CREATE TABLE IF NOT EXISTS spranalit (
  code    char(3)     NOT NULL,
  name    varchar(100) NOT NULL DEFAULT '',
  sprcode varchar(20) NOT NULL DEFAULT '',
  t_key   varchar(30) NOT NULL DEFAULT ''
);

-- Dictionaries: the database table of each.
CREATE TABLE IF NOT EXISTS sprtabs (
  code   varchar(20)  NOT NULL,
  header varchar(100) NOT NULL DEFAULT ''
);
-- The designer offers the dictionaries by name (its sheet-tab list).
ALTER TABLE sprtabs ADD COLUMN IF NOT EXISTS name varchar(100) NOT NULL DEFAULT '';

-- Postings: one amount in its currency (rate cur_rate, percentage proc_) and
-- a quantity, from the debit side (bsd..ssd3, analit_d..) to the credit side
-- (bsk..ssk3, analit_k..).
CREATE TABLE IF NOT EXISTS reg010 (
  date      timestamp     NOT NULL,
  summa     numeric(18,2) NOT NULL DEFAULT 0,
  kolp      numeric(18,3) NOT NULL DEFAULT 0,
  cur       char(3)       NOT NULL DEFAULT '',
  cur_rate  numeric(18,4) NOT NULL DEFAULT 0,
  proc_     numeric(9,4)  NOT NULL DEFAULT 0,
  bsd       char(3)       NOT NULL DEFAULT '',
  ssd       char(3)       NOT NULL DEFAULT '',
  ssd2      char(3)       NOT NULL DEFAULT '',
  ssd3      char(3)       NOT NULL DEFAULT '',
  bsk       char(3)       NOT NULL DEFAULT '',
  ssk       char(3)       NOT NULL DEFAULT '',
  ssk2      char(3)       NOT NULL DEFAULT '',
  ssk3      char(3)       NOT NULL DEFAULT '',
  bs        char(3)       NOT NULL DEFAULT '',
  ss        char(3)       NOT NULL DEFAULT '',
  ss2       char(3)       NOT NULL DEFAULT '',
  ss3       char(3)       NOT NULL DEFAULT '',
  analit_d  char(13)      NOT NULL DEFAULT '',
  analit_d2 char(13)      NOT NULL DEFAULT '',
  analit_d3 char(13)      NOT NULL DEFAULT '',
  analit_d4 char(13)      NOT NULL DEFAULT '',
  analit_k  char(13)      NOT NULL DEFAULT '',
  analit_k2 char(13)      NOT NULL DEFAULT '',
  analit_k3 char(13)      NOT NULL DEFAULT '',
  analit_k4 char(13)      NOT NULL DEFAULT '',
  level_    varchar(10)   NOT NULL DEFAULT ''
);

-- Balance movements per day (period = year * 65536 + month * 256 + day),
-- with analytic codes; debet_mc and kredit_mc are the amounts of rows in
-- another currency than the calculation currency.
CREATE TABLE IF NOT EXISTS reg_c010 (
  period      integer       NOT NULL,
  bs          char(3)       NOT NULL DEFAULT '',
  ss          char(3)       NOT NULL DEFAULT '',
  ss2         char(3)       NOT NULL DEFAULT '',
  ss3         char(3)       NOT NULL DEFAULT '',
  analit      char(13)      NOT NULL DEFAULT '',
  analit2     char(13)      NOT NULL DEFAULT '',
  analit3     char(13)      NOT NULL DEFAULT '',
  analit4     char(13)      NOT NULL DEFAULT '',
  level_      varchar(10)   NOT NULL DEFAULT '',
  cur         char(3)       NOT NULL DEFAULT '',
  debet       numeric(18,2) NOT NULL DEFAULT 0,
  kredit      numeric(18,2) NOT NULL DEFAULT 0,
  debet_mc    numeric(18,2) NOT NULL DEFAULT 0,
  kredit_mc   numeric(18,2) NOT NULL DEFAULT 0,
  debet_kolp  numeric(18,3) NOT NULL DEFAULT 0,
  kredit_kolp numeric(18,3) NOT NULL DEFAULT 0
);

-- The same without analytic codes.
CREATE TABLE IF NOT EXISTS reg_c010_bs (
  period      integer       NOT NULL,
  bs          char(3)       NOT NULL DEFAULT '',
  ss          char(3)       NOT NULL DEFAULT '',
  ss2         char(3)       NOT NULL DEFAULT '',
  ss3         char(3)       NOT NULL DEFAULT '',
  level_      varchar(10)   NOT NULL DEFAULT '',
  cur         char(3)       NOT NULL DEFAULT '',
  debet       numeric(18,2) NOT NULL DEFAULT 0,
  kredit      numeric(18,2) NOT NULL DEFAULT 0,
  debet_mc    numeric(18,2) NOT NULL DEFAULT 0,
  kredit_mc   numeric(18,2) NOT NULL DEFAULT 0,
  debet_kolp  numeric(18,3) NOT NULL DEFAULT 0,
  kredit_kolp numeric(18,3) NOT NULL DEFAULT 0
);
