-- Export templates of computed reports: a data context saved as XML or as
-- a dBASE IV table. type is 'XML' or 'DBF'; body is, for XML, the tag
-- description GETXML reads (tags, fields to skip, attributes) and, for
-- DBF, the structure text of the table ("NAME C(40), PRICE N(10,2)");
-- a blank body exports every field of the context.
CREATE TABLE IF NOT EXISTS dbo.blankovar_xml_templates (
  code varchar(30)  NOT NULL PRIMARY KEY,
  name varchar(100) NOT NULL DEFAULT '',
  type char(3)      NOT NULL DEFAULT 'XML',
  body text         NOT NULL DEFAULT ''
);
