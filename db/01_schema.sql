-- The database the system expects, for PostgreSQL standing in for SQL Server.
-- Tables live in schema dbo, as on the customer's server; the database's
-- search path puts dbo first, so both "param" and "dbo.param" reach them.
CREATE SCHEMA IF NOT EXISTS dbo;

DO $$
BEGIN
  EXECUTE format('ALTER DATABASE %I SET search_path = dbo, public', current_database());
END
$$;
SET search_path = dbo, public;

-- Text concatenation with '+', as SQL Server writes it (NULL on either side
-- gives NULL there too).
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '+' AND oprleft = 'text'::regtype
                 AND oprright = 'text'::regtype) THEN
    CREATE OPERATOR dbo.+ (LEFTARG = text, RIGHTARG = text, FUNCTION = textcat);
  END IF;
END
$$;
