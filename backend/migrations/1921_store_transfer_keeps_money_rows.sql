-- Gift cards and coupons are the organisation's, even when issued at one of its stores.
-- A transfer moved the store and left its cards and coupons naming it, so the buyer's
-- people read the seller's org-wide cards (holders' phones and e-mails, balances,
-- history) and deleted them, and the seller's kept stores no longer found them. A
-- transfer now leaves them with the seller: org-wide cards and coupons move to another
-- of its stores (none when it keeps no store: its managers still see them), cards and
-- coupons valid only at the sold store are kept without a store, and their history
-- names no store; while a card valid only there holds a balance, the transfer is
-- refused, since its holder could spend it nowhere. Every policy of these rows asks
-- whether the row's store is of the row's organisation, and a store's move is refused
-- while such rows of its old organisation still name it.

-- Moves the organisation's rows off the store it is giving away. Runs with the store
-- still in the organisation.
CREATE OR REPLACE FUNCTION app_public.accept_store_transfer(p_transfer_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_transfers := app_public.pending_transfer_for(p_transfer_id, true);
  v_kept uuid;
  v_cards text;
  v_moved integer;
BEGIN
  PERFORM 1 FROM app_public.stores WHERE id = v_row.store_id AND org_id = v_row.from_org_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'the store is no longer in the organization that offered it' USING ERRCODE = '55000';
  END IF;
  SELECT string_agg(g.card_number, ', ' ORDER BY g.card_number) INTO v_cards
  FROM app_public.giftcard_tb g
  WHERE g.org_id = v_row.from_org_id AND g.store_id = v_row.store_id AND NOT g.org_wide AND g.balance > 0;
  IF v_cards IS NOT NULL THEN
    RAISE EXCEPTION 'gift cards valid only at this store still hold a balance: %', v_cards USING ERRCODE = '55000';
  END IF;
  SELECT s.id INTO v_kept FROM app_public.stores s
  WHERE s.org_id = v_row.from_org_id AND s.id <> v_row.store_id
  ORDER BY s.created_at, s.id LIMIT 1;
  UPDATE app_public.giftcard_tb SET store_id = CASE WHEN org_wide THEN v_kept END
  WHERE org_id = v_row.from_org_id AND store_id = v_row.store_id;
  UPDATE app_public.coupon_tb SET store_id = CASE WHEN org_wide THEN v_kept END
  WHERE org_id = v_row.from_org_id AND store_id = v_row.store_id;
  UPDATE app_public.giftcard_tx_tb SET store_id = NULL
  WHERE org_id = v_row.from_org_id AND store_id = v_row.store_id;
  UPDATE app_public.coupon_redemption_tb
  SET store_id = nullif(store_id, v_row.store_id), used_store_id = nullif(used_store_id, v_row.store_id)
  WHERE org_id = v_row.from_org_id AND (store_id = v_row.store_id OR used_store_id = v_row.store_id);

  UPDATE app_public.stores SET org_id = v_row.to_org_id
  WHERE id = v_row.store_id AND org_id = v_row.from_org_id;
  GET DIAGNOSTICS v_moved = ROW_COUNT;
  IF v_moved = 0 THEN
    RAISE EXCEPTION 'the store is no longer in the organization that offered it' USING ERRCODE = '55000';
  END IF;
  -- Store membership follows organisation membership.
  DELETE FROM app_public.store_members sm
  WHERE sm.store_id = v_row.store_id
    AND NOT EXISTS (SELECT 1 FROM app_public.org_members m WHERE m.org_id = v_row.to_org_id AND m.user_id = sm.user_id);
  UPDATE app_public.store_transfers SET status = 'accepted', decided_by = auth.uid(), decided_at = now()
  WHERE id = v_row.id;
END
$$;

-- Whoever moves a store (a procedure, a platform repair) leaves no card, coupon or their
-- history of the old organisation naming it.
CREATE FUNCTION app_public.store_move_keeps_money_rows() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM app_public.giftcard_tb WHERE store_id = NEW.id AND org_id <> NEW.org_id)
     OR EXISTS (SELECT 1 FROM app_public.coupon_tb WHERE store_id = NEW.id AND org_id <> NEW.org_id)
     OR EXISTS (SELECT 1 FROM app_public.giftcard_tx_tb WHERE store_id = NEW.id AND org_id <> NEW.org_id)
     OR EXISTS (SELECT 1 FROM app_public.coupon_redemption_tb
                 WHERE (store_id = NEW.id OR used_store_id = NEW.id) AND org_id <> NEW.org_id) THEN
    RAISE EXCEPTION 'store % still holds gift cards or coupons of its organisation', NEW.id USING ERRCODE = '23514';
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION app_public.store_move_keeps_money_rows() FROM PUBLIC;
CREATE TRIGGER stores_move_keeps_money_rows AFTER UPDATE OF org_id ON app_public.stores
  FOR EACH ROW WHEN (OLD.org_id IS DISTINCT FROM NEW.org_id)
  EXECUTE FUNCTION app_public.store_move_keeps_money_rows();

