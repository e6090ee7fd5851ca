-- Settings users keep per workstation or per login (userpropex): a report's
-- printer settings among them, under prop_ 'RPTPRNPARAMS:<report name>'
-- with user_ either '<workstation>\ANYUSER' or the login name.
SET search_path = dbo, public;

CREATE TABLE IF NOT EXISTS userpropex (
  user_  varchar(128) NOT NULL,
  prop_  varchar(255) NOT NULL,
  value_ text         NOT NULL DEFAULT '',
  PRIMARY KEY (user_, prop_)
);

-- HOST_NAME(): the workstation name the client gives when it connects
-- (the session setting tavro.host_name), else the client's address.
CREATE OR REPLACE FUNCTION host_name() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(NULLIF(current_setting('tavro.host_name', true), ''), host(inet_client_addr()), 'localhost')
$$;
