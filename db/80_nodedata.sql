-- Node exchange data: the tables whose rows travel between nodes, the
-- exchange dates of each peer, the parent-child relations followed by the
-- unload, the deletions and the switch that keeps triggers quiet while a
-- received node file is loaded.
--
-- Runs after the other schema files: a catalogue table made there keeps its
-- columns and only gains the exchange columns it lacks.
SET client_min_messages = warning;
SET search_path = dbo, public;

-- Up to when each peer has received this node's data (its clock: out) and
-- this node holds the peer's data (the peer's clock: in, ware_in for goods).
CREATE TABLE IF NOT EXISTS exchangenodesinfo (
  node             varchar(20) NOT NULL PRIMARY KEY,
  exchangedate_in  timestamp(3),
  exchangedate_out timestamp(3),
  exchangeware_in  timestamp(3)
);

-- Child tables of a parent table and the join condition of the unload.
CREATE TABLE IF NOT EXISTS trelations (
  tname  varchar(50)  NOT NULL,
  rtname varchar(50)  NOT NULL,
  cond_ex varchar(500) NOT NULL DEFAULT ''
);

-- A row while a loader writes: the triggers then neither stamp nor record.
CREATE TABLE IF NOT EXISTS stoptriggers (
  download_ integer NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS delspr (
  identity_column serial PRIMARY KEY,
  tname    varchar(50) NOT NULL DEFAULT '',
  rid      varchar(50) NOT NULL DEFAULT '',
  edit_dat timestamp(3) NOT NULL DEFAULT LOCALTIMESTAMP(3)
);

-- Stamps edit_dat and gives a new row its rid, unless a load is writing.
CREATE OR REPLACE FUNCTION nodedata_stamp() RETURNS trigger AS $$
BEGIN
  IF NEW.rid IS NULL OR NEW.rid = '' THEN
    NEW.rid := replace(gen_random_uuid()::text, '-', '');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM stoptriggers) THEN
    NEW.edit_dat := LOCALTIMESTAMP(3);
  END IF;
  RETURN NEW;
END
$$ LANGUAGE plpgsql;

-- Records a deleted row in delspr, unless a load is writing.
CREATE OR REPLACE FUNCTION nodedata_deleted() RETURNS trigger AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM stoptriggers) AND OLD.rid <> '' THEN
    INSERT INTO delspr (tname, rid) VALUES (TG_TABLE_NAME, OLD.rid);
  END IF;
  RETURN OLD;
END
$$ LANGUAGE plpgsql;

-- Every exchanged table with the columns of the exchange: identity, rid,
-- parent and owner links, the change stamp, the columns never exchanged
-- (timestamp_column, updated, received), a name and a few data columns.
DO $$
DECLARE
  t text;
  children text[] := ARRAY[
    'spectree', 'specmcard_turnover', 'specmcard_counters', 'specmcard_bonus', 'specmdiscount', 'specmcard',
    'specmdiscount_schem', 'specdimcomb', 'specviewpoints_acn', 'specviewpoints_bfn', 'specviewpoints_cnt',
    'specviewpoints_col', 'specviewpoints_com', 'specviewpoints_crf', 'specviewpoints_def', 'specviewpoints_dsc',
    'specviewpoints_exp', 'specviewpoints_fld', 'specviewpoints_flt', 'specviewpoints_obj', 'specviewpoints_prn',
    'specviewpoints_sts', 'blankovar_temp_inter', 'specrmkschem', 'sprres_g_edlist', 'sprres_g_mplist',
    'sprres_g_prnlist', 'sprres_g_templatefld', 'sprres_gdlist', 'spredn_f', 'sprfirm_licenses', 'sprfirm_titles',
    'sprrsfirm', 'speceqprofiles', 'chequespec', 'spranalit_ex', 'sprnn_cc', 'sprnnbc', 'sprnnweights', 'sprres_ed',
    'sprres_egais', 'sprres_image', 'sprres_images', 'spectree_acc', 'chequebarcodes'];
  tops text[] := ARRAY[
    'sprtree', 'sprres', 'sprres_g', 'sprclient', 'sprempl', 'sprmdiscount', 'sprmclient', 'sprmcard',
    'sprmdiscount_schem', 'sprequipment', 'spreqprofiles', 'sprexchangeservice', 'sprexchangenodes', 'sprdimcomb',
    'sprviewpoints', 'blankovar_functions', 'blankovar_templates', 'usergroups', 'username', 'reg_c001',
    'current_sales', 'sprnncen', 'reg008', 'sprrmkschem', 'sprbonus', 'sprconcepts', 'spredn', 'sprfirm', 'sprskl',
    'sprrs', 'sprbank', 'frontol__tranzt', 'chequelist'];
