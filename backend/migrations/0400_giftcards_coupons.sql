-- Gift cards and coupons of an organisation. A card or coupon is either valid in every
-- store of its organisation (org_wide) or bound to the store that issued it. Money on a
-- card moves only through giftcard_transact, which keeps the balance and the history in
-- one transaction; a redemption is used for an order only through coupon_use_redemption.

CREATE TABLE app_public.giftcard_tb (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  org_id uuid NOT NULL REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  store_id uuid REFERENCES app_public.stores (id) ON DELETE SET NULL,
  card_number text NOT NULL CHECK (btrim(card_number) <> ''),
  code text,
  org_wide boolean NOT NULL DEFAULT false,
  balance numeric(12, 2) NOT NULL DEFAULT 0 CHECK (balance >= 0),
  phone text,
  email text,
  customer_name text,
  expires_at timestamptz,
  note text,
  active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  -- A number names one card in the whole organisation, so a transaction by number is unambiguous.
  UNIQUE (org_id, card_number)
);
CREATE INDEX giftcard_tb_org_created ON app_public.giftcard_tb (org_id, created_at DESC);

CREATE TABLE app_public.giftcard_tx_tb (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  giftcard_id uuid NOT NULL REFERENCES app_public.giftcard_tb (id) ON DELETE CASCADE,
  org_id uuid NOT NULL REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  store_id uuid REFERENCES app_public.stores (id) ON DELETE SET NULL,
  tx_type text NOT NULL CHECK (tx_type IN ('ACTIVATE', 'RELOAD', 'REDEEM', 'BALANCE', 'VOID', 'ADJUST')),
  amount numeric(12, 2) NOT NULL,
  balance_before numeric(12, 2) NOT NULL,
  balance_after numeric(12, 2) NOT NULL,
  order_id text,
  employee_id text,
  ref_number text,
  auth_code text,
  note text,
  created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX giftcard_tx_tb_card ON app_public.giftcard_tx_tb (giftcard_id, created_at DESC);

-- A store id on a row must be a store of the row's organisation.
CREATE FUNCTION app_public.store_in_org(p_store_id uuid, p_org_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT p_store_id IS NULL
      OR EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id = p_store_id AND s.org_id = p_org_id)
$$;
REVOKE EXECUTE ON FUNCTION app_public.store_in_org(uuid, uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.store_in_org(uuid, uuid) TO authenticated, service_role;

ALTER TABLE app_public.giftcard_tb ENABLE ROW LEVEL SECURITY;
ALTER TABLE app_public.giftcard_tx_tb ENABLE ROW LEVEL SECURITY;
-- The balance is written at issue and afterwards only by giftcard_transact, so that
-- every later change has its history row; members may edit the card's other details.
GRANT SELECT, INSERT, DELETE ON app_public.giftcard_tb TO authenticated;
GRANT UPDATE (card_number, code, org_wide, phone, email, customer_name, expires_at, note, active, updated_at)
  ON app_public.giftcard_tb TO authenticated;
GRANT SELECT ON app_public.giftcard_tx_tb TO authenticated;
GRANT ALL ON app_public.giftcard_tb, app_public.giftcard_tx_tb TO service_role;
CREATE POLICY giftcard_tb_member ON app_public.giftcard_tb FOR ALL TO authenticated
  USING (app_public.is_org_member(org_id))
  WITH CHECK (app_public.is_org_member(org_id) AND app_public.store_in_org(store_id, org_id));
CREATE POLICY giftcard_tx_tb_member ON app_public.giftcard_tx_tb FOR SELECT TO authenticated
  USING (app_public.is_org_member(org_id));

-- One money movement on the card with this number as the store sees it (org-wide or
-- issued there): ACTIVATE (which also switches the card on) and RELOAD add, REDEEM takes
-- off (never below zero, nor from an inactive or expired card), VOID puts back, ADJUST adds
-- a signed amount, BALANCE changes nothing. A refusal is an answer with success false
-- and the reason; only a caller outside the organisation gets an error.
CREATE FUNCTION app_public.giftcard_transact(p_org_id uuid, p_store_id uuid, p_card_number text, p_tx_type text,
                                             p_amount numeric, p_order_id text, p_employee_id text,
                                             p_ref_number text, p_auth_code text, p_note text)
RETURNS TABLE (success boolean, message text, giftcard_id uuid, tx_id uuid, new_balance numeric)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_type text := upper(btrim(coalesce(p_tx_type, '')));
  v_amount numeric(12, 2) := round(p_amount, 2);
  v_card app_public.giftcard_tb;
  v_after numeric(12, 2);
  v_tx uuid;
BEGIN
  IF NOT app_public.is_org_member(p_org_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this organisation' USING ERRCODE = '42501';
  END IF;
  IF v_type NOT IN ('ACTIVATE', 'RELOAD', 'REDEEM', 'BALANCE', 'VOID', 'ADJUST') THEN
    RETURN QUERY SELECT false, 'Unknown transaction type: ' || coalesce(p_tx_type, ''), NULL::uuid, NULL::uuid,
                        NULL::numeric;
    RETURN;
  END IF;
  IF v_type = 'BALANCE' THEN
    v_amount := 0;
  ELSIF v_amount IS NULL OR (v_type = 'ADJUST' AND v_amount = 0) OR (v_type <> 'ADJUST' AND v_amount <= 0) THEN
    RETURN QUERY SELECT false, 'Invalid amount', NULL::uuid, NULL::uuid, NULL::numeric;
    RETURN;
  END IF;

  -- The lock makes concurrent movements on one card take turns on its balance.
  SELECT g.* INTO v_card FROM app_public.giftcard_tb g
  WHERE g.org_id = p_org_id AND g.card_number = btrim(coalesce(p_card_number, ''))
    AND (g.org_wide OR g.store_id = p_store_id)
  FOR UPDATE;
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Gift card not found', NULL::uuid, NULL::uuid, NULL::numeric;
    RETURN;
  END IF;

  v_after := CASE v_type
    WHEN 'REDEEM' THEN v_card.balance - v_amount
    WHEN 'BALANCE' THEN v_card.balance
    ELSE v_card.balance + v_amount
  END;
  IF v_type = 'REDEEM' THEN
    IF NOT v_card.active THEN
      RETURN QUERY SELECT false, 'Gift card is not active', v_card.id, NULL::uuid, v_card.balance;
      RETURN;
    END IF;
    IF v_card.expires_at IS NOT NULL AND v_card.expires_at < now() THEN
      RETURN QUERY SELECT false, 'Gift card has expired', v_card.id, NULL::uuid, v_card.balance;
      RETURN;
    END IF;
    IF v_after < 0 THEN
      RETURN QUERY SELECT false, 'Insufficient balance (available: ' || v_card.balance::text || ')', v_card.id,
                          NULL::uuid, v_card.balance;
      RETURN;
    END IF;
  ELSIF v_after < 0 THEN
    RETURN QUERY SELECT false, 'Adjustment would make the balance negative', v_card.id, NULL::uuid, v_card.balance;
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
  RETURN QUERY SELECT true, 'Transaction completed', v_card.id, v_tx, v_after::numeric;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.giftcard_transact(uuid, uuid, text, text, numeric, text, text, text, text, text)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.giftcard_transact(uuid, uuid, text, text, numeric, text, text, text, text, text)
  TO authenticated, service_role;

CREATE TABLE app_public.coupon_tb (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  org_id uuid NOT NULL REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  store_id uuid REFERENCES app_public.stores (id) ON DELETE SET NULL,
  code text NOT NULL CHECK (btrim(code) <> ''),
  name text,
  type text,
  scope text,
  value numeric,
  description text,
  image_url text,
  data jsonb,
  max_redemptions integer,
  starts_at timestamptz,
  expires_at timestamptz,
  org_wide boolean NOT NULL DEFAULT false,
  active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (org_id, code)
);
CREATE INDEX coupon_tb_org_created ON app_public.coupon_tb (org_id, created_at DESC);

CREATE TABLE app_public.coupon_redemption_tb (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  org_id uuid NOT NULL REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  coupon_id uuid NOT NULL REFERENCES app_public.coupon_tb (id) ON DELETE CASCADE,
  store_id uuid REFERENCES app_public.stores (id) ON DELETE SET NULL,
  redemption_code text NOT NULL,
  phone text,
  status text NOT NULL DEFAULT 'ACTIVE',
  order_id text,
  used_store_id uuid REFERENCES app_public.stores (id) ON DELETE SET NULL,
  used_at timestamptz,
  employee_id text,
  created_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (org_id, redemption_code)
);
CREATE INDEX coupon_redemption_tb_coupon ON app_public.coupon_redemption_tb (coupon_id, created_at DESC);
CREATE INDEX coupon_redemption_tb_phone ON app_public.coupon_redemption_tb (org_id, phone, status);

ALTER TABLE app_public.coupon_tb ENABLE ROW LEVEL SECURITY;
ALTER TABLE app_public.coupon_redemption_tb ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.coupon_tb TO authenticated;
-- Redemptions are claimed and used through procedures only.
GRANT SELECT ON app_public.coupon_redemption_tb TO authenticated;
GRANT ALL ON app_public.coupon_tb, app_public.coupon_redemption_tb TO service_role;
CREATE POLICY coupon_tb_member ON app_public.coupon_tb FOR ALL TO authenticated
  USING (app_public.is_org_member(org_id))
  WITH CHECK (app_public.is_org_member(org_id) AND app_public.store_in_org(store_id, org_id));
CREATE POLICY coupon_redemption_tb_member ON app_public.coupon_redemption_tb FOR SELECT TO authenticated
  USING (app_public.is_org_member(org_id));

-- Marks the organisation's ACTIVE redemption with this code as used for the order. The
-- same code used again for the same order answers success again, so a paid order whose
-- mark was lost can run its fulfilment once more.
CREATE FUNCTION app_public.coupon_use_redemption(p_org_id uuid, p_code text, p_order_id text, p_store_id uuid)
RETURNS TABLE (success boolean, message text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_red app_public.coupon_redemption_tb;
BEGIN
  IF NOT app_public.is_org_member(p_org_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this organisation' USING ERRCODE = '42501';
  END IF;
  IF p_order_id IS NULL OR btrim(p_order_id) = '' THEN
    RETURN QUERY SELECT false, 'An order id is required';
    RETURN;
  END IF;
  IF NOT app_public.store_in_org(p_store_id, p_org_id) THEN
    RETURN QUERY SELECT false, 'Store is not in this organisation';
    RETURN;
  END IF;

  SELECT r.* INTO v_red FROM app_public.coupon_redemption_tb r
  WHERE r.org_id = p_org_id AND r.redemption_code = btrim(coalesce(p_code, ''))
  FOR UPDATE;
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Redemption not found';
    RETURN;
  END IF;
  IF v_red.status = 'USED' THEN
    IF v_red.order_id = p_order_id THEN
      RETURN QUERY SELECT true, 'Redemption already used for this order';
    ELSE
      RETURN QUERY SELECT false, 'Redemption already used';
    END IF;
    RETURN;
  END IF;
  IF v_red.status <> 'ACTIVE' THEN
    RETURN QUERY SELECT false, 'Redemption is not active';
    RETURN;
  END IF;

  UPDATE app_public.coupon_redemption_tb r
  SET status = 'USED', order_id = p_order_id, used_store_id = p_store_id, used_at = now()
  WHERE r.id = v_red.id;
  RETURN QUERY SELECT true, 'Redemption used';
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.coupon_use_redemption(uuid, text, text, uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.coupon_use_redemption(uuid, text, text, uuid) TO authenticated, service_role;
