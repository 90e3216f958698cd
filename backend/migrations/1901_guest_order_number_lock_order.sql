-- A web order's number was asked locking the guest's copy before the stations' row, the
-- other way round from the intake, the settlement and the station's save: a number asked
-- while the station saved the order could deadlock. It now takes them in their order.
CREATE OR REPLACE FUNCTION app_public.get_online_order_daily_seq(p_uuid text, p_order_secret text DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_order app_public.online_order_tb;
  v_station_seq integer;
  v_seq integer;
  v_day text;
BEGIN
  -- The stations' row first, then the guest's copy: the order every writer of both takes.
  SELECT s.daily_seq INTO v_station_seq FROM app_public.order_tb s WHERE s.id = p_uuid FOR UPDATE;
  SELECT * INTO v_order FROM app_public.online_order_tb o WHERE o.uuid = p_uuid FOR UPDATE;
  IF NOT FOUND OR NOT app_public.guest_may_read(v_order, NULL, p_order_secret) THEN
    RETURN NULL;
  END IF;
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
