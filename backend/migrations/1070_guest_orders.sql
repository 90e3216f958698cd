-- Guest orders: the orders a store's guests place from the table link or the web
-- ordering pages. A guest belongs to no organisation; the row of online_order_tb is the
-- guest's view of the order, order_tb the stations' copy. Guests write only through
-- submit_online_order, which checks everything the device sends.

CREATE OR REPLACE FUNCTION app_public.guest_settings_keys() RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY[
    'store_name', 'store_phone', 'store_addr1', 'store_addr2', 'store_city', 'store_state', 'store_zip',
    'store_lat', 'store_long', 'store_hours', 'enable_qr_scanning', 'require_phone', 'credit_pay',
    'cash_pay', 'pay_before_order', 'auto_confirm_order', 'prep_time', 'email_receipt', 'text_receipt',
    'online_fees', 'online_fee', 'online_cd', 'online_delivery_fee', 'delivery_fees', 'by_distance',
    'store_radius', 'tip_presets', 'allow_customer_note', 'store_gallery', 'store_icon', 'day_start',
    'site_url', 'selected_lan2', 'online_open', 'scan_order_open', 'online_require_otp',
    'online_time_slot_interval', 'online_lead_time_minutes', 'online_pickup_enabled', 'online_delivery_enabled']
$$;

CREATE TABLE app_public.online_order_tb (
  uuid text PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  table_id text,
  status text NOT NULL,
  data jsonb NOT NULL,
  customer_phone text,
  customer_name text,
  -- The backend's time of the latest submission: the device's clock is neither trusted
  -- nor zoned.
  submitted_at timestamptz NOT NULL DEFAULT now(),
  owner_user_id uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX online_order_tb_table ON app_public.online_order_tb (store_id, table_id, submitted_at DESC);

ALTER TABLE app_public.online_order_tb ENABLE ROW LEVEL SECURITY;
-- The columns a guest page may see; the order itself, phone and name stay behind the
-- procedures. No role writes directly.
GRANT SELECT (uuid, store_id, table_id, status, submitted_at) ON app_public.online_order_tb TO anon, authenticated;
GRANT ALL ON app_public.online_order_tb TO service_role;
CREATE POLICY online_order_tb_member ON app_public.online_order_tb FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));
CREATE POLICY online_order_tb_guest ON app_public.online_order_tb FOR SELECT TO anon, authenticated
  USING (table_id IS NOT NULL OR (owner_user_id IS NOT NULL AND owner_user_id = auth.uid()));

-- Card charges the backend made for guest orders; an approved card payment in a guest
-- order must match one. Written by the backend's card functions only.
CREATE TABLE app_public.online_card_charges (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  payment_id text NOT NULL,
  amount numeric NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (store_id, payment_id)
);
ALTER TABLE app_public.online_card_charges ENABLE ROW LEVEL SECURITY;
GRANT ALL ON app_public.online_card_charges TO service_role;

CREATE FUNCTION app_public.guest_money(p_value text) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN btrim(p_value) ~ '^-?[0-9]+(\.[0-9]+)?$' THEN btrim(p_value)::numeric END
$$;
REVOKE EXECUTE ON FUNCTION app_public.guest_money(text) FROM PUBLIC;