BEGIN
  FOREACH t IN ARRAY tops || children LOOP
    EXECUTE format('CREATE TABLE IF NOT EXISTS %I (identity_column serial)', t);
    EXECUTE format('ALTER TABLE %I
      ADD COLUMN IF NOT EXISTS identity_column serial,
      ADD COLUMN IF NOT EXISTS rid varchar(50) NOT NULL DEFAULT '''',
      ADD COLUMN IF NOT EXISTS parent integer NOT NULL DEFAULT 0,
      ADD COLUMN IF NOT EXISTS name varchar(200) NOT NULL DEFAULT '''',
      ADD COLUMN IF NOT EXISTS edit_dat timestamp(3) NOT NULL DEFAULT LOCALTIMESTAMP(3),
      ADD COLUMN IF NOT EXISTS timestamp_column bigint NOT NULL DEFAULT 0,
      ADD COLUMN IF NOT EXISTS updated integer NOT NULL DEFAULT 0,
      ADD COLUMN IF NOT EXISTS received integer NOT NULL DEFAULT 0', t);
    IF t = ANY (children) THEN
      EXECUTE format('ALTER TABLE %I ADD COLUMN IF NOT EXISTS ic integer NOT NULL DEFAULT 0', t);
      EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %I (ic)', t || '_nodedata_ic', t);
    END IF;
    -- Parents, folders and children are found by identity, replaced rows
    -- and deletions by rid: without these every lookup reads the table.
    EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %I (identity_column)', t || '_nodedata_identity', t);
    EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %I (rid)', t || '_nodedata_rid', t);
    -- The unload reads a table in pages in this order, each page a range.
    EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %I (parent, identity_column)', t || '_nodedata_order', t);
    EXECUTE format('DROP TRIGGER IF EXISTS %I ON %I', t || '_nodedata_stamp', t);
    EXECUTE format('CREATE TRIGGER %I BEFORE INSERT OR UPDATE ON %I FOR EACH ROW EXECUTE FUNCTION nodedata_stamp()',
                   t || '_nodedata_stamp', t);
    EXECUTE format('DROP TRIGGER IF EXISTS %I ON %I', t || '_nodedata_deleted', t);
    EXECUTE format('CREATE TRIGGER %I AFTER DELETE ON %I FOR EACH ROW EXECUTE FUNCTION nodedata_deleted()',
                   t || '_nodedata_deleted', t);
  END LOOP;
END
$$;

-- Goods folders are found by uniqueid; goods point at their folder and carry
-- prices, a received flag and a few typed columns; clients a birth date.
ALTER TABLE spectree ADD COLUMN IF NOT EXISTS uniqueid varchar(50) NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS spectree_nodedata_uniqueid ON spectree (uniqueid);
ALTER TABLE sprres
  ADD COLUMN IF NOT EXISTS folder_ic integer NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS price numeric(15, 2) NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS quantity double precision NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS f_siflag integer NOT NULL DEFAULT 0;
ALTER TABLE sprres_ed ADD COLUMN IF NOT EXISTS barcode varchar(50) NOT NULL DEFAULT '';
ALTER TABLE spectree_acc ADD COLUMN IF NOT EXISTS spec_ic integer NOT NULL DEFAULT 0;
ALTER TABLE sprclient ADD COLUMN IF NOT EXISTS birthdate timestamp(3);
ALTER TABLE reg008 ADD COLUMN IF NOT EXISTS change_cena integer NOT NULL DEFAULT 0;
ALTER TABLE chequelist ADD COLUMN IF NOT EXISTS total numeric(15, 2) NOT NULL DEFAULT 0;
ALTER TABLE chequespec ADD COLUMN IF NOT EXISTS quantity numeric(15, 3) NOT NULL DEFAULT 0;

CREATE OR REPLACE FUNCTION nodedata_uniqueid() RETURNS trigger AS $$
BEGIN
  IF NEW.uniqueid IS NULL OR NEW.uniqueid = '' THEN
    NEW.uniqueid := replace(gen_random_uuid()::text, '-', '');
  END IF;
  RETURN NEW;
END
$$ LANGUAGE plpgsql;
DROP TRIGGER IF EXISTS spectree_nodedata_uniqueid ON spectree;
CREATE TRIGGER spectree_nodedata_uniqueid BEFORE INSERT ON spectree
  FOR EACH ROW EXECUTE FUNCTION nodedata_uniqueid();

-- The children the unload nests under their parents.
INSERT INTO trelations (tname, rtname, cond_ex)
SELECT v.tname, v.rtname, v.cond_ex FROM (VALUES
  ('sprres', 'sprres_ed', 'sprres_ed.ic = sprres.identity_column'),
  ('sprtree', 'spectree', 'spectree.ic = sprtree.identity_column'),
  ('spectree', 'spectree_acc', 'spectree_acc.ic = spectree.identity_column'),
  ('chequelist', 'chequespec', 'chequespec.ic = chequelist.identity_column')
) AS v (tname, rtname, cond_ex)
WHERE NOT EXISTS (SELECT 1 FROM trelations r WHERE r.tname = v.tname AND r.rtname = v.rtname);
