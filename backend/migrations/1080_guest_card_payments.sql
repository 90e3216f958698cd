-- Guest card payments: the hosted checkouts the backend opened, the charges it made, the
-- status of a guest's payment record, and guest daily numbers. The card gateways are
-- reached by the gateway's functions; these tables belong to the service role alone.

-- One hosted checkout per pending payment record of a guest order. The amount is the
-- pending record's as the guest order stored it, never what the device asked for.
CREATE TABLE app_public.hosted_checkouts (
  session text PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  order_uuid text NOT NULL,
  payment_id text NOT NULL,
  amount numeric NOT NULL,
  status text NOT NULL DEFAULT 'PENDING' CHECK (status IN ('PENDING', 'APPROVED', 'DECLINED')),
  created_at timestamptz NOT NULL DEFAULT now(),
  settled_at timestamptz,
  UNIQUE (store_id, payment_id)
);
ALTER TABLE app_public.hosted_checkouts ENABLE ROW LEVEL SECURITY;
GRANT ALL ON app_public.hosted_checkouts TO service_role;

-- What a charge leaves behind: never the card number or the security code.
ALTER TABLE app_public.online_card_charges
  ADD COLUMN last4 text,
  ADD COLUMN approval_code text,
  ADD COLUMN transaction_id text,
  ADD COLUMN customer_transaction_id text;

-- The status of one payment record of a guest order, for a caller who may read the order.
CREATE FUNCTION app_public.get_online_order_payment_status(p_uuid text, p_payment_id text)
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_build_object('status', upper(p ->> 'status'))
  FROM app_public.online_order_tb o, jsonb_array_elements(coalesce(o.data #> '{data,pay}', '[]'::jsonb)) p
  WHERE o.uuid = p_uuid AND p ->> 'id' = p_payment_id
    AND (o.table_id IS NOT NULL OR (o.owner_user_id IS NOT NULL AND o.owner_user_id = auth.uid())
         OR app_public.is_store_member(o.store_id))
  LIMIT 1
$$;
REVOKE EXECUTE ON FUNCTION app_public.get_online_order_payment_status(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_online_order_payment_status(text, text) TO anon, authenticated, service_role;

-- The pending record a hosted checkout charges: its amount as the guest order holds it.
CREATE FUNCTION app_public.guest_pending_payment(p_store_id uuid, p_uuid text, p_payment_id text)
RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.guest_money(p ->> 'amount')
  FROM app_public.online_order_tb o, jsonb_array_elements(coalesce(o.data #> '{data,pay}', '[]'::jsonb)) p
  WHERE o.uuid = p_uuid AND o.store_id = p_store_id AND p ->> 'id' = p_payment_id
    AND p ->> 'kind' = 'codepay_hosted' AND upper(p ->> 'status') = 'PENDING'
  LIMIT 1
$$;
REVOKE EXECUTE ON FUNCTION app_public.guest_pending_payment(uuid, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_pending_payment(uuid, text, text) TO service_role;

-- The gateway's answer for a hosted checkout, as the card gateway's callback would give
-- it: the pending record settles in the guest's copy and in the stations' copy.
CREATE FUNCTION app_public.settle_hosted_checkout(p_session text, p_approved boolean)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_checkout app_public.hosted_checkouts;
  v_status text := CASE WHEN p_approved THEN 'APPROVED' ELSE 'DECLINED' END;
BEGIN
  SELECT * INTO v_checkout FROM app_public.hosted_checkouts WHERE session = p_session FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no such checkout' USING ERRCODE = 'P0002';
  END IF;
  IF v_checkout.status <> 'PENDING' THEN
    RETURN jsonb_build_object('status', v_checkout.status);
  END IF;
  UPDATE app_public.hosted_checkouts SET status = v_status, settled_at = now() WHERE session = p_session;
  IF p_approved THEN
    INSERT INTO app_public.online_card_charges (store_id, payment_id, amount)
    VALUES (v_checkout.store_id, v_checkout.payment_id, v_checkout.amount)
    ON CONFLICT (store_id, payment_id) DO NOTHING;
  END IF;
  UPDATE app_public.online_order_tb SET
    data = jsonb_set(data, '{data,pay}', (
      SELECT coalesce(jsonb_agg(CASE WHEN p ->> 'id' = v_checkout.payment_id
                                     THEN p || jsonb_build_object('status', v_status, 'gw_status', v_status)
                                     ELSE p END ORDER BY n), '[]'::jsonb)
      FROM jsonb_array_elements(data #> '{data,pay}') WITH ORDINALITY AS t(p, n))),
    updated_at = now()
  WHERE uuid = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  -- The stations see a new version of the order, not yet taken in.
  UPDATE app_public.order_tb SET
    version = version + 1,
    data = jsonb_set(jsonb_set(data, '{data,pay}', (
      SELECT coalesce(jsonb_agg(CASE WHEN p ->> 'id' = v_checkout.payment_id
                                     THEN p || jsonb_build_object('status', v_status, 'gw_status', v_status)
                                     ELSE p END ORDER BY n), '[]'::jsonb)
      FROM jsonb_array_elements(data #> '{data,pay}') WITH ORDINALITY AS t(p, n))), '{version}', to_jsonb(version + 1))
      || jsonb_build_object('processed', false),
    updated_at = now()
  WHERE id = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  RETURN jsonb_build_object('status', v_status);
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.settle_hosted_checkout(text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.settle_hosted_checkout(text, boolean) TO service_role;

-- Daily numbers: members number their own series; a guest page numbers only the guest
-- series of a store that publishes its online record.
CREATE OR REPLACE FUNCTION app_public.next_daily_seq(p_store_id uuid, p_y_m_d text, p_start integer)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_seq integer;
BEGIN
  IF auth.role() IS DISTINCT FROM 'service_role' AND NOT app_public.is_store_member(p_store_id) THEN
    IF coalesce(p_y_m_d, '') !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}:(scanorder|onlineorder)$' THEN
      RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM app_public.online_settings o WHERE o.store_id = p_store_id::text) THEN
      RAISE EXCEPTION 'the store does not take guest orders' USING ERRCODE = '42501';
    END IF;
  END IF;
  INSERT INTO app_public.daily_seq_counters AS c (store_id, series, last_seq)
  VALUES (p_store_id, coalesce(p_y_m_d, ''), coalesce(p_start, 1))
  ON CONFLICT (store_id, series) DO UPDATE SET last_seq = c.last_seq + 1
  RETURNING last_seq INTO v_seq;
  RETURN v_seq;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.next_daily_seq(uuid, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.next_daily_seq(uuid, text, integer) TO anon, authenticated, service_role;
