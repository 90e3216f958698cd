-- Guest money on every door: one set of closed statuses for every reader, one lock order
-- (the order's pay lock, the stations' copy, the guest's copy) for the intake, the
-- settlement and the station's save, the excess of guest card money filed wherever the
-- station's save lands, charges that know the lines they priced, and only settled money
-- read as paid.

-- The statuses a station writes for an order it voided or closed: the voids dialog and the
-- register write "VOIDED", the order screen "VOID", the close "CLOSED".
CREATE FUNCTION app_public.guest_order_status_closed(p_status text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = app_public, pg_temp AS $$
  SELECT upper(btrim(coalesce(p_status, ''))) IN ('CLOSED', 'VOID', 'VOIDED', 'CANCELLED', 'CANCELED')
$$;
GRANT EXECUTE ON FUNCTION app_public.guest_order_status_closed(text) TO anon, authenticated, service_role;

-- The guest's copy of an order the station voided or closed says so, whichever word the
-- station wrote.
CREATE OR REPLACE FUNCTION app_public.order_tb_guest_status() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_status text;
BEGIN
  v_status := CASE WHEN upper(btrim(coalesce(NEW.status, ''))) = 'CLOSED' THEN 'completed'
                   WHEN app_public.guest_order_status_closed(NEW.status) THEN 'void' END;
  IF v_status IS NOT NULL THEN
    UPDATE app_public.online_order_tb SET status = v_status, updated_at = now()
    WHERE uuid = NEW.id AND status IS DISTINCT FROM v_status;
  END IF;
  RETURN NEW;
END
$$;

-- Guest copies of orders voided under a word the trigger did not know yet.
UPDATE app_public.online_order_tb g SET status = 'void', updated_at = now()
FROM app_public.order_tb s
WHERE s.id = g.uuid AND g.status IN ('submitted', 'pending_payment')
  AND app_public.guest_order_status_closed(s.status) AND upper(btrim(s.status)) <> 'CLOSED';
UPDATE app_public.online_order_tb g SET status = 'completed', updated_at = now()
FROM app_public.order_tb s
WHERE s.id = g.uuid AND g.status IN ('submitted', 'pending_payment') AND upper(btrim(s.status)) = 'CLOSED';

-- The table's open order: never one the station voided or closed, whatever its guest copy says.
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
    AND NOT EXISTS (SELECT 1 FROM app_public.order_tb s
                    WHERE s.id = o.uuid AND app_public.guest_order_status_closed(s.status))
    AND coalesce((auth.uid() IS NOT NULL AND o.owner_user_id IS NOT DISTINCT FROM auth.uid())
                 OR app_public.guest_table_token_ok(p_store_id, p_table_id, p_table_token), false)
  ORDER BY o.submitted_at DESC
  LIMIT 1
$$;

-- A guest charge keeps the new lines its quote priced and the part of it that paid what
-- the order already held: another payer's due is lowered by that part only, until its
-- lines are in the order too.
ALTER TABLE app_public.online_card_charges ADD COLUMN IF NOT EXISTS line_ids text[];
ALTER TABLE app_public.online_card_charges ADD COLUMN IF NOT EXISTS stored_cents bigint;

CREATE FUNCTION app_public.guest_order_unplaced_charges(p_order_uuid text) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(jsonb_agg(jsonb_build_object(
           'id', c.payment_id, 'cents', round(c.amount * 100)::bigint, 'stored_cents', c.stored_cents,
           'line_ids', to_jsonb(c.line_ids), 'charged_by', c.charged_by) ORDER BY c.created_at, c.payment_id),
         '[]'::jsonb)
  FROM app_public.online_card_charges c
  WHERE c.order_uuid = p_order_uuid AND c.kind = 'order' AND c.used_by IS NULL AND c.unplaced_at IS NULL
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_unplaced_charges(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_unplaced_charges(text) TO service_role;

-- Guest card money the stations' copy holds above its grand total: the last of the guest
-- charges first, each noticed once for a refund and its station told. Read after the
-- caller wrote the copy, inside its transaction.
CREATE FUNCTION app_public.guest_order_station_excess(p_order_id text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.order_tb;
  v_over bigint;
  v_pay record;
  v_part bigint;
BEGIN
  SELECT * INTO v_row FROM app_public.order_tb WHERE id = p_order_id;
  IF NOT FOUND OR jsonb_typeof(v_row.data #> '{data,pay}') IS DISTINCT FROM 'array' THEN
    RETURN;
  END IF;
  IF auth.role() IS DISTINCT FROM 'service_role' AND NOT app_public.is_store_member(v_row.store_id) THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  BEGIN
    v_over := -round((v_row.data #>> '{data,order,remaining}')::numeric * 100)::bigint;
  EXCEPTION WHEN others THEN
    RETURN;
  END;
  IF coalesce(v_over, 0) <= 0 THEN
    RETURN;
  END IF;
  FOR v_pay IN
    SELECT p ->> 'id' AS id, round(c.amount * 100)::bigint AS cents
    FROM jsonb_array_elements(v_row.data #> '{data,pay}') WITH ORDINALITY t(p, n)
    JOIN app_public.online_card_charges c
      ON c.payment_id = p ->> 'id' AND c.order_uuid = v_row.id AND c.kind = 'order'
    WHERE jsonb_typeof(p) = 'object' AND p ->> 'status' = 'APPROVED' AND coalesce(p ->> 'action', 'SALE') = 'SALE'
      AND coalesce(p -> 'voided', 'false'::jsonb) <> 'true'::jsonb
    ORDER BY n DESC
  LOOP
    EXIT WHEN v_over <= 0;
    v_part := least(v_over, v_pay.cents);
    PERFORM app_public.guest_order_excess_notice(v_row.store_id, v_row.id, v_pay.id, round(v_part::numeric / 100, 2));
    v_over := v_over - v_part;
  END LOOP;
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_station_excess(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_station_excess(text) TO authenticated, service_role;

-- The intake: the stations' copy locked before the guest's, and every closed status refused.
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
REVOKE ALL ON FUNCTION app_public.guest_order_take(uuid, text, text, text, text, text[], text[], text[], text, text,
                                                   boolean, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_take(uuid, text, text, text, text, text[], text[], text[], text, text,
                                                      boolean, text) TO service_role;

-- The station's save: the pay lock, the row, the guest's copy; the excess noticed.
CREATE OR REPLACE FUNCTION app_public.upsert_order_if_version(p_row jsonb, p_expected_version integer)
RETURNS jsonb
LANGUAGE plpgsql SECURITY INVOKER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_id text := p_row ->> 'id';
  v_store uuid := (p_row ->> 'store_id')::uuid;
  v_cur app_public.order_tb;
  v_new app_public.order_tb;
BEGIN
  IF v_id IS NULL OR v_id = '' OR p_row -> 'data' IS NULL OR jsonb_typeof(p_row -> 'data') <> 'object' THEN
    RAISE EXCEPTION 'order row needs id and data' USING ERRCODE = '22023';
  END IF;
  IF NOT app_public.is_store_member(v_store) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;

  -- The order's pay lock first, as the guest intake and the settlement take it: then the
  -- row, then (by the status trigger) the guest's copy.
  PERFORM pg_advisory_xact_lock(hashtextextended('guest order pay ' || v_id, 0));
  SELECT * INTO v_cur FROM app_public.order_tb WHERE id = v_id FOR UPDATE;
  IF NOT FOUND THEN
    IF p_expected_version IS NOT NULL THEN
      RETURN jsonb_build_object('ok', false, 'row', NULL);
    END IF;
    INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, status, daily_seq, version, data)
    VALUES (v_id, v_store, p_row ->> 'y_m_d', p_row ->> 'kind', p_row ->> 'source', p_row ->> 'type',
            coalesce(p_row ->> 'status', 'PENDING'), (p_row ->> 'daily_seq')::numeric::integer, 1,
            jsonb_set(p_row -> 'data', '{version}', '1'::jsonb))
    ON CONFLICT (id) DO NOTHING
    RETURNING * INTO v_new;
    IF FOUND THEN
      RETURN jsonb_build_object('ok', true, 'row', to_jsonb(v_new));
    END IF;
    -- Another station inserted it first.
    SELECT * INTO v_cur FROM app_public.order_tb WHERE id = v_id FOR UPDATE;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'order id is taken' USING ERRCODE = '42501';
    END IF;
  END IF;

  IF v_cur.store_id <> v_store OR p_expected_version IS NULL OR v_cur.version <> p_expected_version THEN
    RETURN jsonb_build_object('ok', false, 'row', to_jsonb(v_cur));
  END IF;

  UPDATE app_public.order_tb SET
    y_m_d = p_row ->> 'y_m_d', kind = p_row ->> 'kind', source = p_row ->> 'source', type = p_row ->> 'type',
    status = coalesce(p_row ->> 'status', 'PENDING'), daily_seq = (p_row ->> 'daily_seq')::numeric::integer,
    version = v_cur.version + 1,
    data = jsonb_set(p_row -> 'data', '{version}', to_jsonb(v_cur.version + 1)),
    updated_at = now()
  WHERE id = v_id
  RETURNING * INTO v_new;
  -- A station that merged guest card money onto money it took itself: the excess is the
  -- store's to refund, whichever save lands it.
  PERFORM app_public.guest_order_station_excess(v_id);
  RETURN jsonb_build_object('ok', true, 'row', to_jsonb(v_new));
END
$$;

-- A hosted checkout settled: the order's pay lock, the checkout, the stations' copy, then
-- the guest's. One that meets a closed, voided or removed check pays nothing there: the
-- charge stays out of use with a refund notice, and its record in both copies reads
-- "REFUNDED" (a decline "DECLINED"), so the guest's page stops waiting. A checkout that
-- holds no line is not approved once its order owes nothing: another guest paid it.
CREATE OR REPLACE FUNCTION app_public.settle_hosted_checkout(p_session text, p_approved boolean)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_checkout app_public.hosted_checkouts;
  v_approved boolean := p_approved;
  v_status text;
  v_money text;
  v_settle jsonb;
  v_station app_public.order_tb;
  v_station_found boolean;
  v_station_status text;
  v_closed_mark jsonb;
  v_remaining numeric;
BEGIN
  PERFORM app_public.guest_order_pay_lock(h.order_uuid) FROM app_public.hosted_checkouts h WHERE h.session = p_session;
  SELECT * INTO v_checkout FROM app_public.hosted_checkouts WHERE session = p_session FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no such checkout' USING ERRCODE = 'P0002';
  END IF;
  IF v_checkout.status <> 'PENDING' THEN
    RETURN jsonb_build_object('status', v_checkout.status, 'order_uuid', v_checkout.order_uuid, 'settled', false);
  END IF;
  SELECT * INTO v_station FROM app_public.order_tb s
  WHERE s.id = v_checkout.order_uuid AND s.store_id = v_checkout.store_id FOR UPDATE;
  v_station_found := FOUND;
  PERFORM 1 FROM app_public.online_order_tb g
  WHERE g.uuid = v_checkout.order_uuid AND g.store_id = v_checkout.store_id FOR UPDATE;
  v_money := to_char(v_checkout.amount, 'FM999999990.00');
  -- Every word a station writes for a closed or voided check reads as one here.
  v_station_status := CASE WHEN app_public.guest_order_status_closed(v_station.status) THEN 'CLOSED'
                           ELSE v_station.status END;

  IF NOT v_station_found OR upper(coalesce(v_station_status, '')) IN ('CLOSED', 'VOID') THEN
    v_status := CASE WHEN p_approved THEN 'APPROVED' ELSE 'DECLINED' END;
    UPDATE app_public.hosted_checkouts SET status = v_status, settled_at = now() WHERE session = p_session;
    IF p_approved THEN
      INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid, kind, unplaced_at)
      VALUES (v_checkout.store_id, v_checkout.payment_id, v_checkout.amount, v_checkout.order_uuid, 'order', now())
      ON CONFLICT DO NOTHING;
      PERFORM app_public.guest_charge_notice_file(v_checkout.payment_id, v_checkout.store_id, v_checkout.order_uuid,
                                                  v_checkout.amount,
                                                  CASE WHEN v_station_found THEN 'the order is closed'
                                                       ELSE 'the order is gone' END);
      v_closed_mark := jsonb_build_object('status', 'REFUNDED', 'gw_status', 'APPROVED', 'amount', v_money,
                                          'total', v_money, 'refunded', true);
    ELSE
      v_closed_mark := jsonb_build_object('status', 'DECLINED', 'gw_status', 'DECLINED');
    END IF;
    -- The record only: no line is released and nothing else of the check changes.
    UPDATE app_public.online_order_tb SET
      data = app_public.guest_settled_order(data, v_checkout.payment_id, v_closed_mark, false, '{}'),
      updated_at = now()
    WHERE uuid = v_checkout.order_uuid AND store_id = v_checkout.store_id
      AND jsonb_typeof(data #> '{data,pay}') = 'array';
    UPDATE app_public.order_tb SET
      version = version + 1,
      data = jsonb_set(app_public.guest_settled_order(data, v_checkout.payment_id, v_closed_mark, false, '{}'),
                       '{version}', to_jsonb(version + 1)),
      updated_at = now()
    WHERE id = v_checkout.order_uuid AND store_id = v_checkout.store_id
      AND jsonb_typeof(data #> '{data,pay}') = 'array'
      AND EXISTS (SELECT 1 FROM jsonb_array_elements(data #> '{data,pay}') p WHERE p ->> 'id' = v_checkout.payment_id);
    RETURN jsonb_build_object('status', CASE WHEN p_approved THEN 'REFUNDED' ELSE 'DECLINED' END,
                              'order_uuid', v_checkout.order_uuid, 'settled', false, 'refund', p_approved);
  END IF;

  IF p_approved AND cardinality(v_checkout.line_ids) = 0 THEN
    BEGIN
      v_remaining := (v_station.data #>> '{data,order,remaining}')::numeric;
    EXCEPTION WHEN others THEN
      v_remaining := NULL;
    END;
    IF v_remaining IS NOT NULL AND v_remaining <= 0 THEN
      v_approved := false;
    END IF;
  END IF;
  v_status := CASE WHEN v_approved THEN 'APPROVED' ELSE 'DECLINED' END;
  UPDATE app_public.hosted_checkouts SET status = v_status, settled_at = now() WHERE session = p_session;

  v_settle := jsonb_build_object('status', v_status, 'gw_status', v_status);
  IF v_approved THEN
    INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid, kind, used_by)
    VALUES (v_checkout.store_id, v_checkout.payment_id, v_checkout.amount, v_checkout.order_uuid, 'order',
            v_checkout.order_uuid)
    ON CONFLICT DO NOTHING;
    v_settle := v_settle || jsonb_build_object('amount', v_money, 'total', v_money, 'action', 'SALE',
                                               'cd', to_char(v_checkout.cd, 'FM999999990.00'));
  END IF;
  UPDATE app_public.online_order_tb SET
    data = app_public.guest_settled_order(data, v_checkout.payment_id, v_settle, v_approved, v_checkout.line_ids),
    status = CASE WHEN v_approved AND status = 'pending_payment' THEN 'submitted' ELSE status END,
    updated_at = now()
  WHERE uuid = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  UPDATE app_public.order_tb SET
    version = version + 1,
    data = jsonb_set(app_public.guest_settled_order(data, v_checkout.payment_id, v_settle, v_approved,
                                                    v_checkout.line_ids),
                     '{version}', to_jsonb(version + 1)) || jsonb_build_object('processed', false),
    updated_at = now()
  WHERE id = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  RETURN jsonb_build_object('status', v_status, 'order_uuid', v_checkout.order_uuid, 'settled', true,
                            'store_id', v_checkout.store_id, 'payment_id', v_checkout.payment_id,
                            'amount', v_money, 'refused', p_approved AND NOT v_approved);
END
$$;

-- A payment's status as the guest's page polls it: settled money only. A hosted checkout
-- answers from its settlement (an approval whose order was closed reads "REFUNDED"), a
-- record of the guest's copy from its own status; with the amount.
CREATE OR REPLACE FUNCTION app_public.get_online_order_payment_status(p_uuid text, p_payment_id text,
                                                                      p_order_secret text DEFAULT NULL,
                                                                      p_table_token text DEFAULT NULL)
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_build_object(
           'status', coalesce(
             (SELECT CASE WHEN h.status = 'APPROVED' AND EXISTS (
                            SELECT 1 FROM app_public.online_card_charges c
                            WHERE c.payment_id = h.payment_id AND c.order_uuid = h.order_uuid
                              AND c.used_by IS NULL AND c.unplaced_at IS NOT NULL)
                          THEN 'REFUNDED' ELSE h.status END
              FROM app_public.hosted_checkouts h
              WHERE h.order_uuid = o.uuid AND h.payment_id = p_payment_id AND h.status <> 'PENDING'
              LIMIT 1),
             upper(p ->> 'status')),
           'amount', p ->> 'amount')
  FROM app_public.online_order_tb o, jsonb_array_elements(coalesce(o.data #> '{data,pay}', '[]'::jsonb)) p
  WHERE o.uuid = p_uuid AND p ->> 'id' = p_payment_id
    AND app_public.guest_may_read(o, p_table_token, p_order_secret)
  LIMIT 1
$$;

-- A declined checkout opened again: the stations' copy before the guest's.
CREATE OR REPLACE FUNCTION app_public.guest_checkout_reopen(p_store_id uuid, p_order_uuid text, p_payment_id text)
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
  UPDATE app_public.order_tb SET
    version = version + 1,
    data = jsonb_set(app_public.guest_settled_order(data, p_payment_id, v_reopen, false, '{}'),
                     '{version}', to_jsonb(version + 1)) || jsonb_build_object('processed', false),
    updated_at = now()
  WHERE id = p_order_uuid AND store_id = p_store_id AND jsonb_typeof(data #> '{data,pay}') = 'array'
    AND NOT app_public.guest_order_status_closed(status);
  UPDATE app_public.online_order_tb SET
    data = app_public.guest_settled_order(data, p_payment_id, v_reopen, false, '{}'), updated_at = now()
  WHERE uuid = p_order_uuid AND store_id = p_store_id AND jsonb_typeof(data #> '{data,pay}') = 'array';
  UPDATE app_public.hosted_checkouts SET status = 'PENDING', settled_at = NULL,
    session = replace(gen_random_uuid()::text, '-', '')
  WHERE store_id = p_store_id AND payment_id = p_payment_id AND order_uuid = p_order_uuid AND status = 'DECLINED';
  RETURN true;
END
$$;

-- A charge reported unplaced: its check closed or voided under any of the stations' words.
CREATE OR REPLACE FUNCTION app_public.report_guest_charge_unplaced(p_payment_id text, p_order_uuid text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_taken integer;
BEGIN
  WITH taken AS (
    UPDATE app_public.online_card_charges c SET unplaced_at = now()
    WHERE c.payment_id = p_payment_id AND c.order_uuid = p_order_uuid AND c.kind = 'order'
      AND c.used_by IS NULL AND c.unplaced_at IS NULL
      AND (EXISTS (SELECT 1 FROM app_public.order_tb s
                   WHERE s.id = c.order_uuid AND s.store_id = c.store_id
                     AND app_public.guest_order_status_closed(s.status))
           OR (c.created_at < now() - interval '5 minutes'
               AND NOT EXISTS (SELECT 1 FROM app_public.order_tb s WHERE s.id = c.order_uuid)
               AND NOT EXISTS (SELECT 1 FROM app_public.online_order_tb g WHERE g.uuid = c.order_uuid)))
    RETURNING c.payment_id, c.store_id, c.order_uuid, c.amount,
              CASE WHEN EXISTS (SELECT 1 FROM app_public.order_tb s WHERE s.id = c.order_uuid)
                   THEN 'the order is closed' ELSE 'the order was never placed' END AS reason
  )
  SELECT count(*) INTO v_taken
  FROM taken t, LATERAL app_public.guest_charge_notice_file(t.payment_id, t.store_id, t.order_uuid, t.amount, t.reason) n;
  IF v_taken > 0 THEN
    RETURN true;
  END IF;
  -- Told once: a charge reported before answers true and files nothing more.
  RETURN EXISTS (SELECT 1 FROM app_public.online_card_charges c
                 JOIN app_public.guest_charge_notices n ON n.payment_id = c.payment_id
                 WHERE c.payment_id = p_payment_id AND c.order_uuid = p_order_uuid AND c.kind = 'order'
                   AND c.unplaced_at IS NOT NULL);
END
$$;

-- A payment the station voided or refunded reads so in the guest's copy too: the guest's
-- page shows the money given back, not "Paid". Only the records the guest's copy holds,
-- and only their settlement words.
CREATE FUNCTION app_public.order_tb_guest_payments() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF jsonb_typeof(NEW.data #> '{data,pay}') IS DISTINCT FROM 'array' THEN
    RETURN NEW;
  END IF;
  UPDATE app_public.online_order_tb g SET
    data = jsonb_set(g.data, '{data,pay}', (
      SELECT coalesce(jsonb_agg(CASE WHEN s.p IS NULL THEN t.p
                                     ELSE t.p || jsonb_strip_nulls(jsonb_build_object(
                                       'status', s.p -> 'status', 'action', s.p -> 'action',
                                       'gw_action', s.p -> 'gw_action', 'voided', s.p -> 'voided',
                                       'refunded_in_portal', s.p -> 'refunded_in_portal')) END
                                ORDER BY t.n), '[]'::jsonb)
      FROM jsonb_array_elements(g.data #> '{data,pay}') WITH ORDINALITY t(p, n)
      LEFT JOIN LATERAL (SELECT e AS p FROM jsonb_array_elements(NEW.data #> '{data,pay}') e
                         WHERE jsonb_typeof(e) = 'object' AND e ->> 'id' = t.p ->> 'id' LIMIT 1) s ON true)),
    updated_at = now()
  WHERE g.uuid = NEW.id AND jsonb_typeof(g.data #> '{data,pay}') = 'array'
    AND EXISTS (
      SELECT 1 FROM jsonb_array_elements(g.data #> '{data,pay}') gp, jsonb_array_elements(NEW.data #> '{data,pay}') sp
      WHERE jsonb_typeof(gp) = 'object' AND jsonb_typeof(sp) = 'object' AND gp ->> 'id' = sp ->> 'id'
        AND (upper(coalesce(sp ->> 'action', '')) = 'VOID' OR sp -> 'voided' = 'true'::jsonb
             OR upper(coalesce(sp ->> 'action', '')) = 'REFUND')
        AND (gp ->> 'action' IS DISTINCT FROM sp ->> 'action' OR gp -> 'voided' IS DISTINCT FROM sp -> 'voided'
             OR gp ->> 'status' IS DISTINCT FROM sp ->> 'status'));
  RETURN NEW;
END
$$;
CREATE TRIGGER order_tb_guest_payments AFTER UPDATE OF data ON app_public.order_tb
  FOR EACH ROW WHEN (OLD.data #> '{data,pay}' IS DISTINCT FROM NEW.data #> '{data,pay}')
  EXECUTE FUNCTION app_public.order_tb_guest_payments();
