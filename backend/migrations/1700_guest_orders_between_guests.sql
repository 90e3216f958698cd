-- Guest orders between several guests: a held line waits for one named checkout and only
-- that checkout's approval releases it; the owner of an order never changes once set and
-- its secret goes to its placer alone; a round that brings nothing is neither stored nor
-- counted; anonymous windows are counted per table as well as per store; quotes are
-- counted per caller and per order; the counter's scan link has a token like a table's.

-- The windows of quotes beside those of rounds.
ALTER TABLE app_public.guest_submit_limits DROP CONSTRAINT IF EXISTS guest_submit_limits_name_check;
ALTER TABLE app_public.guest_submit_limits ADD CONSTRAINT guest_submit_limits_name_check
  CHECK (name IN ('order', 'table', 'caller', 'new_orders', 'anonymous_new_orders', 'quote_caller', 'quote_order',
                  'quote_anonymous'));
-- Quotes per caller and per order; callers without a sign-in who change their order id
-- each time meet the store's ceiling, far above what its guests ask.
INSERT INTO app_public.guest_submit_limits (name, max_rounds, per_seconds) VALUES
  ('quote_caller', 60, 60), ('quote_order', 30, 60), ('quote_anonymous', 1200, 60)
ON CONFLICT (name) DO NOTHING;

