-- The orders' read policies ask for the caller's stores once per statement. As
-- `is_store_member(store_id)` the check was a call of a security-definer function on every
-- row, which cost a month's statement more than its aggregate. The member's store ids come
-- from the same join as is_store_member; the sub-select over a function that reads no
-- column of the row is an init-plan, evaluated once, and `= ANY` of its array is a plain
-- comparison per row that an index on store_id can serve. Who may read or write what is
-- unchanged.
CREATE FUNCTION app_public.member_store_ids() RETURNS uuid[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(array_agg(s.id), '{}')
    FROM app_public.stores s JOIN app_public.org_members m ON m.org_id = s.org_id
   WHERE m.user_id = auth.uid()
$$;
REVOKE EXECUTE ON FUNCTION app_public.member_store_ids() FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.member_store_ids() TO authenticated, service_role;

DROP POLICY order_facts_member ON app_public.order_facts;
CREATE POLICY order_facts_member ON app_public.order_facts FOR SELECT TO authenticated
  USING (store_id = ANY ((SELECT app_public.member_store_ids())::uuid[]));

DROP POLICY order_tb_member ON app_public.order_tb;
CREATE POLICY order_tb_member ON app_public.order_tb FOR ALL TO authenticated
  USING (store_id = ANY ((SELECT app_public.member_store_ids())::uuid[]))
  WITH CHECK (store_id = ANY ((SELECT app_public.member_store_ids())::uuid[]));

