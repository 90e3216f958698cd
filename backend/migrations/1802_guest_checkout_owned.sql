-- A checkout belongs to its guest and to its lines: each pending hosted-checkout record
-- names who opened it, a round holds its lines only for a checkout it adds or its own
-- caller opened, a declined checkout can be opened again for the lines still held for it,
-- an order once placed stays "submitted" (a hold is a line's state), and the paid rounds
-- have a receipt while other lines wait.

-- Who opened each pending record: the signed-in account, or nobody (a web order's placer
-- without an account, known by the order's secret).
CREATE TABLE app_public.guest_checkout_openers (
  order_uuid text NOT NULL,
  payment_id text NOT NULL,
  opener uuid,
  at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (order_uuid, payment_id)
);
ALTER TABLE app_public.guest_checkout_openers ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.guest_checkout_openers FROM anon, authenticated;
GRANT ALL ON app_public.guest_checkout_openers TO service_role;

CREATE FUNCTION app_public.guest_checkout_opener_file(p_order_uuid text, p_payment_id text, p_uid uuid)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  INSERT INTO app_public.guest_checkout_openers (order_uuid, payment_id, opener)
  VALUES (p_order_uuid, p_payment_id, p_uid)
  ON CONFLICT DO NOTHING
$$;
REVOKE ALL ON FUNCTION app_public.guest_checkout_opener_file(text, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_checkout_opener_file(text, text, uuid) TO service_role;

-- Whether this caller opened the order's pending record.
CREATE FUNCTION app_public.guest_checkout_opener_ok(p_order_uuid text, p_payment_id text, p_uid uuid)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM app_public.guest_checkout_openers o
                 WHERE o.order_uuid = p_order_uuid AND o.payment_id = p_payment_id
                   AND o.opener IS NOT DISTINCT FROM p_uid)
$$;
REVOKE ALL ON FUNCTION app_public.guest_checkout_opener_ok(text, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_checkout_opener_ok(text, text, uuid) TO service_role;

-- A declined checkout opened again: its record pending in both copies once more (the
-- lines still held for it wait for it), its checkout a new page. False when the record is
-- not a declined hosted checkout of the order.
CREATE FUNCTION app_public.guest_checkout_reopen(p_store_id uuid, p_order_uuid text, p_payment_id text)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_reopen jsonb := '{"status": "PENDING", "gw_status": "PENDING"}'::jsonb;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM app_public.online_order_tb o, jsonb_array_elements(coalesce(o.data #> '{data,pay}', '[]'::jsonb)) p
                 WHERE o.uuid = p_order_uuid AND o.store_id = p_store_id AND p ->> 'id' = p_payment_id
                   AND p ->> 'kind' = 'codepay_hosted' AND upper(p ->> 'status') = 'DECLINED') THEN
    RETURN false;
  END IF;
  UPDATE app_public.online_order_tb SET
    data = app_public.guest_settled_order(data, p_payment_id, v_reopen, false, '{}'), updated_at = now()
  WHERE uuid = p_order_uuid AND store_id = p_store_id AND jsonb_typeof(data #> '{data,pay}') = 'array';
  UPDATE app_public.order_tb SET
    version = version + 1,
    data = jsonb_set(app_public.guest_settled_order(data, p_payment_id, v_reopen, false, '{}'),
                     '{version}', to_jsonb(version + 1)) || jsonb_build_object('processed', false),
    updated_at = now()
  WHERE id = p_order_uuid AND store_id = p_store_id AND jsonb_typeof(data #> '{data,pay}') = 'array'
    AND upper(coalesce(status, '')) NOT IN ('CLOSED', 'VOID');
  UPDATE app_public.hosted_checkouts SET status = 'PENDING', settled_at = NULL,
    session = replace(gen_random_uuid()::text, '-', '')
  WHERE store_id = p_store_id AND payment_id = p_payment_id AND order_uuid = p_order_uuid AND status = 'DECLINED';
  RETURN true;
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_checkout_reopen(uuid, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_checkout_reopen(uuid, text, text) TO service_role;

-- Whether the guest placed this order of the store and the store took some of it: a line
-- that waits for no payment. Lines still held for a checkout are left off the receipt.
CREATE OR REPLACE FUNCTION app_public.guest_placed_order(p_store_id text, p_order_uuid text, p_uid uuid,
                                                         p_order_secret text, p_table_token text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM app_public.online_order_tb o
    WHERE o.uuid = p_order_uuid AND o.store_id::text = p_store_id
      AND jsonb_typeof(o.data #> '{data,details}') = 'array'
      AND EXISTS (SELECT 1 FROM jsonb_array_elements(o.data #> '{data,details}') l
                  WHERE l ->> 'hold_for' IS DISTINCT FROM 'payment')
      AND ((p_uid IS NOT NULL AND o.owner_user_id = p_uid)
           OR (coalesce(p_order_secret, '') <> '' AND o.order_secret = p_order_secret)
           OR (o.table_id IS NOT NULL
               AND app_public.guest_table_token_ok(o.store_id::text, o.table_id, p_table_token))))
$$;
