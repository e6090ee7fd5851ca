-- Demo rows of the designer (scripts/run-designer.sh loads them; the tests
-- do not): the shop's parameters and the cluster login's properties, the
-- dictionaries, named connections, users and configurations the dialogs
-- list.
SET client_encoding = 'UTF8';
SET search_path = dbo, public;

INSERT INTO param (param, value) VALUES
  ('DATABASEVERSION', '5.2'), ('DATABASETYPE', 'MAIN'), ('cur', 'RUB'), ('branchcode', '001'),
  ('branchpref', 'MS'), ('branchmainsklad', '7'), ('mainoffice', '1'), ('lastbackupdate', '01.03.2024')
ON CONFLICT (param) DO UPDATE SET value = EXCLUDED.value;

INSERT INTO userpropex (user_, prop_, value_) VALUES
  (current_user, 'firmcode', 'F01'), (current_user, 'sklcode', '007'), (current_user, 'sortorder', '1')
ON CONFLICT (user_, prop_) DO UPDATE SET value_ = EXCLUDED.value_;

INSERT INTO sprtabs (code, header, name) VALUES
  ('001', 'sprres', 'Товары'), ('002', 'sprskl', 'Склады'), ('003', 'sprmclient', 'Покупатели');

INSERT INTO blankovar_connections (name, connection_string) VALUES ('Филиал', 'DSN=branch');

-- The cluster's own login is the one that can connect; the cashier is
-- listed only.
INSERT INTO username (code, name, notavail) VALUES (current_user, 'Администратор', 0), ('cashier', 'Кассир', 0);

INSERT INTO configurations (code, name, notavail) VALUES ('SHOP', 'Магазин', 0), ('CAFE', 'Кафе', 0);
