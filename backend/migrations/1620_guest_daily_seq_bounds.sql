-- Guest numbers come from the store's own series, never from what a stranger sends: a
-- caller outside the store draws the next number of the guest series of the current
-- business day, from the series' fixed start (100 for table orders, 600 for web orders),
-- and never past a ceiling. The backend does not know the store's clock, so the current
-- business day is any date within a day of today's date in UTC. Members number their
-- own series as before.
CREATE OR REPLACE FUNCTION app_public.next_daily_seq(p_store_id uuid, p_y_m_d text, p_start integer)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_seq integer;
  v_start integer;
  v_day date;
  v_series text := coalesce(p_y_m_d, '');
BEGIN
  IF auth.role() IS DISTINCT FROM 'service_role' AND NOT app_public.is_store_member(p_store_id) THEN
    IF v_series !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}:(scanorder|onlineorder)$' THEN
      RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM app_public.online_settings o WHERE o.store_id = p_store_id::text) THEN
      RAISE EXCEPTION 'the store does not take guest orders' USING ERRCODE = '42501';
    END IF;
    BEGIN
      v_day := to_date(left(v_series, 10), 'YYYY-MM-DD');
    EXCEPTION WHEN others THEN
      v_day := NULL;
    END;
    IF v_day IS NULL OR to_char(v_day, 'YYYY-MM-DD') <> left(v_series, 10)
       OR v_day NOT BETWEEN (now() AT TIME ZONE 'UTC')::date - 1 AND (now() AT TIME ZONE 'UTC')::date + 1 THEN
      RAISE EXCEPTION 'guest numbers are given for the current business day only' USING ERRCODE = '22023';
    END IF;
    v_start := CASE WHEN v_series LIKE '%:scanorder' THEN 100 ELSE 600 END;
    -- A day's guest series holds at most 10000 numbers; past that the store's own
    -- stations still number their orders.
    INSERT INTO app_public.daily_seq_counters AS c (store_id, series, last_seq)
    VALUES (p_store_id, v_series, v_start)
    ON CONFLICT (store_id, series) DO UPDATE SET last_seq = c.last_seq + 1
      WHERE c.last_seq >= v_start - 1 AND c.last_seq < v_start + 9999
    RETURNING last_seq INTO v_seq;
    IF v_seq IS NULL THEN
      RAISE EXCEPTION 'the store''s guest numbers for the day are used up' USING ERRCODE = '54000';
    END IF;
    RETURN v_seq;
  END IF;
  INSERT INTO app_public.daily_seq_counters AS c (store_id, series, last_seq)
  VALUES (p_store_id, v_series, coalesce(p_start, 1))
  ON CONFLICT (store_id, series) DO UPDATE SET last_seq = c.last_seq + 1
  RETURNING last_seq INTO v_seq;
  RETURN v_seq;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.next_daily_seq(uuid, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.next_daily_seq(uuid, text, integer) TO anon, authenticated, service_role;
