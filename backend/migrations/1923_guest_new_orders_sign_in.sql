-- Past the store's hour of new web orders without a sign-in, a guest from a new address
-- was told to wait a moment, which does not help: the ceiling stays full for the hour. A
-- signed-in guest is counted by its account instead, so such a guest is now told to sign in.
CREATE OR REPLACE FUNCTION app_public.guest_order_take(p_uid uuid, p_uuid text, p_store_id text, p_table_id text,
                                            p_status text, p_line_ids text[], p_charge_ids text[],
                                            p_pending_ids text[], p_table_token text, p_order_secret text,
                                            p_quote boolean, p_address text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_store uuid;
  v_online app_public.online_settings;
  v_settings jsonb;
  v_table text := nullif(p_table_id, '');
  v_address text := nullif(btrim(coalesce(p_address, '')), '');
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

  -- The stations' copy before the guest's, as the station's save and the settlement take
  -- them (each after the order's pay lock): no two of them wait for each other.
  SELECT * INTO v_station FROM app_public.order_tb WHERE id = p_uuid FOR UPDATE;
  v_has_station := FOUND;
  SELECT * INTO v_guest FROM app_public.online_order_tb WHERE uuid = p_uuid FOR UPDATE;
  v_has_guest := FOUND;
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
  IF v_has_station AND app_public.guest_order_status_closed(v_station.status) THEN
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
                   WHERE name IN ('order', 'table', 'caller', 'new_orders', 'anonymous_new_orders',
                                  'anonymous_address_orders') LOOP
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
         -- table's stranger fills that table's window, not the store's. A web order's
         -- stranger is known by the address it came from too: past the store's ceiling
         -- only an address with no new order in the window is refused.
         OR (v_limit.name = 'anonymous_new_orders' AND v_base IS NULL AND p_uid IS NULL
             AND NOT (v_table IS NULL AND v_address IS NOT NULL AND EXISTS (
               SELECT 1 FROM app_public.guest_submit_rounds r
                WHERE r.new_order AND r.caller IS NULL AND r.store_id = v_store AND r.address = v_address
                  AND r.at > now() - make_interval(secs => v_limit.per_seconds)))
             AND (SELECT count(*)
            FROM app_public.guest_submit_rounds r WHERE r.new_order AND r.caller IS NULL AND r.store_id = v_store
              AND r.table_id IS NOT DISTINCT FROM v_table
              AND r.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
         OR (v_limit.name = 'anonymous_address_orders' AND v_base IS NULL AND p_uid IS NULL AND v_address IS NOT NULL
             AND (SELECT count(*) FROM app_public.guest_submit_rounds r
                   WHERE r.new_order AND r.caller IS NULL AND r.address = v_address
                     AND r.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds) THEN
        -- The store's ceiling turns a new web guest away: with a sign-in it has a window of its own.
        IF v_limit.name = 'anonymous_new_orders' AND v_table IS NULL THEN
          RAISE EXCEPTION 'sign in to place an order' USING ERRCODE = 'PT429';
        END IF;
        RAISE EXCEPTION 'Please wait a moment before sending again' USING ERRCODE = 'PT429';
      END IF;
    END LOOP;
    INSERT INTO app_public.guest_submit_rounds (store_id, order_uuid, table_id, caller, new_order, address)
    VALUES (v_store, p_uuid, v_table, p_uid, v_base IS NULL, CASE WHEN p_uid IS NULL THEN v_address END);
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
