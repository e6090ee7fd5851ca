-- Stand-in of the folder tree of a reference book for the tree control
-- (the batch of the tree's FillTreeFromDictionary): with a classification
-- tree (tree_ not blank), the spectree rows of that tree code (ic the row's
-- identity_column, parent its folder row's, code the placed item's
-- identity); without, the rows of the reference book's own table
-- (sprtabs.header of the code: code, name, identity_column, parent,
-- folder), parents before their children. Folders come first, then the
-- items, each by name; the level and
-- the other arguments are accepted and do not change the rows. Answers no
-- rows for an unknown code or a table without those columns.
CREATE OR REPLACE FUNCTION sp_gettree(sprcode text, level_ integer, tree_ text, a integer, b text, c integer,
                                      flag1 integer, flag2 integer)
RETURNS TABLE (ic integer, parent integer, name varchar, code varchar, folder integer)
LANGUAGE plpgsql STABLE AS $$
DECLARE
  book text;
BEGIN
  IF coalesce(trim(tree_), '') <> '' THEN
    RETURN QUERY
      SELECT t.identity_column, t.parent, t.name::varchar, t.ic::varchar, t.folder
        FROM spectree t WHERE t.code = trim(tree_)
       ORDER BY t.folder DESC, t.name;
    RETURN;
  END IF;
  SELECT trim(s.header) INTO book FROM sprtabs s WHERE upper(trim(s.code)) = upper(trim(sprcode)) LIMIT 1;
  IF coalesce(book, '') = '' THEN
    RETURN;
  END IF;
  BEGIN
    -- Parents before their children (level by level, at most 100 deep),
    -- folders before items, then by name.
    RETURN QUERY EXECUTE format(
      'WITH RECURSIVE t AS ('
      '  SELECT b.identity_column, b.parent, b.name, b.code, b.folder, 0 AS depth FROM %1$I b'
      '   WHERE NOT EXISTS (SELECT 1 FROM %1$I p WHERE p.identity_column = b.parent)'
      '  UNION ALL'
      '  SELECT c.identity_column, c.parent, c.name, c.code, c.folder, t.depth + 1 FROM %1$I c'
      '    JOIN t ON c.parent = t.identity_column WHERE t.depth < 100)'
      'SELECT identity_column::integer, parent::integer, name::varchar, code::varchar, folder::integer '
      'FROM t ORDER BY depth, folder DESC, name', book);
  EXCEPTION WHEN undefined_column OR undefined_table THEN
    RETURN;
  END;
END
$$;
