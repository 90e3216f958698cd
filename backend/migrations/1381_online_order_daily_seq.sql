-- The daily number of a guest web order once its hosted checkout is paid: the number it
-- already holds, or the next of the store's web series for the order's business day,
-- written into the order. Only the order's own guest (or the store's members) may ask,
-- and an order without an approved payment gets none.
CREATE FUNCTION app_public.get_online_order_daily_seq(p_uuid text)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_order app_public.online_order_tb;
  v_seq integer;
  v_day text;
BEGIN
  SELECT * INTO v_order FROM app_public.online_order_tb o
  WHERE o.uuid = p_uuid
    AND ((o.owner_user_id IS NOT NULL AND o.owner_user_id = auth.uid()) OR o.table_id IS NOT NULL
         OR app_public.is_store_member(o.store_id))
  FOR UPDATE;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  IF jsonb_typeof(v_order.data -> 'daily_seq') = 'number' AND (v_order.data ->> 'daily_seq')::numeric > 0 THEN
    RETURN trunc((v_order.data ->> 'daily_seq')::numeric)::integer;
  END IF;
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
  UPDATE app_public.online_order_tb SET data = jsonb_set(data, '{daily_seq}', to_jsonb(v_seq)), updated_at = now()
  WHERE uuid = p_uuid;
  RETURN v_seq;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.get_online_order_daily_seq(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_online_order_daily_seq(text) TO anon, authenticated, service_role;
