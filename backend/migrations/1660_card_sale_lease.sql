-- A card sale holds its order across the store's stations for a short while (a handheld
-- and a table tablet are two stations on one table order): a second station's sale of
-- the same order is refused and told which station runs the first. The hold goes with
-- the sale's answer, or by itself once its time (the terminal's time-out) has passed.

CREATE TABLE app_public.card_sale_lease_tb (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  order_id text NOT NULL,
  station text NOT NULL,
  expires_at timestamptz NOT NULL,
  PRIMARY KEY (store_id, order_id)
);

-- Only the procedures below touch the holds.
ALTER TABLE app_public.card_sale_lease_tb ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.card_sale_lease_tb FROM PUBLIC, anon, authenticated;

CREATE FUNCTION app_public.card_sale_lease_take(p_store_id uuid, p_order_id text, p_station text,
                                                p_seconds integer)
RETURNS TABLE (taken boolean, held_by text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_order text := btrim(coalesce(p_order_id, ''));
  v_station text := btrim(coalesce(p_station, ''));
  -- A hold never outlives a terminal's longest wait by much, nor is shorter than a tap.
  v_seconds integer := least(greatest(coalesce(p_seconds, 90), 5), 600);
  v_holder text;
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  IF v_order = '' OR v_station = '' OR length(v_order) > 200 OR length(v_station) > 200 THEN
    RAISE EXCEPTION 'an order and a station are required' USING ERRCODE = '22023';
  END IF;
  -- One statement: of two stations asking at once, one inserts and the other finds its row.
  INSERT INTO app_public.card_sale_lease_tb AS l (store_id, order_id, station, expires_at)
  VALUES (p_store_id, v_order, v_station, now() + make_interval(secs => v_seconds))
  ON CONFLICT (store_id, order_id) DO UPDATE
    SET station = EXCLUDED.station, expires_at = EXCLUDED.expires_at
    WHERE l.expires_at <= now() OR l.station = EXCLUDED.station
  RETURNING l.station INTO v_holder;
  IF FOUND THEN
    RETURN QUERY SELECT true, v_holder;
    RETURN;
  END IF;
  SELECT l.station INTO v_holder FROM app_public.card_sale_lease_tb l
  WHERE l.store_id = p_store_id AND l.order_id = v_order;
  RETURN QUERY SELECT false, v_holder;
END
$$;

CREATE FUNCTION app_public.card_sale_lease_release(p_store_id uuid, p_order_id text, p_station text)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  -- Only the station's own hold goes: a late release never frees another station's sale.
  DELETE FROM app_public.card_sale_lease_tb l
  WHERE l.store_id = p_store_id AND l.order_id = btrim(coalesce(p_order_id, ''))
    AND l.station = btrim(coalesce(p_station, ''));
  RETURN FOUND;
END
$$;

REVOKE ALL ON FUNCTION app_public.card_sale_lease_take(uuid, text, text, integer),
  app_public.card_sale_lease_release(uuid, text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.card_sale_lease_take(uuid, text, text, integer),
  app_public.card_sale_lease_release(uuid, text, text) TO authenticated, service_role;
