-- A placed guest order's daily number is the backend's: the first round stored as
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
