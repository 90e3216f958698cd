-- Guest money the store can trust. A guest order is taken in by the gateway, which
-- prices it with the program's own pricing between the two steps below: the merge (every
-- check of who may write what, and the order as it would be stored) and the store. Both
-- steps belong to the gateway alone. A card charge pays one order once; a table's order
-- is read or continued only with the table's token or by its owner; a guest without a
-- sign-in reads its own order with the order's secret.

-- Guest orders are read only through the procedures: no role lists the table. The
-- stations have their own copy in order_tb.
DROP POLICY IF EXISTS online_order_tb_guest ON app_public.online_order_tb;
DROP POLICY IF EXISTS online_order_tb_member ON app_public.online_order_tb;
REVOKE ALL ON app_public.online_order_tb FROM anon, authenticated;

-- The secret handed to the device that placed the order.
ALTER TABLE app_public.online_order_tb ADD COLUMN order_secret text;

-- Each table's token: the table's link carries it, so only a guest who scanned the
-- table's code continues its order. Never part of what get_online_settings answers.
ALTER TABLE app_public.online_settings ADD COLUMN table_tokens jsonb NOT NULL DEFAULT '{}'::jsonb;

-- A charge is bound to the order it pays (kind 'order') or is a tip (kind 'tip'); an
-- order payment is taken by its order once (used_by).
ALTER TABLE app_public.online_card_charges
  ADD COLUMN order_uuid text,
  ADD COLUMN kind text CHECK (kind IN ('order', 'tip')),
  ADD COLUMN used_by text;
CREATE UNIQUE INDEX online_card_charges_payment ON app_public.online_card_charges (payment_id);
ALTER TABLE app_public.online_card_charges
  ADD CONSTRAINT online_card_charges_bound CHECK (kind IS DISTINCT FROM 'order' OR order_uuid IS NOT NULL),
  ADD CONSTRAINT online_card_charges_used CHECK (used_by IS NULL OR (kind = 'order' AND used_by = order_uuid));

-- Approved charges that met a closed check: the store refunds them at the counter.
CREATE TABLE app_public.guest_charge_notices (
  payment_id text PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  order_uuid text NOT NULL,
  amount numeric NOT NULL,
  reason text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE app_public.guest_charge_notices ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.guest_charge_notices TO authenticated;
GRANT ALL ON app_public.guest_charge_notices TO service_role;
CREATE POLICY guest_charge_notices_member ON app_public.guest_charge_notices FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));

-- The token of one table, made on first ask; members of the store only.
CREATE FUNCTION app_public.table_link_token(p_store_id text, p_table_id text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_token text;
BEGIN
  IF coalesce(p_table_id, '') = '' THEN
    RAISE EXCEPTION 'a table id is required' USING ERRCODE = '22023';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id::text = p_store_id
                 AND app_public.is_store_member(s.id)) THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  INSERT INTO app_public.online_settings AS o (store_id) VALUES (p_store_id) ON CONFLICT (store_id) DO NOTHING;
  SELECT o.table_tokens ->> p_table_id INTO v_token FROM app_public.online_settings o
  WHERE o.store_id = p_store_id FOR UPDATE;
  IF v_token IS NULL THEN
    v_token := replace(gen_random_uuid()::text, '-', '');
    UPDATE app_public.online_settings SET table_tokens = table_tokens || jsonb_build_object(p_table_id, v_token)
    WHERE store_id = p_store_id;
  END IF;
  RETURN v_token;
