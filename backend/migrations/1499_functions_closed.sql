-- Functions are closed unless opened: PostgreSQL lets PUBLIC execute every new function,
-- so a security-definer procedure without its own REVOKE would be open to the anonymous
-- key. Every function of the exposed schemas loses PUBLIC here, and functions created
-- later start closed; a function meant for anon or authenticated carries its own GRANT
-- where it is defined. Members of extensions (pgcrypto in public) are the extension's
-- and hold no data of ours.
-- Keep this the last migration of its batch, after every function it is meant to close.
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN
    SELECT p.oid::regprocedure
      FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
     WHERE n.nspname IN ('app_public', 'public')
       AND NOT EXISTS (SELECT 1 FROM pg_depend d
                        WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
  LOOP
    EXECUTE format('REVOKE EXECUTE ON ROUTINE %s FROM PUBLIC', f);
  END LOOP;
END
$$;

-- Only the global form can take away PUBLIC's default (a per-schema default only adds).
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON ROUTINES FROM PUBLIC;
