-- Picking a transfer target is a step of a manager whose organisation has a store to
-- hand over: any signed-in account may make an organisation of its own, so managing one
-- alone no longer opens the search. Each caller's searches are counted: past the window's
-- share the search answers 429 until older ones fall out of it.
CREATE TABLE app_public.organization_searches (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  caller uuid NOT NULL,
  searched_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX organization_searches_caller ON app_public.organization_searches (caller, searched_at);
ALTER TABLE app_public.organization_searches ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.organization_searches FROM anon, authenticated;
GRANT ALL ON app_public.organization_searches TO service_role;

CREATE OR REPLACE FUNCTION app_public.search_organizations(p_query text) RETURNS TABLE (id uuid, name text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_query text := btrim(coalesce(p_query, ''));
  v_caller uuid := auth.uid();
BEGIN
  IF v_caller IS NULL
     OR NOT (app_public.is_super_admin()
             OR EXISTS (SELECT 1 FROM app_public.org_members m JOIN app_public.stores s ON s.org_id = m.org_id
                         WHERE m.user_id = v_caller AND lower(m.role) IN ('owner', 'admin'))) THEN
    RAISE EXCEPTION 'only owners and admins of an organization with a store may search organizations'
      USING ERRCODE = '42501';
  END IF;
  -- Thirty searches in ten minutes: a picker typed into, not a walk through every name.
  DELETE FROM app_public.organization_searches s
   WHERE s.caller = v_caller AND s.searched_at <= now() - interval '10 minutes';
  IF (SELECT count(*) FROM app_public.organization_searches s WHERE s.caller = v_caller) >= 30 THEN
    RAISE EXCEPTION 'too many searches: try again in a few minutes' USING ERRCODE = 'PT429';
  END IF;
  INSERT INTO app_public.organization_searches (caller) VALUES (v_caller);
  IF char_length(v_query) < 3 THEN
    RETURN;
  END IF;
  RETURN QUERY
    SELECT o.id, o.name FROM app_public.organizations o
    WHERE strpos(lower(o.name), lower(v_query)) > 0
    ORDER BY o.name, o.id
    LIMIT 20;
END
$$;
REVOKE ALL ON FUNCTION app_public.search_organizations(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.search_organizations(text) TO authenticated, service_role;
