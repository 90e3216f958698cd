-- Picking a transfer target is a manager's step: only an account that manages some
-- organisation (or a super administrator) may search, and only with at least three
-- characters, so a two-letter query no longer lists organisations twenty at a time.
-- Shorter queries find nothing, as before; the page asks from two characters on.
CREATE OR REPLACE FUNCTION app_public.search_organizations(p_query text) RETURNS TABLE (id uuid, name text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_query text := btrim(coalesce(p_query, ''));
BEGIN
  IF auth.uid() IS NULL
     OR NOT (app_public.is_super_admin()
             OR EXISTS (SELECT 1 FROM app_public.org_members m
                         WHERE m.user_id = auth.uid() AND m.role IN ('owner', 'admin'))) THEN
    RAISE EXCEPTION 'only owners and admins of an organization may search organizations' USING ERRCODE = '42501';
  END IF;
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
