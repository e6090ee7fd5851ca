-- The login role the service connects as, with the rights its work needs
-- and no more: it reads and changes the rows of the tables in schema dbo,
-- runs the schema's functions, uses temporary tables and creates the work
-- tables its cycles share ("##" names: ordinary tables of its own, which it
-- drops). It is no superuser, creates no roles or databases, owns no schema
-- and may neither alter nor drop a table it did not create.
--
-- Run it as the owner of the schema (the login that loaded db/*.sql), in
-- every database the service uses; the role is made when it is missing:
--
--   TAVRO_SERVICE_PASSWORD=... psql -v ON_ERROR_STOP=1 -d DATABASE -f db/roles/service_role.sql
--
-- The psql variable service_role names another role (default
-- tavro_service). The password comes from the environment variable
-- TAVRO_SERVICE_PASSWORD, so that it shows on no command line; without it
-- the role keeps the password it has (psql's \password sets one by hand).
-- Tables, sequences and functions that the same owner creates in dbo later
-- get the same rights.
\set ON_ERROR_STOP on
\if :{?service_role}
\else
\set service_role tavro_service
\endif
SELECT set_config('tavro.service_role', :'service_role', false) \gset
\getenv service_password TAVRO_SERVICE_PASSWORD
\if :{?service_password}
SELECT set_config('tavro.service_password', :'service_password', false) \gset
\unset service_password
\else
SELECT set_config('tavro.service_password', '', false) \gset
\endif

DO $$
DECLARE
  role text := current_setting('tavro.service_role');
  password text := current_setting('tavro.service_password');
BEGIN
  IF role = current_user THEN
    RAISE EXCEPTION 'run this script as the owner of schema dbo, not as the service role %', role;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = role) THEN
    EXECUTE format('CREATE ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS', role);
  ELSIF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = role
                AND (rolsuper OR rolcreaterole OR rolcreatedb OR rolreplication OR rolbypassrls)) THEN
    RAISE EXCEPTION 'role % has rights beyond the service''s (superuser, CREATEROLE, CREATEDB, REPLICATION or '
                    'BYPASSRLS): take them away or name another role', role;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'dbo' AND pg_get_userbyid(nspowner) = role) THEN
    RAISE EXCEPTION 'role % owns schema dbo: the service role must not own it', role;
  END IF;
  IF password <> '' THEN
    EXECUTE format('ALTER ROLE %I PASSWORD %L', role, password);
  END IF;

  EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I', current_database(), role);
  EXECUTE format('GRANT USAGE, CREATE ON SCHEMA dbo TO %I', role);
  EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA dbo TO %I', role);
  EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA dbo TO %I', role);
  EXECUTE format('GRANT EXECUTE ON ALL ROUTINES IN SCHEMA dbo TO %I', role);
  EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA dbo GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %I', role);
  EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA dbo GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO %I', role);
  EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA dbo GRANT EXECUTE ON ROUTINES TO %I', role);
END
$$;

SELECT set_config('tavro.service_password', '', false) \gset