-- Quotes asked, for their windows. A caller without a sign-in is known by the store and
-- the table or order it quotes.
CREATE TABLE app_public.guest_quote_rounds (
  store_id text NOT NULL,
  order_uuid text NOT NULL,
  caller_key text NOT NULL,
  anonymous boolean NOT NULL,
  at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX guest_quote_rounds_order ON app_public.guest_quote_rounds (order_uuid, at);
CREATE INDEX guest_quote_rounds_caller ON app_public.guest_quote_rounds (caller_key, at);
CREATE INDEX guest_quote_rounds_at ON app_public.guest_quote_rounds (at);
CREATE INDEX guest_quote_rounds_anonymous ON app_public.guest_quote_rounds (store_id, at) WHERE anonymous;
ALTER TABLE app_public.guest_quote_rounds ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.guest_quote_rounds FROM anon, authenticated;
GRANT ALL ON app_public.guest_quote_rounds TO service_role;

CREATE FUNCTION app_public.guest_quote_take(p_uid uuid, p_uuid text, p_store_id text, p_table_id text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_key text := CASE WHEN p_uid IS NOT NULL THEN 'user:' || p_uid::text
                     WHEN coalesce(p_table_id, '') <> '' THEN 'table:' || coalesce(p_store_id, '') || ':' || p_table_id
                     ELSE 'order:' || coalesce(p_store_id, '') || ':' || coalesce(p_uuid, '') END;
  v_limit app_public.guest_submit_limits;
BEGIN
  FOR v_limit IN SELECT * FROM app_public.guest_submit_limits
                 WHERE name IN ('quote_caller', 'quote_order', 'quote_anonymous') LOOP
    IF (v_limit.name = 'quote_anonymous' AND p_uid IS NULL AND (SELECT count(*) FROM app_public.guest_quote_rounds q
          WHERE q.store_id = coalesce(p_store_id, '') AND q.anonymous
            AND q.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'quote_caller' AND (SELECT count(*) FROM app_public.guest_quote_rounds q
          WHERE q.caller_key = v_key AND q.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'quote_order' AND (SELECT count(*) FROM app_public.guest_quote_rounds q
          WHERE q.order_uuid = coalesce(p_uuid, '')
            AND q.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds) THEN
      RAISE EXCEPTION 'Please wait a moment before sending again' USING ERRCODE = 'PT429';
    END IF;
  END LOOP;
  INSERT INTO app_public.guest_quote_rounds (store_id, order_uuid, caller_key, anonymous)
  VALUES (coalesce(p_store_id, ''), coalesce(p_uuid, ''), v_key, p_uid IS NULL);
  DELETE FROM app_public.guest_quote_rounds WHERE ctid IN (
    SELECT ctid FROM app_public.guest_quote_rounds
    WHERE at < now() - make_interval(secs => (SELECT max(per_seconds) FROM app_public.guest_submit_limits))
    LIMIT 20);
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_quote_take(uuid, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_quote_take(uuid, text, text, text) TO service_role;

-- A delivery address measured once per order: quotes and rounds ask the distance again
-- from here, never from the outside service.
CREATE TABLE app_public.guest_order_distances (
  order_uuid text NOT NULL,
  destination text NOT NULL,
  meters double precision,
  at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (order_uuid, destination)
);
CREATE INDEX guest_order_distances_at ON app_public.guest_order_distances (at);
ALTER TABLE app_public.guest_order_distances ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.guest_order_distances FROM anon, authenticated;
GRANT ALL ON app_public.guest_order_distances TO service_role;

-- The counter's scan link: a token kept beside the tables' own, made on first ask and
-- renewed like theirs. The key is one no floor layout gives a table.
CREATE FUNCTION app_public.counter_link_token(p_store_id text) RETURNS text
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.table_link_token(p_store_id, ' counter')
$$;
REVOKE ALL ON FUNCTION app_public.counter_link_token(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.counter_link_token(text) TO authenticated, service_role;

CREATE FUNCTION app_public.renew_counter_link_token(p_store_id text) RETURNS text
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.renew_table_link_tokens(p_store_id, ARRAY[' counter']) ->> ' counter'
$$;
REVOKE ALL ON FUNCTION app_public.renew_counter_link_token(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.renew_counter_link_token(text) TO authenticated, service_role;

CREATE FUNCTION app_public.guest_counter_token_ok(p_store_id text, p_token text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(app_public.guest_table_token_ok(p_store_id, ' counter', p_token), false)
$$;
REVOKE ALL ON FUNCTION app_public.guest_counter_token_ok(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_counter_token_ok(text, text) TO service_role;

-- A checkout knows the lines it priced and the surcharge part of its amount.
ALTER TABLE app_public.hosted_checkouts ADD COLUMN IF NOT EXISTS line_ids text[] NOT NULL DEFAULT '{}';
ALTER TABLE app_public.hosted_checkouts ADD COLUMN IF NOT EXISTS cd numeric NOT NULL DEFAULT 0;

-- The intake, as before, and: a web order without an owner takes later rounds only with
-- its secret; a round that brings no line and no payment is neither counted nor stored
-- (the gateway answers it from the order as it stands); a quote needs no sign-in and is
-- not counted here (it has its own windows); new orders without a sign-in are counted per
-- table as well as per store.
DROP FUNCTION app_public.guest_order_take(uuid, text, text, text, text, text[], text[], text[], text);
CREATE FUNCTION app_public.guest_order_take(p_uid uuid, p_uuid text, p_store_id text, p_table_id text,
                                            p_status text, p_line_ids text[], p_charge_ids text[],
                                            p_pending_ids text[], p_table_token text, p_order_secret text,
                                            p_quote boolean)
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
  v_empty boolean;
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
  -- A code is asked unless the store turned it off (a missing setting asks it).
  IF p_uid IS NULL AND NOT coalesce(p_quote, false)
     AND NOT coalesce(v_table IS NULL AND v_settings -> 'online_require_otp' = 'false'::jsonb, false) THEN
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
    -- Away from a table an order is its placer's: the owner, or whoever holds the secret
    -- its placer alone was given.
    IF v_table IS NULL AND NOT v_owner
       AND (v_guest.owner_user_id IS NOT NULL OR coalesce(p_order_secret, '') = ''
            OR v_guest.order_secret IS DISTINCT FROM p_order_secret) THEN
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

  v_empty := v_base IS NOT NULL AND cardinality(v_new_lines) = 0 AND cardinality(v_new_charges) = 0
             AND cardinality(v_new_pending) = 0;

  -- The windows: a few rounds a minute per order, table and caller, a few new orders an
  -- hour. A round that brings nothing takes no room in them, nor does a quote.
  IF NOT v_empty AND NOT coalesce(p_quote, false) THEN
    FOR v_limit IN SELECT * FROM app_public.guest_submit_limits
                   WHERE name IN ('order', 'table', 'caller', 'new_orders', 'anonymous_new_orders') LOOP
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
         -- Without a sign-in a caller is known by the table it holds the token of: one
         -- table's stranger fills that table's window, not the store's.
         OR (v_limit.name = 'anonymous_new_orders' AND v_base IS NULL AND p_uid IS NULL AND (SELECT count(*)
            FROM app_public.guest_submit_rounds r WHERE r.new_order AND r.caller IS NULL AND r.store_id = v_store
              AND r.table_id IS NOT DISTINCT FROM v_table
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
  END IF;

  SELECT s.payload #> '{data,data}' INTO v_fees FROM app_public.store_settings s
  WHERE s.store_id = v_store AND s.id = 'fees';
  SELECT s.payload #> '{data,data}' INTO v_workflow FROM app_public.store_settings s
  WHERE s.store_id = v_store AND s.id = 'workflow';

  RETURN jsonb_build_object('base', v_base, 'new_lines', to_jsonb(v_new_lines), 'charges', v_charges,
                            'pending', to_jsonb(v_new_pending), 'has_station', v_has_station,
                            'has_guest', v_has_guest, 'owner', v_owner, 'has_owner', v_guest.owner_user_id IS NOT NULL,
                            'empty', v_empty, 'guest_status', v_guest.status, 'menu', v_online.menu,
                            'settings', v_settings, 'order_template', v_online.order_template,
                            'fees', coalesce(v_fees, '{}'::jsonb), 'workflow', coalesce(v_workflow, '{}'::jsonb),
                            'station_status', v_station.status,
                            'card_gateway', (app_public.get_payment_gateway_info(v_store) -> 'cc_gateway_configured')
                                            = 'true'::jsonb);
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_take(uuid, text, text, text, text, text[], text[], text[], text, text,
                                                   boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_take(uuid, text, text, text, text, text[], text[], text[], text, text,
                                                      boolean) TO service_role;

-- The store, as before, except that a later round never sets nor changes the owner, and
-- the order's secret is told only to the round that placed the order.
CREATE OR REPLACE FUNCTION app_public.guest_order_store(p_uid uuid, p_uuid text, p_store_id text, p_table_id text,
                                                        p_status text, p_order jsonb, p_customer_phone text,
                                                        p_customer_name text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_store uuid := p_store_id::uuid;
  v_table text := nullif(p_table_id, '');
  v_secret text;
  v_placed boolean;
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
    order_secret = coalesce(g.order_secret, EXCLUDED.order_secret)
  RETURNING order_secret, (xmax = 0) INTO v_secret, v_placed;
  RETURN jsonb_strip_nulls(jsonb_build_object('uuid', p_uuid, 'status', p_status,
                                              'order_secret', CASE WHEN v_placed THEN v_secret END,
                                              'daily_seq', v_seq));
END
$$;

-- A settled hosted checkout: the record takes fixed keys (and on approval its amount and
-- the surcharge part of it), and on approval only the lines that checkout priced, held for
-- its payment, go to the kitchen. Every other line of the order stays as it is; the
-- gateway prices both copies again in the same transaction.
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
    RETURN jsonb_build_object('status', v_checkout.status, 'order_uuid', v_checkout.order_uuid, 'settled', false);
  END IF;
  UPDATE app_public.hosted_checkouts SET status = v_status, settled_at = now() WHERE session = p_session;
  v_money := to_char(v_checkout.amount, 'FM999999990.00');
  v_settle := jsonb_build_object('status', v_status, 'gw_status', v_status);
  IF p_approved THEN
    INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid, kind, used_by)
    VALUES (v_checkout.store_id, v_checkout.payment_id, v_checkout.amount, v_checkout.order_uuid, 'order',
            v_checkout.order_uuid)
    ON CONFLICT DO NOTHING;
    v_settle := v_settle || jsonb_build_object('amount', v_money, 'total', v_money, 'action', 'SALE',
                                               'cd', to_char(v_checkout.cd, 'FM999999990.00'));
  END IF;
  UPDATE app_public.online_order_tb SET
    data = app_public.guest_settled_order(data, v_checkout.payment_id, v_settle, p_approved, v_checkout.line_ids),
    status = CASE WHEN p_approved AND status = 'pending_payment' THEN 'submitted' ELSE status END,
    updated_at = now()
  WHERE uuid = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  UPDATE app_public.order_tb SET
    version = version + 1,
    data = jsonb_set(app_public.guest_settled_order(data, v_checkout.payment_id, v_settle, p_approved,
                                                    v_checkout.line_ids),
                     '{version}', to_jsonb(version + 1)) || jsonb_build_object('processed', false),
    updated_at = now()
  WHERE id = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  RETURN jsonb_build_object('status', v_status, 'order_uuid', v_checkout.order_uuid, 'settled', true);
END
$$;

CREATE FUNCTION app_public.guest_settled_order(p_data jsonb, p_payment_id text, p_settle jsonb, p_approved boolean,
                                               p_line_ids text[])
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
                                              AND l ->> 'hold_payment' = p_payment_id
                                              AND l ->> 'id' = ANY (coalesce(p_line_ids, '{}'))
                                            THEN (l - 'hold_for' - 'hold_payment') || '{"status": "PENDING"}'::jsonb
                                            ELSE l END
                                       ORDER BY n), '[]'::jsonb)
             FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_data #> '{data,details}') = 'array'
                                            THEN p_data #> '{data,details}' ELSE '[]'::jsonb END)
                  WITH ORDINALITY AS t(l, n)))
$$;
REVOKE ALL ON FUNCTION app_public.guest_settled_order(jsonb, text, jsonb, boolean, text[]) FROM PUBLIC;
DROP FUNCTION app_public.guest_settled_order(jsonb, text, jsonb, boolean);

-- Numbers of a store's series are drawn by its members and the service only: a guest
-- order takes its number when it is placed.
CREATE OR REPLACE FUNCTION app_public.next_daily_seq(p_store_id uuid, p_y_m_d text, p_start integer)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_seq integer;
BEGIN
  IF auth.role() IS DISTINCT FROM 'service_role' AND NOT app_public.is_store_member(p_store_id) THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  INSERT INTO app_public.daily_seq_counters AS c (store_id, series, last_seq)
  VALUES (p_store_id, coalesce(p_y_m_d, ''), coalesce(p_start, 1))
  ON CONFLICT (store_id, series) DO UPDATE SET last_seq = c.last_seq + 1
  RETURNING last_seq INTO v_seq;
  RETURN v_seq;
END
$$;
