-- The store's points wallet: one balance per wallet type, the ledger of every change,
-- and the card purchases of points. Members of the store read; every write goes
-- through the procedures below, which keep each balance and its ledger together.

CREATE TABLE app_public.store_wallets (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  wallet_type text NOT NULL CHECK (wallet_type IN ('POINTS', 'PROMOTIONAL', 'REFERRAL', 'CASHBACK')),
  balance bigint NOT NULL DEFAULT 0,
  expires_at timestamptz,
  PRIMARY KEY (store_id, wallet_type)
);
ALTER TABLE app_public.store_wallets ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.store_wallets TO authenticated;
GRANT ALL ON app_public.store_wallets TO service_role;
CREATE POLICY store_wallets_member ON app_public.store_wallets FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));

CREATE TABLE app_public.wallet_transactions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  seq bigint GENERATED ALWAYS AS IDENTITY,  -- ties of created_at keep their order
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  wallet_type text NOT NULL,
  tx_type text NOT NULL CHECK (tx_type IN ('CREDIT', 'DEBIT', 'ADJUSTMENT', 'EXPIRE')),
  category text NOT NULL,
  amount bigint NOT NULL CHECK (amount > 0),
  balance_before bigint NOT NULL,
  balance_after bigint NOT NULL,
  description text,
  created_at timestamptz NOT NULL DEFAULT now(),
  created_by uuid
);
CREATE INDEX wallet_transactions_store_time ON app_public.wallet_transactions (store_id, created_at DESC, seq DESC);
ALTER TABLE app_public.wallet_transactions ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.wallet_transactions TO authenticated;
GRANT ALL ON app_public.wallet_transactions TO service_role;
CREATE POLICY wallet_transactions_member ON app_public.wallet_transactions FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));

-- A card purchase of points. The points are the payment's cents, and the approval that
-- settles it credits them in the same statement, once.
CREATE TABLE app_public.wallet_payments (
  payment_id text PRIMARY KEY CHECK (payment_id ~ '^[0-9a-f]{32}$'),
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  amount_usd numeric(12, 2) NOT NULL CHECK (amount_usd > 0),
  points bigint NOT NULL CHECK (points > 0),
  status text NOT NULL DEFAULT 'PENDING' CHECK (status IN ('PENDING', 'APPROVED', 'DECLINED', 'CANCELLED')),
  created_at timestamptz NOT NULL DEFAULT now(),
  paid_at timestamptz,
  credited_tx_id uuid UNIQUE REFERENCES app_public.wallet_transactions (id),
  created_by uuid,
  checkout_session text UNIQUE,
  CHECK (points = round(amount_usd * 100)),
  CHECK ((status = 'APPROVED') = (credited_tx_id IS NOT NULL))
);
ALTER TABLE app_public.wallet_payments ENABLE ROW LEVEL SECURITY;
GRANT ALL ON app_public.wallet_payments TO service_role;

-- The one place a balance moves: locks the wallet, writes the ledger row with the
-- balances around it and answers the row's id. A debit may take a wallet below zero.
CREATE FUNCTION app_public.wallet_post(p_store_id uuid, p_wallet_type text, p_tx_type text, p_category text,
                                       p_amount bigint, p_description text, p_created_by uuid)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_before bigint;
  v_after bigint;
  v_id uuid;
BEGIN
  INSERT INTO app_public.store_wallets (store_id, wallet_type) VALUES (p_store_id, p_wallet_type)
    ON CONFLICT DO NOTHING;
  SELECT balance INTO v_before FROM app_public.store_wallets
    WHERE store_id = p_store_id AND wallet_type = p_wallet_type FOR UPDATE;
  v_after := CASE WHEN p_tx_type = 'CREDIT' THEN v_before + p_amount ELSE v_before - p_amount END;
  UPDATE app_public.store_wallets SET balance = v_after WHERE store_id = p_store_id AND wallet_type = p_wallet_type;
  INSERT INTO app_public.wallet_transactions (store_id, wallet_type, tx_type, category, amount, balance_before,
                                              balance_after, description, created_by)
  VALUES (p_store_id, p_wallet_type, p_tx_type, p_category, p_amount, v_before, v_after, p_description, p_created_by)
  RETURNING id INTO v_id;
  RETURN v_id;
END
$$;

