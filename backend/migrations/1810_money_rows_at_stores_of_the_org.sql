-- A money row of a card or a coupon names a store of its own organisation. giftcard_transact
-- asked whether the caller belonged to the card's organisation and reached the store it
-- named, but never whether that store was of the card's organisation: a member with a
-- store of their own elsewhere moved the organisation's org-wide cards there. The
-- procedure now asks both, and the tables themselves refuse a movement or a claim at a
-- store of another organisation, whoever writes it.

CREATE FUNCTION app_public.money_row_store_of_org() RETURNS trigger
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT app_public.store_in_org(NEW.store_id, NEW.org_id) THEN
    RAISE EXCEPTION 'store % is not of this organisation', NEW.store_id USING ERRCODE = '23514';
  END IF;
  RETURN NULL;
END
$$;
-- A claim is issued at one store and used at another: both are the organisation's.
CREATE FUNCTION app_public.claim_stores_of_org() RETURNS trigger
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT (app_public.store_in_org(NEW.store_id, NEW.org_id) AND app_public.store_in_org(NEW.used_store_id, NEW.org_id)) THEN
    RAISE EXCEPTION 'store % is not of this organisation', coalesce(NEW.used_store_id, NEW.store_id)
      USING ERRCODE = '23514';
  END IF;
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.money_row_store_of_org(), app_public.claim_stores_of_org()
  FROM PUBLIC, anon, authenticated;

CREATE CONSTRAINT TRIGGER giftcard_tx_tb_store_of_org
  AFTER INSERT OR UPDATE OF store_id, org_id ON app_public.giftcard_tx_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.money_row_store_of_org();
CREATE CONSTRAINT TRIGGER coupon_redemption_tb_store_of_org
  AFTER INSERT OR UPDATE OF store_id, used_store_id, org_id ON app_public.coupon_redemption_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.claim_stores_of_org();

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
  v_ref text := nullif(btrim(coalesce(p_ref_number, '')), '');
  v_card app_public.giftcard_tb;
  v_prev app_public.giftcard_tx_tb;
  v_after numeric(12, 2);
  v_tx uuid;
BEGIN
  -- Money moves at a store of the card's organisation, by the people who work there: a
  -- store of another organisation, even the caller's own, is no place to move it.
  PERFORM app_public.require_store_caller(p_store_id);
  IF NOT app_public.store_in_org(p_store_id, p_org_id) THEN
    RETURN QUERY SELECT false, 'Store is not in this organisation', NULL::uuid, NULL::uuid, NULL::numeric, false;
    RETURN;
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

  -- Behind the card's lock, so the second of two uses of one reference sees the first.
  IF v_type <> 'BALANCE' AND v_ref IS NOT NULL THEN
    SELECT t.* INTO v_prev FROM app_public.giftcard_tx_tb t
    WHERE t.giftcard_id = v_card.id AND t.ref_number = v_ref AND t.tx_type <> 'BALANCE'
    ORDER BY t.created_at
    LIMIT 1;
    IF FOUND THEN
      IF (CASE WHEN v_prev.tx_type IN ('ACTIVATE', 'RELOAD') THEN 'LOAD' ELSE v_prev.tx_type END)
         IS DISTINCT FROM (CASE WHEN v_type IN ('ACTIVATE', 'RELOAD') THEN 'LOAD' ELSE v_type END) THEN
        RETURN QUERY SELECT false, 'Reference already used for another movement (' || v_prev.tx_type || ')',
                            v_card.id, NULL::uuid, v_card.balance::numeric, false;
      ELSIF v_prev.amount = v_amount THEN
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
          v_ref, p_auth_code, p_note)
  RETURNING t.id INTO v_tx;
  RETURN QUERY SELECT true, 'Transaction completed', v_card.id, v_tx, v_after::numeric, false;
END
$$;
REVOKE ALL ON FUNCTION app_public.giftcard_transact(uuid, uuid, text, text, numeric, text, text, text, text, text)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.giftcard_transact(uuid, uuid, text, text, numeric, text, text, text, text, text)
  TO authenticated, service_role;

-- The look-up by organisation and code, as a station without its store at hand asks:
-- it answers a caller who reaches a store where the claim's coupon may be taken (any of
-- the organisation's stores for an org-wide coupon, else the store that issued it).
CREATE FUNCTION app_public.coupon_lookup_redemption(p_org_id uuid, p_code text)
RETURNS TABLE (success boolean, message text, redemption_id uuid, redemption_code text, status text, phone text,
               coupon_id uuid, coupon_code text, coupon_name text, discount_type text, discount_scope text,
               discount_value numeric, discount_amount numeric, coupon_data jsonb)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_service boolean := auth.role() IS NOT DISTINCT FROM 'service_role';
  v_store uuid;
BEGIN
  IF NOT v_service AND NOT EXISTS (SELECT 1 FROM app_public.stores s
                                   WHERE s.org_id = p_org_id AND app_public.user_reaches_store(auth.uid(), s.id)) THEN
    RAISE EXCEPTION 'not a member of this organisation' USING ERRCODE = '42501';
  END IF;
  SELECT CASE WHEN c.org_wide
              THEN (SELECT s.id FROM app_public.stores s
                    WHERE s.org_id = p_org_id AND (v_service OR app_public.user_reaches_store(auth.uid(), s.id))
                    ORDER BY s.id LIMIT 1)
              ELSE c.store_id END
    INTO v_store
    FROM app_public.coupon_redemption_tb r JOIN app_public.coupon_tb c ON c.id = r.coupon_id
   WHERE r.org_id = p_org_id AND r.redemption_code = btrim(coalesce(p_code, ''));
  IF v_store IS NULL OR NOT (v_service OR app_public.user_reaches_store(auth.uid(), v_store)) THEN
    RETURN QUERY SELECT false, 'Redemption not found', NULL::uuid, NULL::text, NULL::text, NULL::text, NULL::uuid,
                        NULL::text, NULL::text, NULL::text, NULL::text, NULL::numeric, NULL::numeric, NULL::jsonb;
    RETURN;
  END IF;
  RETURN QUERY SELECT * FROM app_public.coupon_lookup_redemption(p_org_id, v_store, p_code);
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.coupon_lookup_redemption(uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.coupon_lookup_redemption(uuid, text) TO authenticated, service_role;