END
$$;
REVOKE ALL ON FUNCTION app_public.table_link_token(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.table_link_token(text, text) TO authenticated, service_role;

-- Whether the caller presents the table's token.
CREATE FUNCTION app_public.guest_table_token_ok(p_store_id text, p_table_id text, p_token text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(p_token, '') <> '' AND EXISTS (
    SELECT 1 FROM app_public.online_settings o
    WHERE o.store_id = p_store_id AND o.table_tokens ->> p_table_id = p_token)
$$;
REVOKE ALL ON FUNCTION app_public.guest_table_token_ok(text, text, text) FROM PUBLIC;

-- Whether the caller may read one guest order: its owner, a holder of its table's token
-- or of its secret, or a member of its store.
CREATE FUNCTION app_public.guest_may_read(p_order app_public.online_order_tb, p_table_token text,
                                          p_order_secret text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT (p_order.owner_user_id IS NOT NULL AND p_order.owner_user_id = auth.uid())
      OR (p_order.table_id IS NOT NULL
          AND app_public.guest_table_token_ok(p_order.store_id::text, p_order.table_id, p_table_token))
      OR (coalesce(p_order_secret, '') <> '' AND p_order.order_secret = p_order_secret)
      OR app_public.is_store_member(p_order.store_id)
$$;
REVOKE ALL ON FUNCTION app_public.guest_may_read(app_public.online_order_tb, text, text) FROM PUBLIC;

-- What a guest who does not own an order sees of it: its lines and figures, no names,
-- card details, transaction ids or notes (the facts summary repeats all of them).
CREATE FUNCTION app_public.guest_shared_view(p_data jsonb) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_set(
           (p_data - 'facts' - 'cust_msg' - 'note' - 'pvt_msg' #- '{data,customer}' #- '{data,order,cust_msg}'
            #- '{data,order,note}' #- '{data,order,pvt_msg}'),
           '{data,pay}',
           coalesce((SELECT jsonb_agg(jsonb_build_object('id', p -> 'id', 'kind', p -> 'kind', 'status', p -> 'status',
                                                         'amount', p -> 'amount', 'total', p -> 'total',
                                                         'gateway', p -> 'gateway', 'method', p -> 'method')
                                      ORDER BY n)
                     FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_data #> '{data,pay}') = 'array'
                                                    THEN p_data #> '{data,pay}' ELSE '[]'::jsonb END)
                          WITH ORDINALITY AS t(p, n)), '[]'::jsonb),
           true)
$$;
REVOKE ALL ON FUNCTION app_public.guest_shared_view(jsonb) FROM PUBLIC;

-- The merge: every check of a guest submission, and the order as it would be stored,
-- not yet priced. Rows stay locked until the gateway stores or rolls back.
CREATE FUNCTION app_public.guest_order_merge(p_uid uuid, p_uuid text, p_store_id text, p_table_id text,
                                             p_status text, p_data jsonb, p_table_token text)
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
  v_order jsonb;
  v_lines jsonb;
  v_pays jsonb;
  v_line_ids text[];
  v_pay_ids text[];
  v_new_ids text[] := '{}';
  v_item jsonb;
  v_template jsonb;
BEGIN
  IF p_uuid IS NULL OR p_uuid = '' OR p_data IS NULL OR jsonb_typeof(p_data) <> 'object' THEN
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
  v_settings := v_online.settings;
  IF p_uid IS NULL AND NOT (v_table IS NULL AND v_settings -> 'online_require_otp' = 'false'::jsonb) THEN
    RAISE EXCEPTION 'sign in to place an order' USING ERRCODE = '42501';
  END IF;

  SELECT * INTO v_guest FROM app_public.online_order_tb WHERE uuid = p_uuid FOR UPDATE;
  v_has_guest := FOUND;
  SELECT * INTO v_station FROM app_public.order_tb WHERE id = p_uuid FOR UPDATE;
  v_has_station := FOUND;
  v_owner := v_has_guest AND v_guest.owner_user_id IS NOT NULL AND v_guest.owner_user_id = p_uid;
  IF v_has_guest THEN
    IF v_guest.store_id <> v_store OR v_guest.table_id IS DISTINCT FROM v_table THEN
      RAISE EXCEPTION 'the order belongs to another store or table' USING ERRCODE = '42501';
    END IF;
    IF v_table IS NULL AND v_guest.owner_user_id IS NOT NULL AND NOT v_owner THEN
      RAISE EXCEPTION 'the order belongs to another guest' USING ERRCODE = '42501';
    END IF;
  ELSIF v_has_station THEN
    -- A station's own order is no guest's to write.
    RAISE EXCEPTION 'the order id is taken' USING ERRCODE = '42501';
  END IF;
  -- Table ids are short and guessable: the table's token proves the guest is at it.
  IF v_table IS NOT NULL AND NOT v_owner
     AND NOT app_public.guest_table_token_ok(v_store::text, v_table, p_table_token) THEN
    RAISE EXCEPTION 'this table''s link is not valid: scan the table''s code again' USING ERRCODE = '42501';
  END IF;
  -- A check the station closed or voided takes nothing more.
  IF v_has_station AND upper(coalesce(v_station.status, '')) IN ('CLOSED', 'VOID') THEN
    RAISE EXCEPTION 'the order is closed' USING ERRCODE = '55000';
  END IF;

  v_base := CASE WHEN v_has_station THEN v_station.data WHEN v_has_guest THEN v_guest.data END;
  v_lines := coalesce(v_base #> '{data,details}', '[]'::jsonb);
  IF jsonb_typeof(v_lines) <> 'array' THEN v_lines := '[]'::jsonb; END IF;
  v_pays := coalesce(v_base #> '{data,pay}', '[]'::jsonb);
  IF jsonb_typeof(v_pays) <> 'array' THEN v_pays := '[]'::jsonb; END IF;
  SELECT coalesce(array_agg(e ->> 'id'), '{}') INTO v_line_ids FROM jsonb_array_elements(v_lines) e;
  SELECT coalesce(array_agg(e ->> 'id'), '{}') INTO v_pay_ids FROM jsonb_array_elements(v_pays) e;

  -- Lines: what the base holds stays as it is; a line with a new id is appended, to be
  -- built again from the menu by the gateway.
  IF jsonb_typeof(p_data #> '{data,details}') = 'array' THEN
    FOR v_item IN SELECT * FROM jsonb_array_elements(p_data #> '{data,details}') LOOP
      IF jsonb_typeof(v_item) = 'object' AND coalesce(v_item ->> 'id', '') <> ''
         AND NOT (v_item ->> 'id' = ANY (v_line_ids)) THEN
        v_lines := v_lines || jsonb_build_array(v_item);
        v_line_ids := v_line_ids || (v_item ->> 'id');
        v_new_ids := v_new_ids || (v_item ->> 'id');
      END IF;
    END LOOP;
  END IF;
  IF cardinality(v_new_ids) > 0 AND ((v_table IS NULL AND v_settings -> 'online_open' = 'false'::jsonb)
                                     OR (v_table IS NOT NULL AND v_settings -> 'scan_order_open' = 'false'::jsonb)) THEN
    RAISE EXCEPTION 'the store is not taking orders now' USING ERRCODE = '42501';
  END IF;

  -- Payments: a guest adds only a pending hosted checkout, which the backend settles, or
  -- an approved card payment of a charge the backend made for this order and that no
  -- order has taken yet.
  IF jsonb_typeof(p_data #> '{data,pay}') = 'array' THEN
    FOR v_item IN SELECT * FROM jsonb_array_elements(p_data #> '{data,pay}') LOOP
      CONTINUE WHEN jsonb_typeof(v_item) = 'object' AND v_item ->> 'id' = ANY (v_pay_ids);
      IF jsonb_typeof(v_item) <> 'object' OR coalesce(v_item ->> 'id', '') = '' THEN
        RAISE EXCEPTION 'a payment record is not accepted from a guest' USING ERRCODE = '42501';
      END IF;
      IF v_item ->> 'gateway' = 'codepay' AND v_item ->> 'kind' = 'codepay_hosted'
         AND upper(v_item ->> 'status') = 'PENDING' THEN
        NULL;
      ELSIF v_item ->> 'kind' = 'magensa_manual' AND upper(v_item ->> 'status') = 'APPROVED' THEN
        UPDATE app_public.online_card_charges c SET used_by = p_uuid
        WHERE c.payment_id = v_item ->> 'id' AND c.store_id = v_store AND c.kind = 'order'
          AND c.order_uuid = p_uuid AND c.used_by IS NULL
          AND c.amount = app_public.guest_money(v_item ->> 'amount');
        IF NOT FOUND THEN
          RAISE EXCEPTION 'a payment record is not accepted from a guest' USING ERRCODE = '42501';
        END IF;
      ELSE
        RAISE EXCEPTION 'a payment record is not accepted from a guest' USING ERRCODE = '42501';
      END IF;
      v_pays := v_pays || jsonb_build_array(v_item);
      v_pay_ids := v_pay_ids || (v_item ->> 'id');
    END LOOP;
  END IF;

  IF v_base IS NULL THEN
    -- A new order: what the device sends of its money settings is not taken; the store's
    -- published template decides tax, pricing settings and discounts.
    v_template := coalesce(v_online.order_template, '{}'::jsonb);
    v_order := p_data - 'splits' - 'facts';
    v_order := jsonb_set(v_order, '{data}', coalesce(v_order -> 'data', '{}'::jsonb));
    v_order := jsonb_set(v_order, '{tax_info}',
                         coalesce(v_template -> 'tax_info',
                                  '{"tax": "0.000", "online_sep": false, "online_tax": null, "liquor_tax": null}'));
    v_order := jsonb_set(v_order, '{data,settings}', coalesce(v_template #> '{data,settings}', 'null'::jsonb));
    IF jsonb_typeof(v_order #> '{data,order}') = 'object' THEN
      v_order := jsonb_set(v_order, '{data,order,discount}', coalesce(v_template #> '{data,order,discount}', 'null'));
    END IF;
  ELSE
    v_order := v_base;
  END IF;
  v_order := jsonb_set(v_order, '{data}', coalesce(v_order -> 'data', '{}'::jsonb));
  v_order := jsonb_set(v_order, '{data,details}', v_lines);
  v_order := jsonb_set(v_order, '{data,pay}', v_pays);
  -- The customer block follows the order's own guest; a later guest at a shared table
  -- never replaces it.
  IF p_data #> '{data,customer}' IS NOT NULL
     AND (v_base IS NULL OR v_owner OR coalesce(v_base #> '{data,customer}', '{}'::jsonb) IN ('{}'::jsonb, 'null'::jsonb)) THEN
    v_order := jsonb_set(v_order, '{data,customer}', p_data #> '{data,customer}');
  END IF;
  v_order := v_order || jsonb_build_object('uuid', p_uuid, 'store_id', v_store::text, 'table_id', v_table,
                                           'processed', false);
  RETURN jsonb_build_object('order', v_order, 'new_lines', to_jsonb(v_new_ids), 'has_station', v_has_station,
                            'has_guest', v_has_guest, 'owner', v_owner, 'menu', v_online.menu,
                            'settings', v_settings, 'order_template', v_online.order_template);
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_merge(uuid, text, text, text, text, jsonb, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_merge(uuid, text, text, text, text, jsonb, text) TO service_role;

-- The store: the priced order into the stations' copy (processed false, version advanced)
-- and the guest's row. Answers the reply fields the gateway adds its figures to.
CREATE FUNCTION app_public.guest_order_store(p_uid uuid, p_uuid text, p_store_id text, p_table_id text,
                                             p_status text, p_order jsonb, p_customer_phone text,
                                             p_customer_name text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_store uuid := p_store_id::uuid;
  v_table text := nullif(p_table_id, '');
  v_secret text;
  v_owner boolean;
  v_has_guest boolean;
BEGIN
  SELECT g.owner_user_id IS NOT NULL AND g.owner_user_id = p_uid INTO v_owner
  FROM app_public.online_order_tb g WHERE g.uuid = p_uuid;
  v_has_guest := FOUND;
  IF EXISTS (SELECT 1 FROM app_public.order_tb WHERE id = p_uuid) THEN
    UPDATE app_public.order_tb SET
      version = version + 1,
      data = jsonb_set(p_order, '{version}', to_jsonb(version + 1)),
      updated_at = now()
    WHERE id = p_uuid;
  ELSE
    INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, status, daily_seq, version, data)
    VALUES (p_uuid, v_store, coalesce(nullif(p_order ->> 'y_m_d', ''), to_char(now(), 'YYYY-MM-DD')),
            p_order ->> 'kind', p_order ->> 'source', p_order ->> 'type', 'PENDING',
            (SELECT CASE WHEN p_order ->> 'daily_seq' ~ '^[0-9]+$' THEN (p_order ->> 'daily_seq')::integer END), 1,
            jsonb_set(p_order, '{version}', '1'::jsonb));
  END IF;

  INSERT INTO app_public.online_order_tb AS g (uuid, store_id, table_id, status, data, customer_phone, customer_name,
                                               submitted_at, owner_user_id, order_secret)
  VALUES (p_uuid, v_store, v_table, p_status, p_order, p_customer_phone, p_customer_name, now(), p_uid,
          replace(gen_random_uuid()::text, '-', '') || replace(gen_random_uuid()::text, '-', ''))
  ON CONFLICT (uuid) DO UPDATE SET
    status = EXCLUDED.status, data = EXCLUDED.data,
    -- The guest who owns the order keeps its name and phone; another guest's never land.
    customer_phone = CASE WHEN g.owner_user_id IS NULL OR g.owner_user_id = p_uid THEN EXCLUDED.customer_phone
                          ELSE g.customer_phone END,
    customer_name = CASE WHEN g.owner_user_id IS NULL OR g.owner_user_id = p_uid THEN EXCLUDED.customer_name
                         ELSE g.customer_name END,
    submitted_at = now(), updated_at = now(),
    owner_user_id = coalesce(g.owner_user_id, EXCLUDED.owner_user_id),
    order_secret = coalesce(g.order_secret, EXCLUDED.order_secret)
  RETURNING order_secret INTO v_secret;
  RETURN jsonb_build_object('uuid', p_uuid, 'status', p_status, 'order_secret', v_secret);
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_store(uuid, text, text, text, text, jsonb, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_store(uuid, text, text, text, text, jsonb, text, text)
  TO service_role;

-- The gateway answers submit_online_order itself (it prices the order); the procedure
-- that took a guest's prices as sent is gone.
DROP FUNCTION app_public.submit_online_order(text, text, text, text, jsonb, text, text, text);

-- The table's open order, for a guest at the table (its token) or the order's owner.
DROP FUNCTION app_public.get_online_order_for_table(text, text, text);
CREATE FUNCTION app_public.get_online_order_for_table(p_store_id text, p_table_id text, p_cutoff text,
                                                      p_table_token text DEFAULT NULL)
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_build_object(
           'uuid', o.uuid,
           'data', CASE WHEN o.owner_user_id IS NOT NULL AND o.owner_user_id = auth.uid() THEN o.data
                        ELSE app_public.guest_shared_view(o.data) END)
  FROM app_public.online_order_tb o
  WHERE o.store_id::text = p_store_id AND o.table_id = p_table_id
    AND o.status IN ('submitted', 'pending_payment') AND o.submitted_at >= p_cutoff::timestamptz
    AND ((o.owner_user_id IS NOT NULL AND o.owner_user_id = auth.uid())
         OR app_public.guest_table_token_ok(p_store_id, p_table_id, p_table_token))
  ORDER BY o.submitted_at DESC
  LIMIT 1
$$;
REVOKE ALL ON FUNCTION app_public.get_online_order_for_table(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_online_order_for_table(text, text, text, text)
  TO anon, authenticated, service_role;

-- The status of one guest order, for a caller who may read it.
CREATE FUNCTION app_public.get_online_order_status(p_uuid text, p_table_token text DEFAULT NULL,
                                                   p_order_secret text DEFAULT NULL)
RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT o.status FROM app_public.online_order_tb o
  WHERE o.uuid = p_uuid AND app_public.guest_may_read(o, p_table_token, p_order_secret)
$$;
REVOKE ALL ON FUNCTION app_public.get_online_order_status(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_online_order_status(text, text, text) TO anon, authenticated, service_role;

DROP FUNCTION app_public.get_online_order_payment_status(text, text);
CREATE FUNCTION app_public.get_online_order_payment_status(p_uuid text, p_payment_id text,
                                                           p_order_secret text DEFAULT NULL,
                                                           p_table_token text DEFAULT NULL)
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_build_object('status', upper(p ->> 'status'))
  FROM app_public.online_order_tb o, jsonb_array_elements(coalesce(o.data #> '{data,pay}', '[]'::jsonb)) p
  WHERE o.uuid = p_uuid AND p ->> 'id' = p_payment_id
    AND app_public.guest_may_read(o, p_table_token, p_order_secret)
  LIMIT 1
$$;
REVOKE ALL ON FUNCTION app_public.get_online_order_payment_status(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_online_order_payment_status(text, text, text, text)
  TO anon, authenticated, service_role;

-- A settled hosted checkout is a charge of its order, taken by that order at once.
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
    -- The record says what was charged: the backend's amount due when the checkout opened.
    v_settle := v_settle || jsonb_build_object('amount', v_money, 'total', v_money);
  END IF;
  UPDATE app_public.online_order_tb SET
    data = jsonb_set(data, '{data,pay}', (
      SELECT coalesce(jsonb_agg(CASE WHEN p ->> 'id' = v_checkout.payment_id THEN p || v_settle ELSE p END
                                ORDER BY n), '[]'::jsonb)
      FROM jsonb_array_elements(data #> '{data,pay}') WITH ORDINALITY AS t(p, n))),
    updated_at = now()
  WHERE uuid = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  UPDATE app_public.order_tb SET
    version = version + 1,
    data = jsonb_set(jsonb_set(data, '{data,pay}', (
      SELECT coalesce(jsonb_agg(CASE WHEN p ->> 'id' = v_checkout.payment_id THEN p || v_settle ELSE p END
                                ORDER BY n), '[]'::jsonb)
      FROM jsonb_array_elements(data #> '{data,pay}') WITH ORDINALITY AS t(p, n))), '{version}', to_jsonb(version + 1))
      || jsonb_build_object('processed', false),
    updated_at = now()
  WHERE id = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  RETURN jsonb_build_object('status', v_status);
END
$$;

-- A tip's charge is a tip: never an order's payment.
CREATE OR REPLACE FUNCTION app_public.settle_tip_checkout(p_session text, p_approved boolean) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_tip app_public.tip_payments;
  v_status text := CASE WHEN p_approved THEN 'APPROVED' ELSE 'DECLINED' END;
BEGIN
  SELECT * INTO v_tip FROM app_public.tip_payments WHERE checkout_session = p_session FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no such checkout' USING ERRCODE = 'P0002';
  END IF;
  IF v_tip.status <> 'PENDING' THEN
    RETURN jsonb_build_object('status', v_tip.status);
  END IF;
  UPDATE app_public.tip_payments
  SET status = v_status, paid_at = CASE WHEN p_approved THEN now() END, updated_at = now()
  WHERE id = v_tip.id;
  IF p_approved THEN
    INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, kind)
    VALUES (v_tip.store_id, v_tip.id, v_tip.tip_amount, 'tip')
    ON CONFLICT DO NOTHING;
  END IF;
  RETURN jsonb_build_object('status', v_status);
END
$$;

-- The guest web order's daily number, for its owner, the holder of its secret or the
-- store's members; written into the stations' copy too, so guest, kitchen and counter
-- show one number. A number the stations already gave the order is the order's number.
DROP FUNCTION app_public.get_online_order_daily_seq(text);
CREATE FUNCTION app_public.get_online_order_daily_seq(p_uuid text, p_order_secret text DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_order app_public.online_order_tb;
  v_station_seq integer;
  v_seq integer;
  v_day text;
BEGIN
  SELECT * INTO v_order FROM app_public.online_order_tb o WHERE o.uuid = p_uuid FOR UPDATE;
  IF NOT FOUND OR NOT app_public.guest_may_read(v_order, NULL, p_order_secret) THEN
    RETURN NULL;
  END IF;
  SELECT s.daily_seq INTO v_station_seq FROM app_public.order_tb s WHERE s.id = p_uuid FOR UPDATE;
  IF v_station_seq IS NOT NULL AND v_station_seq > 0 THEN
    v_seq := v_station_seq;
  ELSIF jsonb_typeof(v_order.data -> 'daily_seq') = 'number' AND (v_order.data ->> 'daily_seq')::numeric > 0 THEN
    v_seq := trunc((v_order.data ->> 'daily_seq')::numeric)::integer;
  ELSE
    IF NOT EXISTS (SELECT 1 FROM jsonb_array_elements(coalesce(v_order.data #> '{data,pay}', '[]'::jsonb)) p
                   WHERE upper(p ->> 'status') = 'APPROVED') THEN
      RETURN NULL;
    END IF;
    v_day := coalesce(nullif(v_order.data ->> 'y_m_d', ''), to_char(now(), 'YYYY-MM-DD'));
    IF v_day !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' THEN
      v_day := to_char(now(), 'YYYY-MM-DD');
    END IF;
    INSERT INTO app_public.daily_seq_counters AS c (store_id, series, last_seq)
    VALUES (v_order.store_id, v_day || ':onlineorder', 600)
    ON CONFLICT (store_id, series) DO UPDATE SET last_seq = c.last_seq + 1
    RETURNING last_seq INTO v_seq;
  END IF;
  UPDATE app_public.online_order_tb SET data = jsonb_set(data, '{daily_seq}', to_jsonb(v_seq)), updated_at = now()
  WHERE uuid = p_uuid AND data -> 'daily_seq' IS DISTINCT FROM to_jsonb(v_seq);
  -- The stations' copy takes the number as a new version they take in.
  UPDATE app_public.order_tb SET daily_seq = v_seq, version = version + 1,
    data = jsonb_set(data, '{daily_seq}', to_jsonb(v_seq)) || jsonb_build_object('version', version + 1,
                                                                                  'processed', false),
    updated_at = now()
  WHERE id = p_uuid AND daily_seq IS DISTINCT FROM v_seq;
  RETURN v_seq;
END
$$;
REVOKE ALL ON FUNCTION app_public.get_online_order_daily_seq(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_online_order_daily_seq(text, text) TO anon, authenticated, service_role;

-- A charge that met a closed check, for the station to refund: bound to its order and
-- made by the backend, so a guest cannot raise one for a charge that never happened.
CREATE FUNCTION app_public.report_guest_charge_unplaced(p_payment_id text, p_order_uuid text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_charge app_public.online_card_charges;
  v_station text;
BEGIN
  SELECT * INTO v_charge FROM app_public.online_card_charges c
  WHERE c.payment_id = p_payment_id AND c.order_uuid = p_order_uuid AND c.kind = 'order' AND c.used_by IS NULL;
  IF NOT FOUND THEN
    RETURN false;
  END IF;
  INSERT INTO app_public.guest_charge_notices (payment_id, store_id, order_uuid, amount, reason)
  VALUES (v_charge.payment_id, v_charge.store_id, v_charge.order_uuid, v_charge.amount, 'the order is closed')
  ON CONFLICT (payment_id) DO NOTHING;
  IF NOT FOUND THEN
    RETURN true;  -- told once
  END IF;
  -- A message to the station that takes guest orders in (its store event reaches it).
  SELECT nullif(s.payload #>> '{data,data,auto_station}', '') INTO v_station FROM app_public.store_settings s
  WHERE s.store_id = v_charge.store_id AND s.id = 'scan_and_order_admin';
  INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type, header, status)
  VALUES (v_charge.store_id, 'guest', coalesce(v_station, ''), 'guest_charge_notice',
          jsonb_build_object('payment_id', v_charge.payment_id, 'order_uuid', v_charge.order_uuid,
                             'amount', to_char(v_charge.amount, 'FM999999990.00'), 'reason', 'the order is closed'),
          'new');
  RETURN true;
END
$$;
REVOKE ALL ON FUNCTION app_public.report_guest_charge_unplaced(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.report_guest_charge_unplaced(text, text) TO anon, authenticated, service_role;
