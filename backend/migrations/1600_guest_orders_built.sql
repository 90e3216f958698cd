-- Guest orders the backend builds. The gateway reads from a guest's request only the
-- choices a guest makes and writes the rest of the order itself from the store's own
-- documents; the database takes the submission in (who may write, which lines and
-- payments are new, how often) and stores what the gateway built. A caller without a
-- sign-in owns nothing.

-- A charge reported as never placed is out of use.
ALTER TABLE app_public.online_card_charges ADD COLUMN IF NOT EXISTS unplaced_at timestamptz;

-- Rounds of guest submissions, for the windows below.
CREATE TABLE app_public.guest_submit_rounds (
  store_id uuid NOT NULL,
  order_uuid text NOT NULL,
  table_id text,
  caller uuid,
  new_order boolean NOT NULL,
  at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX guest_submit_rounds_order ON app_public.guest_submit_rounds (order_uuid, at);
CREATE INDEX guest_submit_rounds_table ON app_public.guest_submit_rounds (store_id, table_id, at);
CREATE INDEX guest_submit_rounds_caller ON app_public.guest_submit_rounds (caller, at);
CREATE INDEX guest_submit_rounds_at ON app_public.guest_submit_rounds (at);
CREATE INDEX guest_submit_rounds_store ON app_public.guest_submit_rounds (store_id, at) WHERE caller IS NULL;
ALTER TABLE app_public.guest_submit_rounds ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.guest_submit_rounds FROM anon, authenticated;
GRANT ALL ON app_public.guest_submit_rounds TO service_role;

-- How many rounds a window takes: per order, per table, per signed-in caller, new orders
-- per signed-in caller, and new orders of callers without a sign-in per store.
CREATE TABLE app_public.guest_submit_limits (
  name text PRIMARY KEY CHECK (name IN ('order', 'table', 'caller', 'new_orders', 'anonymous_new_orders')),
  max_rounds integer NOT NULL CHECK (max_rounds > 0),
  per_seconds integer NOT NULL CHECK (per_seconds > 0)
);
ALTER TABLE app_public.guest_submit_limits ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.guest_submit_limits FROM anon, authenticated;
GRANT ALL ON app_public.guest_submit_limits TO service_role;
INSERT INTO app_public.guest_submit_limits (name, max_rounds, per_seconds) VALUES
  ('order', 6, 60), ('table', 12, 60), ('caller', 10, 60), ('new_orders', 10, 3600),
  ('anonymous_new_orders', 60, 3600);

-- Whether the caller may read one guest order: its owner (a signed-in caller), a holder
-- of its table's token or of its secret, or a member of its store. Never null.
CREATE OR REPLACE FUNCTION app_public.guest_may_read(p_order app_public.online_order_tb, p_table_token text,
                                                     p_order_secret text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(
           (auth.uid() IS NOT NULL AND p_order.owner_user_id IS NOT DISTINCT FROM auth.uid())
        OR (p_order.table_id IS NOT NULL
            AND app_public.guest_table_token_ok(p_order.store_id::text, p_order.table_id, p_table_token))
        OR (coalesce(p_order_secret, '') <> '' AND p_order.order_secret IS NOT DISTINCT FROM p_order_secret)
        OR app_public.is_store_member(p_order.store_id), false)
$$;

-- The table's open order, for a guest at the table (its token) or the order's owner.
CREATE OR REPLACE FUNCTION app_public.get_online_order_for_table(p_store_id text, p_table_id text, p_cutoff text,
                                                                 p_table_token text DEFAULT NULL)
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_build_object(
           'uuid', o.uuid,
           'data', CASE WHEN coalesce(auth.uid() IS NOT NULL AND o.owner_user_id IS NOT DISTINCT FROM auth.uid(), false)
                        THEN o.data ELSE app_public.guest_shared_view(o.data) END)
  FROM app_public.online_order_tb o
  WHERE o.store_id::text = p_store_id AND o.table_id = p_table_id
    AND o.status IN ('submitted', 'pending_payment') AND o.submitted_at >= p_cutoff::timestamptz
    AND coalesce((auth.uid() IS NOT NULL AND o.owner_user_id IS NOT DISTINCT FROM auth.uid())
                 OR app_public.guest_table_token_ok(p_store_id, p_table_id, p_table_token), false)
  ORDER BY o.submitted_at DESC
  LIMIT 1
$$;

-- The intake of one guest submission: every check of who may write, which of the
-- request's lines and payments are new, and the windows. Answers what the gateway
-- builds the order from. Rows stay locked until the gateway stores or rolls back.
CREATE FUNCTION app_public.guest_order_take(p_uid uuid, p_uuid text, p_store_id text, p_table_id text,
                                            p_status text, p_line_ids text[], p_charge_ids text[],
                                            p_pending_ids text[], p_table_token text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_store uuid;
  v_online app_public.online_settings;
  v_settings jsonb;
  v_table text := nullif(p_table_id, '');
  v_guest app_public.online_order_tb;
  v_station app_public.order_tb;
  v_has_guest boolean;
  v_has_station boolean;
  v_owner boolean;
  v_base jsonb;
  v_new_lines text[];
  v_line_count integer;
  v_new_charges text[];
  v_new_pending text[];
  v_charges jsonb;
  v_taken integer;
  v_limit app_public.guest_submit_limits;
  v_fees jsonb;
  v_workflow jsonb;
BEGIN
  IF coalesce(p_uuid, '') = '' THEN
    RAISE EXCEPTION 'a guest order needs an id and its data' USING ERRCODE = '22023';
  END IF;
  IF p_status IS NULL OR p_status NOT IN ('submitted', 'pending_payment') THEN
    RAISE EXCEPTION 'status % is not accepted from a guest', p_status USING ERRCODE = '22023';
  END IF;
  BEGIN
    v_store := p_store_id::uuid;
  EXCEPTION WHEN others THEN
    RAISE EXCEPTION 'the store does not take guest orders' USING ERRCODE = '42501';
  END;
  SELECT * INTO v_online FROM app_public.online_settings o WHERE o.store_id = v_store::text;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'the store does not take guest orders' USING ERRCODE = '42501';
  END IF;
  v_settings := coalesce(v_online.settings, '{}'::jsonb);
  IF p_uid IS NULL AND NOT (v_table IS NULL AND v_settings -> 'online_require_otp' = 'false'::jsonb) THEN
    RAISE EXCEPTION 'sign in to place an order' USING ERRCODE = '42501';
  END IF;

  SELECT * INTO v_guest FROM app_public.online_order_tb WHERE uuid = p_uuid FOR UPDATE;
  v_has_guest := FOUND;
  SELECT * INTO v_station FROM app_public.order_tb WHERE id = p_uuid FOR UPDATE;
  v_has_station := FOUND;
  -- Only a signed-in caller owns an order: an anonymous caller is nobody.
  v_owner := v_has_guest AND p_uid IS NOT NULL AND v_guest.owner_user_id IS NOT DISTINCT FROM p_uid;
  IF v_has_guest THEN
    IF v_guest.store_id IS DISTINCT FROM v_store OR v_guest.table_id IS DISTINCT FROM v_table THEN
      RAISE EXCEPTION 'the order belongs to another store or table' USING ERRCODE = '42501';
    END IF;
    IF v_table IS NULL AND v_guest.owner_user_id IS NOT NULL AND NOT v_owner THEN
      RAISE EXCEPTION 'the order belongs to another guest' USING ERRCODE = '42501';
    END IF;
  ELSIF v_has_station THEN
    RAISE EXCEPTION 'the order id is taken' USING ERRCODE = '42501';
  END IF;
  IF v_table IS NOT NULL AND NOT v_owner
     AND NOT coalesce(app_public.guest_table_token_ok(v_store::text, v_table, p_table_token), false) THEN
    RAISE EXCEPTION 'this table''s link is not valid: scan the table''s code again' USING ERRCODE = '42501';
  END IF;
  IF v_has_station AND upper(coalesce(v_station.status, '')) IN ('CLOSED', 'VOID') THEN
    RAISE EXCEPTION 'the order is closed' USING ERRCODE = '55000';
  END IF;

  v_base := CASE WHEN v_has_station THEN v_station.data WHEN v_has_guest THEN v_guest.data END;

  -- New lines: the request's ids the order does not hold yet, in the request's order.
  WITH held AS (
    SELECT e ->> 'id' AS id
    FROM jsonb_array_elements(CASE WHEN jsonb_typeof(v_base #> '{data,details}') = 'array'
                                   THEN v_base #> '{data,details}' ELSE '[]'::jsonb END) e)
  SELECT coalesce(array_agg(r.id ORDER BY r.n), '{}'), (SELECT count(*) FROM held)
  INTO v_new_lines, v_line_count
  FROM (SELECT DISTINCT ON (id) id, n FROM unnest(coalesce(p_line_ids, '{}')) WITH ORDINALITY u(id, n)
        WHERE coalesce(id, '') <> '' ORDER BY id, n) r
  WHERE NOT EXISTS (SELECT 1 FROM held h WHERE h.id = r.id);
  IF v_base IS NULL AND cardinality(v_new_lines) = 0 THEN
    RAISE EXCEPTION 'an order needs at least one item' USING ERRCODE = 'P0001';
  END IF;
  IF cardinality(v_new_lines) > 50 THEN
    RAISE EXCEPTION 'at most 50 items can be sent at once' USING ERRCODE = 'P0001';
  END IF;
  IF v_line_count + cardinality(v_new_lines) > 300 THEN
    RAISE EXCEPTION 'an order holds at most 300 items' USING ERRCODE = 'P0001';
  END IF;
  IF cardinality(v_new_lines) > 0 AND ((v_table IS NULL AND v_settings -> 'online_open' = 'false'::jsonb)
                                       OR (v_table IS NOT NULL AND v_settings -> 'scan_order_open' = 'false'::jsonb)) THEN
    RAISE EXCEPTION 'the store is not taking orders now' USING ERRCODE = '42501';
  END IF;

  -- Payments: ids the order does not hold yet. A card payment is a charge the backend
  -- made for this order that no order took and nobody reported unplaced; the record is
  -- built from the charge.
  WITH held AS (
    SELECT e ->> 'id' AS id
    FROM jsonb_array_elements(CASE WHEN jsonb_typeof(v_base #> '{data,pay}') = 'array'
                                   THEN v_base #> '{data,pay}' ELSE '[]'::jsonb END) e)
  SELECT coalesce(array_agg(DISTINCT r.id) FILTER (WHERE r.kind = 'charge'), '{}'),
         coalesce(array_agg(DISTINCT r.id) FILTER (WHERE r.kind = 'pending'), '{}')
  INTO v_new_charges, v_new_pending
  FROM (SELECT id, 'charge' AS kind FROM unnest(coalesce(p_charge_ids, '{}')) id
        UNION ALL SELECT id, 'pending' FROM unnest(coalesce(p_pending_ids, '{}')) id) r
  WHERE coalesce(r.id, '') <> '' AND NOT EXISTS (SELECT 1 FROM held h WHERE h.id = r.id);
  IF cardinality(v_new_pending) > 1 THEN
    RAISE EXCEPTION 'a payment record is not accepted from a guest' USING ERRCODE = '42501';
  END IF;
  WITH taken AS (
    UPDATE app_public.online_card_charges c SET used_by = p_uuid
    WHERE c.payment_id = ANY (v_new_charges) AND c.store_id = v_store AND c.kind = 'order'
      AND c.order_uuid = p_uuid AND c.used_by IS NULL AND c.unplaced_at IS NULL
    RETURNING c.payment_id, c.amount, c.last4, c.approval_code, c.transaction_id)
  SELECT count(*), coalesce(jsonb_agg(jsonb_build_object(
           'id', payment_id, 'amount', to_char(amount, 'FM999999990.00'), 'last4', coalesce(last4, ''),
           'approval_code', coalesce(approval_code, ''), 'transaction_id', coalesce(transaction_id, ''))
           ORDER BY payment_id), '[]'::jsonb)
  INTO v_taken, v_charges FROM taken;
  IF v_taken <> cardinality(v_new_charges) THEN
    RAISE EXCEPTION 'a payment record is not accepted from a guest' USING ERRCODE = '42501';
  END IF;

  -- The windows: a few rounds a minute per order, table and caller, a few new orders an hour.
  FOR v_limit IN SELECT * FROM app_public.guest_submit_limits LOOP
    IF (v_limit.name = 'order' AND (SELECT count(*) FROM app_public.guest_submit_rounds r
          WHERE r.order_uuid = p_uuid AND r.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'table' AND v_table IS NOT NULL AND (SELECT count(*) FROM app_public.guest_submit_rounds r
          WHERE r.store_id = v_store AND r.table_id = v_table
            AND r.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'caller' AND p_uid IS NOT NULL AND (SELECT count(*) FROM app_public.guest_submit_rounds r
          WHERE r.caller = p_uid AND r.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'new_orders' AND v_base IS NULL AND p_uid IS NOT NULL AND (SELECT count(*)
          FROM app_public.guest_submit_rounds r WHERE r.new_order AND r.caller = p_uid
            AND r.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'anonymous_new_orders' AND v_base IS NULL AND p_uid IS NULL AND (SELECT count(*)
          FROM app_public.guest_submit_rounds r WHERE r.new_order AND r.caller IS NULL AND r.store_id = v_store
            AND r.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds) THEN
      RAISE EXCEPTION 'Please wait a moment before sending again' USING ERRCODE = 'PT429';
    END IF;
  END LOOP;
  INSERT INTO app_public.guest_submit_rounds (store_id, order_uuid, table_id, caller, new_order)
  VALUES (v_store, p_uuid, v_table, p_uid, v_base IS NULL);
  -- Rounds past every window go, a few at a time.
  DELETE FROM app_public.guest_submit_rounds WHERE ctid IN (
    SELECT ctid FROM app_public.guest_submit_rounds
    WHERE at < now() - make_interval(secs => (SELECT max(per_seconds) FROM app_public.guest_submit_limits))
    LIMIT 20);

  SELECT s.payload #> '{data,data}' INTO v_fees FROM app_public.store_settings s
  WHERE s.store_id = v_store AND s.id = 'fees';
  SELECT s.payload #> '{data,data}' INTO v_workflow FROM app_public.store_settings s
  WHERE s.store_id = v_store AND s.id = 'workflow';

  RETURN jsonb_build_object('base', v_base, 'new_lines', to_jsonb(v_new_lines), 'charges', v_charges,
                            'pending', to_jsonb(v_new_pending), 'has_station', v_has_station,
                            'has_guest', v_has_guest, 'owner', v_owner, 'menu', v_online.menu,
                            'settings', v_settings, 'order_template', v_online.order_template,
                            'fees', coalesce(v_fees, '{}'::jsonb), 'workflow', coalesce(v_workflow, '{}'::jsonb),
                            'station_status', v_station.status);
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_take(uuid, text, text, text, text, text[], text[], text[], text)
  FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_take(uuid, text, text, text, text, text[], text[], text[], text)
  TO service_role;

-- The old intake kept the device's document: gone.
DROP FUNCTION app_public.guest_order_merge(uuid, text, text, text, text, jsonb, text);

-- The store: the order the gateway built into the stations' copy and the guest's row.
-- Day, kind, source and type are the built order's; a name and phone land only for the
-- order's first guest or its signed-in owner. The daily number is the backend's: the
-- first round stored as
-- "submitted" draws the next number of the store's guest series for the order's business
-- day (table and counter orders from 100, web orders from 600), into both copies; the
-- number is in the reply, so the guest's page shows what the stations print. An order
-- waiting for its hosted checkout is numbered when it is paid (get_online_order_daily_seq).
CREATE OR REPLACE FUNCTION app_public.guest_order_store(p_uid uuid, p_uuid text, p_store_id text, p_table_id text,
                                                        p_status text, p_order jsonb, p_customer_phone text,
                                                        p_customer_name text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_store uuid := p_store_id::uuid;
  v_table text := nullif(p_table_id, '');
  v_secret text;
  v_order jsonb := p_order;
  v_seq integer;
  v_series text;
  v_start integer;
BEGIN
  SELECT CASE WHEN jsonb_typeof(g.data -> 'daily_seq') = 'number' AND (g.data ->> 'daily_seq')::numeric > 0
              THEN trunc((g.data ->> 'daily_seq')::numeric)::integer END
  INTO v_seq FROM app_public.online_order_tb g WHERE g.uuid = p_uuid;
  IF v_seq IS NULL AND p_status = 'submitted' THEN
    v_series := coalesce(nullif(p_order ->> 'y_m_d', ''), to_char(now(), 'YYYY-MM-DD')) || ':'
                || CASE WHEN p_order ->> 'source' = 'onlineorder' THEN 'onlineorder' ELSE 'scanorder' END;
    v_start := CASE WHEN v_series LIKE '%:onlineorder' THEN 600 ELSE 100 END;
    -- A day's guest series holds at most 10000 numbers; past that the order stays
    -- unnumbered and the station that takes it in numbers it.
    INSERT INTO app_public.daily_seq_counters AS c (store_id, series, last_seq)
    VALUES (v_store, v_series, v_start)
    ON CONFLICT (store_id, series) DO UPDATE SET last_seq = c.last_seq + 1
      WHERE c.last_seq >= v_start - 1 AND c.last_seq < v_start + 9999
    RETURNING last_seq INTO v_seq;
  END IF;
  IF v_seq IS NOT NULL THEN
    v_order := jsonb_set(v_order, '{daily_seq}', to_jsonb(v_seq));
  END IF;

  IF EXISTS (SELECT 1 FROM app_public.order_tb WHERE id = p_uuid) THEN
    UPDATE app_public.order_tb SET
      version = version + 1,
      daily_seq = coalesce(daily_seq, v_seq),
      data = jsonb_set(v_order, '{version}', to_jsonb(version + 1)),
      updated_at = now()
    WHERE id = p_uuid;
  ELSE
    INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, status, daily_seq, version, data)
    VALUES (p_uuid, v_store, v_order ->> 'y_m_d', v_order ->> 'kind', v_order ->> 'source', v_order ->> 'type',
            'PENDING', v_seq, 1, jsonb_set(v_order, '{version}', '1'::jsonb));
  END IF;

  INSERT INTO app_public.online_order_tb AS g (uuid, store_id, table_id, status, data, customer_phone, customer_name,
                                               submitted_at, owner_user_id, order_secret)
  VALUES (p_uuid, v_store, v_table, p_status, v_order, p_customer_phone, p_customer_name, now(), p_uid,
          replace(gen_random_uuid()::text, '-', '') || replace(gen_random_uuid()::text, '-', ''))
  ON CONFLICT (uuid) DO UPDATE SET
    status = EXCLUDED.status, data = EXCLUDED.data,
    customer_phone = CASE WHEN p_uid IS NOT NULL AND g.owner_user_id IS NOT DISTINCT FROM p_uid
                          THEN EXCLUDED.customer_phone ELSE g.customer_phone END,
    customer_name = CASE WHEN p_uid IS NOT NULL AND g.owner_user_id IS NOT DISTINCT FROM p_uid
                         THEN EXCLUDED.customer_name ELSE g.customer_name END,
    submitted_at = now(), updated_at = now(),
    owner_user_id = coalesce(g.owner_user_id, EXCLUDED.owner_user_id),
    order_secret = coalesce(g.order_secret, EXCLUDED.order_secret)
  RETURNING order_secret INTO v_secret;
  RETURN jsonb_strip_nulls(jsonb_build_object('uuid', p_uuid, 'status', p_status, 'order_secret', v_secret,
                                              'daily_seq', v_seq));
END
$$;

-- A settled hosted checkout: the backend's record takes fixed keys, and the lines it held
-- for the payment go to the kitchen (approved) or stay held (declined).
CREATE OR REPLACE FUNCTION app_public.settle_hosted_checkout(p_session text, p_approved boolean)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_checkout app_public.hosted_checkouts;
  v_status text := CASE WHEN p_approved THEN 'APPROVED' ELSE 'DECLINED' END;
  v_money text;
  v_settle jsonb;
BEGIN
  SELECT * INTO v_checkout FROM app_public.hosted_checkouts WHERE session = p_session FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no such checkout' USING ERRCODE = 'P0002';
  END IF;
  IF v_checkout.status <> 'PENDING' THEN
    RETURN jsonb_build_object('status', v_checkout.status);
  END IF;
  UPDATE app_public.hosted_checkouts SET status = v_status, settled_at = now() WHERE session = p_session;
  v_money := to_char(v_checkout.amount, 'FM999999990.00');
  v_settle := jsonb_build_object('status', v_status, 'gw_status', v_status);
  IF p_approved THEN
    INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid, kind, used_by)
    VALUES (v_checkout.store_id, v_checkout.payment_id, v_checkout.amount, v_checkout.order_uuid, 'order',
            v_checkout.order_uuid)
    ON CONFLICT DO NOTHING;
    v_settle := v_settle || jsonb_build_object('amount', v_money, 'total', v_money);
  END IF;
  UPDATE app_public.online_order_tb SET
    data = app_public.guest_settled_order(data, v_checkout.payment_id, v_settle, p_approved),
    status = CASE WHEN p_approved AND status = 'pending_payment' THEN 'submitted' ELSE status END,
    updated_at = now()
  WHERE uuid = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  UPDATE app_public.order_tb SET
    version = version + 1,
    data = jsonb_set(app_public.guest_settled_order(data, v_checkout.payment_id, v_settle, p_approved),
                     '{version}', to_jsonb(version + 1)) || jsonb_build_object('processed', false),
    updated_at = now()
  WHERE id = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  RETURN jsonb_build_object('status', v_status);
END
$$;

-- One order with a settled record: the record's fixed keys set, and on approval the lines
-- held for the payment released.
CREATE FUNCTION app_public.guest_settled_order(p_data jsonb, p_payment_id text, p_settle jsonb, p_approved boolean)
RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_set(
           jsonb_set(p_data, '{data,pay}', (
             SELECT coalesce(jsonb_agg(CASE WHEN p ->> 'id' = p_payment_id THEN p || p_settle ELSE p END
                                       ORDER BY n), '[]'::jsonb)
             FROM jsonb_array_elements(p_data #> '{data,pay}') WITH ORDINALITY AS t(p, n))),
           '{data,details}', (
             SELECT coalesce(jsonb_agg(CASE WHEN p_approved AND jsonb_typeof(l) = 'object'
                                              AND l ->> 'hold_for' = 'payment' AND l ->> 'status' = 'HOLD'
                                            THEN (l - 'hold_for') || '{"status": "PENDING"}'::jsonb ELSE l END
                                       ORDER BY n), '[]'::jsonb)
             FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_data #> '{data,details}') = 'array'
                                            THEN p_data #> '{data,details}' ELSE '[]'::jsonb END)
                  WITH ORDINALITY AS t(l, n)))
$$;
REVOKE ALL ON FUNCTION app_public.guest_settled_order(jsonb, text, jsonb, boolean) FROM PUBLIC;
