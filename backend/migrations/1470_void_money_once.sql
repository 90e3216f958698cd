-- Money a void gives back or takes back is moved once per reference, and a repeat of the
-- same movement is answered as done: a station whose answer was lost, or that stopped
-- before it marked the payment, asks again and goes on.
--   RELOAD "VOID-<payment id>": a gift-card payment credited back to its card;
--   REDEEM "VOID-<line id>": a gift card sold on a voided order taken back off the card;
--   customer points "VOID-<payment id>": a points payment returned to its customer.

CREATE UNIQUE INDEX giftcard_tx_tb_void_redeem_once ON app_public.giftcard_tx_tb (giftcard_id, ref_number)
  WHERE tx_type = 'REDEEM' AND ref_number LIKE 'VOID-%';

-- The reply gains already_done, so the procedure is made again.
DROP FUNCTION app_public.giftcard_transact(uuid, uuid, text, text, numeric, text, text, text, text, text);

CREATE FUNCTION app_public.giftcard_transact(p_org_id uuid, p_store_id uuid, p_card_number text,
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
  IF NOT app_public.is_org_member(p_org_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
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
REVOKE ALL ON FUNCTION app_public.giftcard_transact(uuid, uuid, text, text, numeric, text, text, text, text, text)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.giftcard_transact(uuid, uuid, text, text, numeric, text, text, text, text, text)
  TO authenticated, service_role;

-- Counter changes applied under a reference: written only by the procedure below.
CREATE TABLE app_public.customer_counter_ref_tb (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  ref_number text NOT NULL CHECK (btrim(ref_number) <> ''),
  phone text NOT NULL,
  checkin integer NOT NULL,
  point integer NOT NULL,
  ticket integer NOT NULL,
  spending numeric(12, 2) NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (store_id, ref_number)
);
ALTER TABLE app_public.customer_counter_ref_tb ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.customer_counter_ref_tb FROM PUBLIC, anon, authenticated;

-- The counters change of the procedure without a reference, applied once per reference:
-- the same change again answers the customer's counters as they are, marked already done;
-- another change under a used reference is refused.
CREATE FUNCTION app_public.customer_add_counters(p_store_id uuid, p_phone text, p_checkin integer, p_point integer,
                                                 p_ticket integer, p_spending numeric, p_ref_number text)
RETURNS TABLE (success boolean, message text, point integer, ticket integer, checkin integer, spending numeric,
               already_done boolean)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_row app_public.customer_tb;
  v_prev app_public.customer_counter_ref_tb;
  v_ref text := btrim(coalesce(p_ref_number, ''));
  v_spending numeric(12, 2) := round(coalesce(p_spending, 0), 2);
  v_done record;
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  IF v_ref = '' THEN
    RETURN QUERY SELECT false, 'Reference missing', NULL::integer, NULL::integer, NULL::integer, NULL::numeric, false;
    RETURN;
  END IF;
  -- The customer's lock makes two uses of one reference take turns.
  SELECT c.* INTO v_row FROM app_public.customer_tb c
  WHERE c.store_id = p_store_id AND c.phone = coalesce(p_phone, '')
  FOR UPDATE;
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Customer not found', NULL::integer, NULL::integer, NULL::integer, NULL::numeric,
                        false;
    RETURN;
  END IF;
  SELECT r.* INTO v_prev FROM app_public.customer_counter_ref_tb r
  WHERE r.store_id = p_store_id AND r.ref_number = v_ref;
  IF FOUND THEN
    IF v_prev.phone = v_row.phone AND v_prev.checkin = coalesce(p_checkin, 0) AND v_prev.point = coalesce(p_point, 0)
       AND v_prev.ticket = coalesce(p_ticket, 0) AND v_prev.spending = v_spending THEN
      RETURN QUERY SELECT true, 'Already done', v_row.point, v_row.ticket, v_row.checkin, v_row.spending, true;
    ELSE
      RETURN QUERY SELECT false, 'Reference already used for another change', v_row.point, v_row.ticket,
                          v_row.checkin, v_row.spending, false;
    END IF;
    RETURN;
  END IF;
  SELECT * INTO v_done FROM app_public.customer_add_counters(p_store_id, p_phone, p_checkin, p_point, p_ticket,
                                                              v_spending) AS a;
  IF v_done.success THEN
    INSERT INTO app_public.customer_counter_ref_tb (store_id, ref_number, phone, checkin, point, ticket, spending)
    VALUES (p_store_id, v_ref, v_row.phone, coalesce(p_checkin, 0), coalesce(p_point, 0), coalesce(p_ticket, 0),
            v_spending);
  END IF;
  RETURN QUERY SELECT v_done.success, v_done.message, v_done.point, v_done.ticket, v_done.checkin, v_done.spending,
                      false;
END
$$;
REVOKE ALL ON FUNCTION app_public.customer_add_counters(uuid, text, integer, integer, integer, numeric, text)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.customer_add_counters(uuid, text, integer, integer, integer, numeric, text)
  TO authenticated, service_role;
