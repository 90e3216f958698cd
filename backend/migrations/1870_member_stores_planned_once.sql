-- The caller's stores, asked by the policies of the reports' tables once per statement:
-- as SQL functions behind a security definer they were planned again on every call, two
-- levels deep for the item rollup (about 2 ms of each page of a month read in pages).
-- PL/pgSQL keeps their plans for the session. The rule is the one before: the platform's
-- administrators reach every store, an organisation's owners and admins its stores, a
-- member the stores given to them; nobody signed in reaches none.
CREATE OR REPLACE FUNCTION app_public.member_store_ids() RETURNS uuid[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_uid uuid := auth.uid();
BEGIN
  IF v_uid IS NULL THEN
    RETURN '{}';
  END IF;
  RETURN (SELECT coalesce(array_agg(s.id), '{}')
            FROM app_public.stores s
           WHERE EXISTS (SELECT 1 FROM app_public.super_admins a WHERE a.user_id = v_uid)
              OR EXISTS (SELECT 1 FROM app_public.org_members m
                          WHERE m.org_id = s.org_id AND m.user_id = v_uid AND lower(m.role) IN ('owner', 'admin'))
              OR EXISTS (SELECT 1 FROM app_public.store_members sm WHERE sm.store_id = s.id AND sm.user_id = v_uid));
END
$$;
CREATE OR REPLACE FUNCTION app_public.item_rollup_member_stores() RETURNS SETOF uuid
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  RETURN QUERY SELECT unnest(app_public.member_store_ids());
END
$$;