-- Takes a guest's order in: upserts the guest row and brings the order into order_tb
-- for the stations (processed false, version advanced). When the stations hold the
-- order, their copy stays the base: only the guest's new lines and accepted new payment
-- records are appended, and the customer block follows the guest.
CREATE FUNCTION app_public.submit_online_order(p_uuid text, p_store_id text, p_table_id text, p_status text,
                                               p_data jsonb, p_customer_phone text, p_customer_name text,
                                               p_submitted_at text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_uid uuid := auth.uid();
  v_store uuid;
  v_settings jsonb;
  v_table text := nullif(p_table_id, '');
  v_guest app_public.online_order_tb;
  v_station app_public.order_tb;
  v_has_guest boolean;
  v_has_station boolean;
  v_base jsonb;
  v_order jsonb;
  v_lines jsonb;
  v_pays jsonb;
  v_line_ids text[];
  v_pay_ids text[];
  v_item jsonb;
  v_new_lines integer := 0;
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
  SELECT o.settings INTO v_settings FROM app_public.online_settings o WHERE o.store_id = v_store::text;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'the store does not take guest orders' USING ERRCODE = '42501';
  END IF;
  IF v_uid IS NULL AND NOT (v_table IS NULL AND v_settings -> 'online_require_otp' = 'false'::jsonb) THEN
    RAISE EXCEPTION 'sign in to place an order' USING ERRCODE = '42501';
  END IF;

  SELECT * INTO v_guest FROM app_public.online_order_tb WHERE uuid = p_uuid FOR UPDATE;
  v_has_guest := FOUND;
  SELECT * INTO v_station FROM app_public.order_tb WHERE id = p_uuid FOR UPDATE;
  v_has_station := FOUND;
  IF v_has_guest THEN
    IF v_guest.store_id <> v_store OR v_guest.table_id IS DISTINCT FROM v_table THEN
      RAISE EXCEPTION 'the order belongs to another store or table' USING ERRCODE = '42501';
    END IF;
    IF v_table IS NULL AND v_guest.owner_user_id IS NOT NULL AND v_guest.owner_user_id IS DISTINCT FROM v_uid THEN
      RAISE EXCEPTION 'the order belongs to another guest' USING ERRCODE = '42501';
    END IF;
  ELSIF v_has_station THEN
    -- A station's own order is no guest's to write.
    RAISE EXCEPTION 'the order id is taken' USING ERRCODE = '42501';
  END IF;
  -- A check the station closed or voided takes nothing more: new lines there would be
  -- food nobody pays for, or a void the kitchen never hears of.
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

  -- Lines: what the base holds stays as it is; a line with a new id is appended.
  IF jsonb_typeof(p_data #> '{data,details}') = 'array' THEN
    FOR v_item IN SELECT * FROM jsonb_array_elements(p_data #> '{data,details}') LOOP
      IF jsonb_typeof(v_item) = 'object' AND coalesce(v_item ->> 'id', '') <> ''
         AND NOT (v_item ->> 'id' = ANY (v_line_ids)) THEN
        v_lines := v_lines || jsonb_build_array(v_item);
        v_line_ids := v_line_ids || (v_item ->> 'id');
        v_new_lines := v_new_lines + 1;
      END IF;
    END LOOP;
  END IF;
  IF v_new_lines > 0 AND ((v_table IS NULL AND v_settings -> 'online_open' = 'false'::jsonb)
                          OR (v_table IS NOT NULL AND v_settings -> 'scan_order_open' = 'false'::jsonb)) THEN
    RAISE EXCEPTION 'the store is not taking orders now' USING ERRCODE = '42501';
  END IF;

  -- Payments: a guest adds only a pending hosted checkout, which the backend settles, or
  -- an approved card payment that matches a charge the backend made.
  IF jsonb_typeof(p_data #> '{data,pay}') = 'array' THEN
    FOR v_item IN SELECT * FROM jsonb_array_elements(p_data #> '{data,pay}') LOOP
      CONTINUE WHEN jsonb_typeof(v_item) = 'object' AND v_item ->> 'id' = ANY (v_pay_ids);
      IF jsonb_typeof(v_item) <> 'object' OR coalesce(v_item ->> 'id', '') = '' THEN
        RAISE EXCEPTION 'a payment record is not accepted from a guest' USING ERRCODE = '42501';
      END IF;
      IF NOT ((v_item ->> 'gateway' = 'codepay' AND v_item ->> 'kind' = 'codepay_hosted'
               AND upper(v_item ->> 'status') = 'PENDING')
              OR (v_item ->> 'kind' = 'magensa_manual' AND upper(v_item ->> 'status') = 'APPROVED'
                  AND EXISTS (SELECT 1 FROM app_public.online_card_charges c
                              WHERE c.store_id = v_store AND c.payment_id = v_item ->> 'id'
                                AND c.amount = app_public.guest_money(v_item ->> 'amount')))) THEN
        RAISE EXCEPTION 'a payment record is not accepted from a guest' USING ERRCODE = '42501';
      END IF;
      v_pays := v_pays || jsonb_build_array(v_item);
      v_pay_ids := v_pay_ids || (v_item ->> 'id');
    END LOOP;
  END IF;

  v_order := CASE WHEN v_has_station THEN v_station.data ELSE p_data END;
  v_order := jsonb_set(v_order, '{data}', coalesce(v_order -> 'data', '{}'::jsonb));
  v_order := jsonb_set(v_order, '{data,details}', v_lines);
  v_order := jsonb_set(v_order, '{data,pay}', v_pays);
  IF p_data #> '{data,customer}' IS NOT NULL THEN
    v_order := jsonb_set(v_order, '{data,customer}', p_data #> '{data,customer}');
  END IF;
  v_order := v_order || jsonb_build_object('uuid', p_uuid, 'store_id', v_store::text, 'table_id', v_table,
                                           'processed', false);

  IF v_has_station THEN
    UPDATE app_public.order_tb SET
      version = version + 1,
      data = jsonb_set(v_order, '{version}', to_jsonb(version + 1)),
      updated_at = now()
    WHERE id = p_uuid;
  ELSE
    INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, status, daily_seq, version, data)
    VALUES (p_uuid, v_store, coalesce(nullif(v_order ->> 'y_m_d', ''), to_char(now(), 'YYYY-MM-DD')),
            v_order ->> 'kind', v_order ->> 'source', v_order ->> 'type', 'PENDING',
            (SELECT CASE WHEN v_order ->> 'daily_seq' ~ '^[0-9]+$' THEN (v_order ->> 'daily_seq')::integer END), 1,
            jsonb_set(v_order, '{version}', '1'::jsonb));
  END IF;

  INSERT INTO app_public.online_order_tb AS g (uuid, store_id, table_id, status, data, customer_phone, customer_name,
                                               submitted_at, owner_user_id)
  VALUES (p_uuid, v_store, v_table, p_status, v_order, p_customer_phone, p_customer_name, now(), v_uid)
  ON CONFLICT (uuid) DO UPDATE SET
    status = EXCLUDED.status, data = EXCLUDED.data, customer_phone = EXCLUDED.customer_phone,
    customer_name = EXCLUDED.customer_name, submitted_at = now(), updated_at = now(),
    owner_user_id = coalesce(g.owner_user_id, EXCLUDED.owner_user_id);
  RETURN jsonb_build_object('uuid', p_uuid, 'status', p_status);
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.submit_online_order(text, text, text, text, jsonb, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.submit_online_order(text, text, text, text, jsonb, text, text, text)
  TO anon, authenticated, service_role;

-- Callable before sign-in: the newest open order of the table since the cutoff. A
-- caller who does not own it gets the customer block without phone and e-mail.
CREATE FUNCTION app_public.get_online_order_for_table(p_store_id text, p_table_id text, p_cutoff text)
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_build_object(
           'uuid', o.uuid,
           'data', CASE WHEN o.owner_user_id IS NOT NULL AND o.owner_user_id = auth.uid() THEN o.data
                        ELSE o.data #- '{data,customer,phone}' #- '{data,customer,email}' END)
  FROM app_public.online_order_tb o
  WHERE o.store_id::text = p_store_id AND o.table_id = p_table_id
    AND o.status IN ('submitted', 'pending_payment') AND o.submitted_at >= p_cutoff::timestamptz
  ORDER BY o.submitted_at DESC
  LIMIT 1
$$;
REVOKE EXECUTE ON FUNCTION app_public.get_online_order_for_table(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_online_order_for_table(text, text, text) TO anon, authenticated, service_role;

-- When a station voids or closes a guest order, the guest's row says so.
CREATE FUNCTION app_public.order_tb_guest_status() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_status text;
BEGIN
  v_status := CASE upper(coalesce(NEW.status, ''))
                WHEN 'VOID' THEN 'void'
                WHEN 'CLOSED' THEN 'completed'
              END;
  IF v_status IS NOT NULL THEN
    UPDATE app_public.online_order_tb SET status = v_status, updated_at = now()
    WHERE uuid = NEW.id AND status IS DISTINCT FROM v_status;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER order_tb_guest_status AFTER UPDATE OF status ON app_public.order_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.order_tb_guest_status();
