-- A device writes its card sale's intent to the order and holds the order unsettled
-- before its terminal is asked, so a device that stops at any point leaves the store
-- guarded. Its answer then eases the hold: a decline or an approval the backend has
-- ends it, an approval not yet uploaded keeps it as a running hold for a while.
--
-- Every other tender (cash, gift card, points, on-house, online) reads the hold before
-- it records, from whichever device: a sale whose device still renews its hold runs; one
-- whose device went quiet, or whose answer was lost, is unsettled until staff settle it.

ALTER TABLE app_public.card_sale_lease_tb ADD COLUMN running_until timestamptz;

-- As before, and a device's plain ask (its sale runs) renews `running_until`; an
-- unsettled ask leaves it.
CREATE OR REPLACE FUNCTION app_public.card_sale_lease_take(p_store_id uuid, p_order_id text, p_station text,
                                                           p_seconds integer, p_device_id text DEFAULT NULL,
                                                           p_unsettled boolean DEFAULT false)
RETURNS TABLE (taken boolean, held_by text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_order text := btrim(coalesce(p_order_id, ''));
  v_station text := btrim(coalesce(p_station, ''));
  v_device text := btrim(coalesce(p_device_id, p_station, ''));
  v_unsettled boolean := coalesce(p_unsettled, false);
  v_seconds integer := least(greatest(coalesce(p_seconds, 90), 5), CASE WHEN v_unsettled THEN 43200 ELSE 600 END);
  v_running timestamptz := CASE WHEN v_unsettled THEN NULL ELSE now() + make_interval(secs => v_seconds) END;
  v_holder text;
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  IF v_order = '' OR v_station = '' OR v_device = '' OR length(v_order) > 200 OR length(v_station) > 200
     OR length(v_device) > 200 THEN
    RAISE EXCEPTION 'an order, a station and a device are required' USING ERRCODE = '22023';
  END IF;
  INSERT INTO app_public.card_sale_lease_tb AS l (store_id, order_id, station, device_id, expires_at, unsettled,
                                                  running_until)
  VALUES (p_store_id, v_order, v_station, v_device, now() + make_interval(secs => v_seconds), v_unsettled, v_running)
  ON CONFLICT (store_id, order_id) DO UPDATE
    SET station = EXCLUDED.station, device_id = EXCLUDED.device_id,
        expires_at = CASE WHEN l.expires_at > now() AND l.device_id = EXCLUDED.device_id AND l.unsettled
                          THEN greatest(l.expires_at, EXCLUDED.expires_at) ELSE EXCLUDED.expires_at END,
        unsettled = (l.expires_at > now() AND l.device_id = EXCLUDED.device_id AND l.unsettled) OR EXCLUDED.unsettled,
        running_until = CASE WHEN EXCLUDED.unsettled AND l.expires_at > now() AND l.device_id = EXCLUDED.device_id
                             THEN l.running_until ELSE EXCLUDED.running_until END
    WHERE l.expires_at <= now() OR l.device_id = EXCLUDED.device_id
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

-- `p_unknown`: the answer was lost; the hold stays unsettled and the sale no longer runs.
CREATE FUNCTION app_public.card_sale_lease_answered(p_store_id uuid, p_order_id text, p_station text,
                                                    p_device_id text, p_seconds integer DEFAULT 0,
                                                    p_unknown boolean DEFAULT false)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_order text := btrim(coalesce(p_order_id, ''));
  v_device text := btrim(coalesce(p_device_id, p_station, ''));
  v_seconds integer := least(greatest(coalesce(p_seconds, 0), 0), 600);
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  -- Only the device's own hold: a late answer never frees another device's sale.
  IF coalesce(p_unknown, false) THEN
    UPDATE app_public.card_sale_lease_tb l SET running_until = NULL
    WHERE l.store_id = p_store_id AND l.order_id = v_order AND l.device_id = v_device AND l.unsettled;
    RETURN FOUND;
  END IF;
  IF v_seconds = 0 THEN
    DELETE FROM app_public.card_sale_lease_tb l
    WHERE l.store_id = p_store_id AND l.order_id = v_order AND l.device_id = v_device;
    RETURN FOUND;
  END IF;
  UPDATE app_public.card_sale_lease_tb l
    SET unsettled = false, expires_at = now() + make_interval(secs => v_seconds),
        running_until = now() + make_interval(secs => v_seconds)
  WHERE l.store_id = p_store_id AND l.order_id = v_order AND l.device_id = v_device;
  RETURN FOUND;
END
$$;

-- The order's hold as a tender sees it: none once its time has passed.
CREATE FUNCTION app_public.card_sale_lease_state(p_store_id uuid, p_order_id text)
RETURNS TABLE (held boolean, held_by text, device_id text, unsettled boolean, running boolean)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT true, l.station, l.device_id, l.unsettled, coalesce(l.running_until > now(), false)
    FROM app_public.card_sale_lease_tb l
    WHERE l.store_id = p_store_id AND l.order_id = btrim(coalesce(p_order_id, '')) AND l.expires_at > now();
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, NULL::text, NULL::text, false, false;
  END IF;
END
$$;

REVOKE ALL ON FUNCTION app_public.card_sale_lease_answered(uuid, text, text, text, integer, boolean),
  app_public.card_sale_lease_state(uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.card_sale_lease_answered(uuid, text, text, text, integer, boolean),
  app_public.card_sale_lease_state(uuid, text) TO authenticated, service_role;
