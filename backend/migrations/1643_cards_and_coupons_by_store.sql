-- Gift cards and coupons belong to the organisation but are issued at a store. A card or
-- coupon made for the whole organisation (org_wide) is read by everyone who works in one
-- of its stores, since any of them may take it; one issued at a store is read by that
-- store's people. Only the store's people (and the organisation's managers) issue, edit
-- or remove them: until now any member of the organisation could rewrite or delete
-- another store's cards and coupons.

-- Whether the caller works in some store of the organisation, or manages it.
CREATE FUNCTION app_public.reaches_org_store(p_org_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.is_org_manager(p_org_id)
      OR EXISTS (SELECT 1 FROM app_public.stores s
                  WHERE s.org_id = p_org_id AND s.id = ANY (app_public.member_store_ids()))
$$;
REVOKE EXECUTE ON FUNCTION app_public.reaches_org_store(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.reaches_org_store(uuid) TO authenticated, service_role;

DROP POLICY giftcard_tb_member ON app_public.giftcard_tb;
CREATE POLICY giftcard_tb_read ON app_public.giftcard_tb FOR SELECT TO authenticated
  USING (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)
         OR (org_wide AND app_public.reaches_org_store(org_id)));
CREATE POLICY giftcard_tb_insert ON app_public.giftcard_tb FOR INSERT TO authenticated
  WITH CHECK ((app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id))
              AND app_public.store_in_org(store_id, org_id));
CREATE POLICY giftcard_tb_update ON app_public.giftcard_tb FOR UPDATE TO authenticated
  USING (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id))
  WITH CHECK ((app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id))
              AND app_public.store_in_org(store_id, org_id));
CREATE POLICY giftcard_tb_delete ON app_public.giftcard_tb FOR DELETE TO authenticated
  USING (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id));

DROP POLICY giftcard_tx_tb_member ON app_public.giftcard_tx_tb;
CREATE POLICY giftcard_tx_tb_member ON app_public.giftcard_tx_tb FOR SELECT TO authenticated
  USING (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)
         OR EXISTS (SELECT 1 FROM app_public.giftcard_tb g WHERE g.id = giftcard_id));

DROP POLICY coupon_tb_member ON app_public.coupon_tb;
CREATE POLICY coupon_tb_read ON app_public.coupon_tb FOR SELECT TO authenticated
  USING (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)
         OR (org_wide AND app_public.reaches_org_store(org_id)));
CREATE POLICY coupon_tb_insert ON app_public.coupon_tb FOR INSERT TO authenticated
  WITH CHECK ((app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id))
              AND app_public.store_in_org(store_id, org_id));
CREATE POLICY coupon_tb_update ON app_public.coupon_tb FOR UPDATE TO authenticated
  USING (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id))
  WITH CHECK ((app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id))
              AND app_public.store_in_org(store_id, org_id));
CREATE POLICY coupon_tb_delete ON app_public.coupon_tb FOR DELETE TO authenticated
  USING (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id));

DROP POLICY coupon_redemption_tb_member ON app_public.coupon_redemption_tb;
CREATE POLICY coupon_redemption_tb_member ON app_public.coupon_redemption_tb FOR SELECT TO authenticated
  USING (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)
         OR app_public.is_store_member(used_store_id)
         OR EXISTS (SELECT 1 FROM app_public.coupon_tb c WHERE c.id = coupon_id));

-- A card's money moves at a store, by the people who work there: giftcard_transact checks
-- the store as well as the organisation (in the version that applies references once).
