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

-- A card's money moves at a store, by the people who work there: a member of another of
-- the organisation's stores no longer redeems or reloads in this store's name.
CREATE OR REPLACE FUNCTION app_public.giftcard_transact(p_org_id uuid, p_store_id uuid, p_card_number text,
                                             p_tx_type text, p_amount numeric, p_order_id text,
                                             p_employee_id text, p_ref_number text, p_auth_code text,
                                             p_note text)
RETURNS TABLE (success boolean, message text, giftcard_id uuid, tx_id uuid, new_balance numeric,
               already_done boolean)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_type text := upper(btrim(coalesce(p_tx_type, '')));
  v_amount numeric(12, 2) := round(p_amount, 2);
  v_card app_public.giftcard_tb;
  v_prev app_public.giftcard_tx_tb;
  v_after numeric(12, 2);
  v_tx uuid;
BEGIN
  IF NOT (app_public.is_org_member(p_org_id) AND app_public.is_store_member(p_store_id))
     AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this organisation' USING ERRCODE = '42501';
  END IF;
  IF v_type NOT IN ('ACTIVATE', 'RELOAD', 'REDEEM', 'BALANCE', 'VOID', 'ADJUST') THEN
    RETURN QUERY SELECT false, 'Unknown transaction type: ' || coalesce(p_tx_type, ''), NULL::uuid, NULL::uuid,
                        NULL::numeric, false;
    RETURN;
  END IF;
  IF v_type = 'BALANCE' THEN
    v_amount := 0;
  ELSIF v_amount IS NULL OR (v_type = 'ADJUST' AND v_amount = 0) OR (v_type <> 'ADJUST' AND v_amount <= 0) THEN
    RETURN QUERY SELECT false, 'Invalid amount', NULL::uuid, NULL::uuid, NULL::numeric, false;
    RETURN;
  END IF;

  -- The lock makes concurrent movements on one card take turns on its balance.
  SELECT g.* INTO v_card FROM app_public.giftcard_tb g
  WHERE g.org_id = p_org_id AND g.card_number = btrim(coalesce(p_card_number, ''))
    AND (g.org_wide OR g.store_id = p_store_id)
  FOR UPDATE;
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Gift card not found', NULL::uuid, NULL::uuid, NULL::numeric, false;
    RETURN;
  END IF;

  -- Behind the card's lock, so the second of two movements of one void sees the first.
  IF v_type IN ('RELOAD', 'REDEEM') AND p_ref_number LIKE 'VOID-%' THEN
    SELECT t.* INTO v_prev FROM app_public.giftcard_tx_tb t
    WHERE t.giftcard_id = v_card.id AND t.tx_type = v_type AND t.ref_number = p_ref_number;
    IF FOUND THEN
      IF v_prev.amount = v_amount THEN
        RETURN QUERY SELECT true, 'Already done', v_card.id, v_prev.id, v_card.balance::numeric, true;
      ELSE
        RETURN QUERY SELECT false, 'Already done with another amount (' || v_prev.amount::text || ')', v_card.id,
                            NULL::uuid, v_card.balance::numeric, false;
      END IF;
      RETURN;
    END IF;
  END IF;

  v_after := CASE v_type
    WHEN 'REDEEM' THEN v_card.balance - v_amount
    WHEN 'BALANCE' THEN v_card.balance
    ELSE v_card.balance + v_amount
  END;
  IF v_type = 'REDEEM' THEN
    IF NOT v_card.active THEN
      RETURN QUERY SELECT false, 'Gift card is not active', v_card.id, NULL::uuid, v_card.balance::numeric, false;
      RETURN;
    END IF;
    IF v_card.expires_at IS NOT NULL AND v_card.expires_at < now() THEN
      RETURN QUERY SELECT false, 'Gift card has expired', v_card.id, NULL::uuid, v_card.balance::numeric, false;
      RETURN;
    END IF;
    IF v_after < 0 THEN
      RETURN QUERY SELECT false, 'Insufficient balance (available: ' || v_card.balance::text || ')', v_card.id,
                          NULL::uuid, v_card.balance::numeric, false;
      RETURN;
    END IF;
  ELSIF v_after < 0 THEN
    RETURN QUERY SELECT false, 'Adjustment would make the balance negative', v_card.id, NULL::uuid,
                        v_card.balance::numeric, false;
    RETURN;
  END IF;

  IF v_type <> 'BALANCE' THEN
    UPDATE app_public.giftcard_tb g
    SET balance = v_after, active = (g.active OR v_type = 'ACTIVATE'), updated_at = now()
    WHERE g.id = v_card.id;
  END IF;
  INSERT INTO app_public.giftcard_tx_tb AS t (giftcard_id, org_id, store_id, tx_type, amount, balance_before,
                                              balance_after, order_id, employee_id, ref_number, auth_code, note)
  VALUES (v_card.id, p_org_id, p_store_id, v_type, v_amount, v_card.balance, v_after, p_order_id, p_employee_id,
          p_ref_number, p_auth_code, p_note)
  RETURNING t.id INTO v_tx;
  RETURN QUERY SELECT true, 'Transaction completed', v_card.id, v_tx, v_after::numeric, false;
END
$$;