CREATE FUNCTION app_public.wallet_require_member(p_store_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF auth.role() IS DISTINCT FROM 'service_role' AND NOT app_public.is_store_member(p_store_id)
     AND NOT app_public.is_super_admin() THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
END
$$;

CREATE FUNCTION app_public.init_store_wallet(p_store_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.wallet_require_member(p_store_id);
  INSERT INTO app_public.store_wallets (store_id, wallet_type) VALUES (p_store_id, 'POINTS') ON CONFLICT DO NOTHING;
END
$$;

CREATE FUNCTION app_public.get_wallet_balance(p_store_id uuid) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.wallet_require_member(p_store_id);
  RETURN (SELECT jsonb_build_object(
            'total_balance', coalesce(sum(w.balance), 0),
            'wallets', coalesce(jsonb_agg(jsonb_strip_nulls(jsonb_build_object(
                'wallet_type', w.wallet_type, 'balance', w.balance, 'expires_at', w.expires_at))
              ORDER BY array_position(ARRAY['POINTS', 'PROMOTIONAL', 'REFERRAL', 'CASHBACK'], w.wallet_type)),
              '[]'::jsonb))
          FROM app_public.store_wallets w WHERE w.store_id = p_store_id);
END
$$;

CREATE FUNCTION app_public.get_wallet_transactions(p_store_id uuid, p_limit integer DEFAULT 20,
                                                   p_offset integer DEFAULT 0) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.wallet_require_member(p_store_id);
  RETURN jsonb_build_object(
    'transactions', coalesce((
      SELECT jsonb_agg(to_jsonb(t) - 'seq' ORDER BY t.created_at DESC, t.seq DESC)
      FROM (SELECT * FROM app_public.wallet_transactions
            WHERE store_id = p_store_id
            ORDER BY created_at DESC, seq DESC
            LIMIT least(greatest(coalesce(p_limit, 20), 1), 100)
            OFFSET greatest(coalesce(p_offset, 0), 0)) t), '[]'::jsonb),
    'total', (SELECT count(*) FROM app_public.wallet_transactions WHERE store_id = p_store_id));
END
$$;

-- A hand-made credit, for super administrators only.
CREATE FUNCTION app_public.wallet_credit_points(p_store_id uuid, p_amount integer, p_category text DEFAULT 'PURCHASE',
                                                p_wallet_type text DEFAULT 'POINTS', p_description text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_id uuid;
BEGIN
  IF NOT app_public.is_super_admin() THEN
    RAISE EXCEPTION 'super admin access required' USING ERRCODE = '42501';
  END IF;
  IF p_amount IS NULL OR p_amount < 1 THEN
    RETURN jsonb_build_object('success', false, 'error', 'the amount must be at least 1');
  END IF;
  IF coalesce(p_wallet_type, '') NOT IN ('POINTS', 'PROMOTIONAL', 'REFERRAL', 'CASHBACK') THEN
    RETURN jsonb_build_object('success', false, 'error', 'unknown wallet type');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM app_public.stores WHERE id = p_store_id) THEN
    RETURN jsonb_build_object('success', false, 'error', 'no such store');
  END IF;
  v_id := app_public.wallet_post(p_store_id, p_wallet_type, 'CREDIT', coalesce(nullif(btrim(p_category), ''), 'PURCHASE'),
                                 p_amount, p_description, auth.uid());
  RETURN jsonb_build_object('success', true, 'transaction_id', v_id);
END
$$;

-- The record of a card purchase, before its checkout. The points must be the dollars
-- × 100, halves away from zero: the station cannot name its own price.
CREATE FUNCTION app_public.create_wallet_payment(p_store_id uuid, p_payment_id text, p_amount_usd numeric,
                                                 p_points integer) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_amount numeric := round(p_amount_usd, 2);
BEGIN
  PERFORM app_public.wallet_require_member(p_store_id);
  IF p_amount_usd IS NULL OR v_amount <= 0 OR v_amount > 100000 THEN
    RAISE EXCEPTION 'the amount must be between $0.01 and $100000' USING ERRCODE = '22023';
  END IF;
  IF p_points IS DISTINCT FROM round(p_amount_usd * 100) THEN
    RAISE EXCEPTION 'the points do not match the amount' USING ERRCODE = '22023';
  END IF;
  IF coalesce(p_payment_id, '') !~ '^[0-9a-f]{32}$' THEN
    RAISE EXCEPTION 'the payment id must be 32 hexadecimal digits' USING ERRCODE = '22023';
  END IF;
  INSERT INTO app_public.wallet_payments (payment_id, store_id, amount_usd, points, created_by)
  VALUES (p_payment_id, p_store_id, v_amount, round(v_amount * 100), auth.uid());
  RETURN jsonb_build_object('payment_id', p_payment_id, 'amount_usd', v_amount, 'points', round(v_amount * 100),
                            'status', 'PENDING');
EXCEPTION WHEN unique_violation THEN
  RAISE EXCEPTION 'this payment already exists' USING ERRCODE = '23505';
END
$$;

CREATE FUNCTION app_public.get_wallet_payment_status(p_payment_id text) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_build_object('status', p.status, 'points', p.points)
  FROM app_public.wallet_payments p
  WHERE p.payment_id = p_payment_id
    AND (auth.role() = 'service_role' OR app_public.is_store_member(p.store_id) OR app_public.is_super_admin())
$$;

-- The hosted checkout of a pending purchase: its session (made once) and the amount of
-- the record, which is what the checkout charges. Members of the payment's store only.
CREATE FUNCTION app_public.wallet_checkout_session(p_store_id uuid, p_payment_id text, p_session text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_payment app_public.wallet_payments;
BEGIN
  PERFORM app_public.wallet_require_member(p_store_id);
  SELECT * INTO v_payment FROM app_public.wallet_payments
    WHERE payment_id = p_payment_id AND store_id = p_store_id FOR UPDATE;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('error', 'no such payment of this store');
  END IF;
  IF v_payment.status <> 'PENDING' THEN
    RETURN jsonb_build_object('error', 'this payment is already settled');
  END IF;
  IF v_payment.checkout_session IS NULL THEN
    UPDATE app_public.wallet_payments SET checkout_session = p_session WHERE payment_id = p_payment_id
      RETURNING * INTO v_payment;
  END IF;
  RETURN jsonb_build_object('session', v_payment.checkout_session, 'amount_usd', v_payment.amount_usd);
END
$$;

-- The checkout's answer: an approval credits the payment's points once, whoever asks
-- again; a settled payment keeps its first answer.
CREATE FUNCTION app_public.settle_wallet_checkout(p_session text, p_approved boolean) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_payment app_public.wallet_payments;
  v_tx uuid;
BEGIN
  SELECT * INTO v_payment FROM app_public.wallet_payments WHERE checkout_session = p_session FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no such checkout' USING ERRCODE = 'P0002';
  END IF;
  IF v_payment.status <> 'PENDING' THEN
    RETURN jsonb_build_object('status', v_payment.status);
  END IF;
  IF p_approved THEN
    v_tx := app_public.wallet_post(v_payment.store_id, 'POINTS', 'CREDIT', 'PURCHASE', v_payment.points,
                                   format('Purchased %s points ($%s)', v_payment.points, v_payment.amount_usd),
                                   v_payment.created_by);
    UPDATE app_public.wallet_payments SET status = 'APPROVED', paid_at = now(), credited_tx_id = v_tx
      WHERE payment_id = v_payment.payment_id;
    RETURN jsonb_build_object('status', 'APPROVED');
  END IF;
  UPDATE app_public.wallet_payments SET status = 'DECLINED' WHERE payment_id = v_payment.payment_id;
  RETURN jsonb_build_object('status', 'DECLINED');
END
$$;

-- A priced service used by the backend's own functions: points_cost × quantity off the
-- "POINTS" wallet in one debit of the service's category. Null for a free, inactive or
-- unknown service, which writes nothing.
CREATE FUNCTION app_public.wallet_debit_points(p_store_id uuid, p_service_id text, p_quantity integer,
                                               p_description text DEFAULT NULL) RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_service app_public.service_pricing;
BEGIN
  IF coalesce(p_quantity, 0) < 1 THEN
    RETURN NULL;
  END IF;
  SELECT * INTO v_service FROM app_public.service_pricing WHERE id = p_service_id AND is_active;
  IF NOT FOUND OR v_service.points_cost <= 0 THEN
    RETURN NULL;
  END IF;
  RETURN app_public.wallet_post(p_store_id, 'POINTS', 'DEBIT', v_service.category,
                                v_service.points_cost::bigint * p_quantity, p_description, NULL);
END
$$;

REVOKE EXECUTE ON FUNCTION app_public.wallet_post(uuid, text, text, text, bigint, text, uuid),
  app_public.wallet_require_member(uuid), app_public.init_store_wallet(uuid), app_public.get_wallet_balance(uuid),
  app_public.get_wallet_transactions(uuid, integer, integer),
  app_public.wallet_credit_points(uuid, integer, text, text, text),
  app_public.create_wallet_payment(uuid, text, numeric, integer), app_public.get_wallet_payment_status(text),
  app_public.wallet_checkout_session(uuid, text, text), app_public.settle_wallet_checkout(text, boolean),
  app_public.wallet_debit_points(uuid, text, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.wallet_require_member(uuid), app_public.init_store_wallet(uuid),
  app_public.get_wallet_balance(uuid), app_public.get_wallet_transactions(uuid, integer, integer),
  app_public.wallet_credit_points(uuid, integer, text, text, text),
  app_public.create_wallet_payment(uuid, text, numeric, integer), app_public.get_wallet_payment_status(text),
  app_public.wallet_checkout_session(uuid, text, text) TO authenticated;
GRANT EXECUTE ON FUNCTION app_public.wallet_post(uuid, text, text, text, bigint, text, uuid),
  app_public.wallet_require_member(uuid), app_public.init_store_wallet(uuid), app_public.get_wallet_balance(uuid),
  app_public.get_wallet_transactions(uuid, integer, integer),
  app_public.wallet_credit_points(uuid, integer, text, text, text),
  app_public.create_wallet_payment(uuid, text, numeric, integer), app_public.get_wallet_payment_status(text),
  app_public.wallet_checkout_session(uuid, text, text), app_public.settle_wallet_checkout(text, boolean),
  app_public.wallet_debit_points(uuid, text, integer, text) TO service_role;