-- Rows an earlier transfer left behind go back to their organisation the same way.
DO $$
DECLARE
  v_left record;
  v_kept uuid;
BEGIN
  FOR v_left IN
    SELECT DISTINCT x.org_id, x.store_id FROM (
      SELECT org_id, store_id FROM app_public.giftcard_tb
      UNION SELECT org_id, store_id FROM app_public.coupon_tb
      UNION SELECT org_id, store_id FROM app_public.giftcard_tx_tb
      UNION SELECT org_id, store_id FROM app_public.coupon_redemption_tb
      UNION SELECT org_id, used_store_id FROM app_public.coupon_redemption_tb) x
    WHERE x.store_id IS NOT NULL AND NOT app_public.store_in_org(x.store_id, x.org_id)
  LOOP
    SELECT s.id INTO v_kept FROM app_public.stores s WHERE s.org_id = v_left.org_id ORDER BY s.created_at, s.id LIMIT 1;
    UPDATE app_public.giftcard_tb SET store_id = CASE WHEN org_wide THEN v_kept END
    WHERE org_id = v_left.org_id AND store_id = v_left.store_id;
    UPDATE app_public.coupon_tb SET store_id = CASE WHEN org_wide THEN v_kept END
    WHERE org_id = v_left.org_id AND store_id = v_left.store_id;
    UPDATE app_public.giftcard_tx_tb SET store_id = NULL WHERE org_id = v_left.org_id AND store_id = v_left.store_id;
    UPDATE app_public.coupon_redemption_tb
    SET store_id = nullif(store_id, v_left.store_id), used_store_id = nullif(used_store_id, v_left.store_id)
    WHERE org_id = v_left.org_id AND (store_id = v_left.store_id OR used_store_id = v_left.store_id);
  END LOOP;
END
$$;

-- Every policy asks whether the row's store is of the row's organisation first.
DROP POLICY giftcard_tb_read ON app_public.giftcard_tb;
CREATE POLICY giftcard_tb_read ON app_public.giftcard_tb FOR SELECT TO authenticated
  USING (app_public.store_in_org(store_id, org_id)
         AND (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)
              OR (org_wide AND app_public.reaches_org_store(org_id))));
DROP POLICY giftcard_tb_update ON app_public.giftcard_tb;
CREATE POLICY giftcard_tb_update ON app_public.giftcard_tb FOR UPDATE TO authenticated
  USING (app_public.store_in_org(store_id, org_id)
         AND (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)))
  WITH CHECK ((app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id))
              AND app_public.store_in_org(store_id, org_id));
DROP POLICY giftcard_tb_delete ON app_public.giftcard_tb;
CREATE POLICY giftcard_tb_delete ON app_public.giftcard_tb FOR DELETE TO authenticated
  USING (app_public.store_in_org(store_id, org_id)
         AND (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)));

DROP POLICY giftcard_tx_tb_member ON app_public.giftcard_tx_tb;
CREATE POLICY giftcard_tx_tb_member ON app_public.giftcard_tx_tb FOR SELECT TO authenticated
  USING (app_public.store_in_org(store_id, org_id)
         AND (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)
              OR EXISTS (SELECT 1 FROM app_public.giftcard_tb g WHERE g.id = giftcard_id)));

DROP POLICY coupon_tb_read ON app_public.coupon_tb;
CREATE POLICY coupon_tb_read ON app_public.coupon_tb FOR SELECT TO authenticated
  USING (app_public.store_in_org(store_id, org_id)
         AND (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)
              OR (org_wide AND app_public.reaches_org_store(org_id))));
DROP POLICY coupon_tb_update ON app_public.coupon_tb;
CREATE POLICY coupon_tb_update ON app_public.coupon_tb FOR UPDATE TO authenticated
  USING (app_public.store_in_org(store_id, org_id)
         AND (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)))
  WITH CHECK ((app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id))
              AND app_public.store_in_org(store_id, org_id));
DROP POLICY coupon_tb_delete ON app_public.coupon_tb;
CREATE POLICY coupon_tb_delete ON app_public.coupon_tb FOR DELETE TO authenticated
  USING (app_public.store_in_org(store_id, org_id)
         AND (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)));

DROP POLICY coupon_redemption_tb_member ON app_public.coupon_redemption_tb;
CREATE POLICY coupon_redemption_tb_member ON app_public.coupon_redemption_tb FOR SELECT TO authenticated
  USING (app_public.store_in_org(store_id, org_id) AND app_public.store_in_org(used_store_id, org_id)
         AND (app_public.is_org_manager(org_id) OR app_public.is_store_member(store_id)
              OR app_public.is_store_member(used_store_id)
              OR EXISTS (SELECT 1 FROM app_public.coupon_tb c WHERE c.id = coupon_id)));
