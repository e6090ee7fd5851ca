-- What the folder tree of a dictionary reads (the extension library's data
-- source): the users' own settings (userprop: NOTAVAIL shows unavailable
-- items), the code expression of each dictionary (sprtabs.t_key), the
-- trees of a viewpoint with their folder rights (sprtree.f_folderperm,
-- spectree.fother with its folder conditions cond_ex and read_txt, and
-- spectree_acc: which user group sees the items of a folder).
CREATE TABLE IF NOT EXISTS userprop (
  identity_column serial,
  user_  varchar(100) NOT NULL DEFAULT '',
  prop_  varchar(50)  NOT NULL DEFAULT '',
  value_ varchar(250) NOT NULL DEFAULT ''
);
ALTER TABLE sprtabs ADD COLUMN IF NOT EXISTS t_key varchar(100) NOT NULL DEFAULT 'code';
ALTER TABLE sprtree
  ADD COLUMN IF NOT EXISTS code varchar(10) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS f_folderperm integer NOT NULL DEFAULT 0;
ALTER TABLE spectree
  ADD COLUMN IF NOT EXISTS fother integer NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS cond_ex text NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS read_txt text NOT NULL DEFAULT '';
ALTER TABLE spectree_acc
  ADD COLUMN IF NOT EXISTS code varchar(10) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS usergroup varchar(20) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS viewitems integer NOT NULL DEFAULT 0;

-- Stand-in of the suitable context of a viewpoint for a context kind and a
-- dictionary: the value of the param row 'CONTEXT_' + dictionary code,
-- blank (no viewpoint's tree applies) when none.
CREATE OR REPLACE FUNCTION fn_getsuitablecontext(viewpoint text, kind text, objcode text)
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT coalesce(trim(fn_paramvalue('CONTEXT_' || trim(objcode))), '')::varchar
$$;
