-- Picking a transfer target names the organisation whole: its exact name (case and the
-- blanks around it aside) or its id. A part of a name listed every organisation holding
-- it to any manager, so a few searches walked the platform's names. The searches are
-- counted per organisation of the caller's as well as per caller, so one organisation's
-- many accounts share one window.
ALTER TABLE app_public.organization_searches ADD COLUMN org_ids uuid[] NOT NULL DEFAULT '{}';
CREATE INDEX organization_searches_at ON app_public.organization_searches (searched_at);

CREATE OR REPLACE FUNCTION app_public.search_organizations(p_query text) RETURNS TABLE (id uuid, name text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_query text := lower(btrim(coalesce(p_query, '')));
  v_caller uuid := auth.uid();
  v_orgs uuid[];
BEGIN
  SELECT coalesce(array_agg(DISTINCT m.org_id), '{}') INTO v_orgs
    FROM app_public.org_members m JOIN app_public.stores s ON s.org_id = m.org_id
   WHERE m.user_id = v_caller AND lower(m.role) IN ('owner', 'admin');
  IF v_caller IS NULL OR NOT (app_public.is_super_admin() OR cardinality(v_orgs) > 0) THEN
    RAISE EXCEPTION 'only owners and admins of an organization with a store may search organizations'
      USING ERRCODE = '42501';
  END IF;
  -- Thirty searches in ten minutes per caller and forty-five per organisation: a picker
  -- typed into, not a walk through every name.
  DELETE FROM app_public.organization_searches s
   WHERE s.id IN (SELECT o.id FROM app_public.organization_searches o
                   WHERE o.searched_at <= now() - interval '10 minutes' LIMIT 100);
  IF (SELECT count(*) FROM app_public.organization_searches s
       WHERE s.caller = v_caller AND s.searched_at > now() - interval '10 minutes') >= 30
     OR EXISTS (SELECT 1 FROM unnest(v_orgs) AS g(org_id)
                 WHERE (SELECT count(*) FROM app_public.organization_searches s
                         WHERE g.org_id = ANY (s.org_ids) AND s.searched_at > now() - interval '10 minutes') >= 45) THEN
    RAISE EXCEPTION 'too many searches: try again in a few minutes' USING ERRCODE = 'PT429';
  END IF;
  INSERT INTO app_public.organization_searches (caller, org_ids) VALUES (v_caller, v_orgs);
  IF v_query = '' THEN
    RETURN;
  END IF;
  RETURN QUERY
    SELECT o.id, o.name FROM app_public.organizations o
    WHERE lower(btrim(o.name)) = v_query OR o.id::text = v_query
    ORDER BY o.name, o.id
    LIMIT 20;
END
$$;
REVOKE ALL ON FUNCTION app_public.search_organizations(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.search_organizations(text) TO authenticated, service_role;
