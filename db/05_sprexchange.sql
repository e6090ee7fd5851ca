-- Node exchange: the nodes of the exchange tree (head office, shop servers,
-- cash-desk workstations) and the delivery services that move node files
-- and exchange packages by mail and FTP.
SET search_path = dbo, public;

CREATE TABLE IF NOT EXISTS sprexchangenodes (
  code          varchar(20)  NOT NULL PRIMARY KEY,
  name          varchar(100) NOT NULL DEFAULT '',
  hlevel        integer      NOT NULL DEFAULT 0,
  notavail      integer      NOT NULL DEFAULT 0,
  ipaddress     varchar(100) NOT NULL DEFAULT '',
  port          integer      NOT NULL DEFAULT 0,
  email         varchar(200) NOT NULL DEFAULT '',
  subject       varchar(200) NOT NULL DEFAULT '',
  exservice_in  varchar(20)  NOT NULL DEFAULT '',
  exservice_out varchar(20)  NOT NULL DEFAULT '',
  filefolder    varchar(260) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS sprexchangeservice (
  code             varchar(20)  NOT NULL,
  name             varchar(100) NOT NULL DEFAULT '',
  service_type     integer      NOT NULL DEFAULT 1,  -- 1 mail, 2 FTP
  direction        integer      NOT NULL DEFAULT 1,  -- 1 sending, 2 fetching
  host             varchar(200) NOT NULL DEFAULT '',
  port             varchar(10)  NOT NULL DEFAULT '',
  username         varchar(100) NOT NULL DEFAULT '',
  password         varchar(100) NOT NULL DEFAULT '',
  subject          varchar(200) NOT NULL DEFAULT '',
  messagetext      varchar(1000) NOT NULL DEFAULT '',
  sender           varchar(200) NOT NULL DEFAULT '',
  sendername       varchar(200) NOT NULL DEFAULT '',
  recipient        varchar(200) NOT NULL DEFAULT '',
  localpath        varchar(260) NOT NULL DEFAULT '',
  ftpdir           varchar(260) NOT NULL DEFAULT '',
  filenametemplate varchar(260) NOT NULL DEFAULT '',
  command          varchar(1000) NOT NULL DEFAULT '',
  f_delete         integer      NOT NULL DEFAULT 0,
  f_unique         integer      NOT NULL DEFAULT 0,
  f_usessl         integer      NOT NULL DEFAULT 0,
  f_log            integer      NOT NULL DEFAULT 0,
  f_usemailclient  integer      NOT NULL DEFAULT 0,
  repeatecount     integer      NOT NULL DEFAULT 0,
  waittime         integer      NOT NULL DEFAULT 0
);
