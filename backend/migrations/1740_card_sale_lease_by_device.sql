-- The hold of an order during a card sale belongs to a device, not to a station name:
-- two machines set up under one name (every new machine of a store starts as the same
-- station) are two holders, and the second is refused. The station name is kept only to
-- tell the refused one who runs the sale.
--
-- A sale whose answer never came may have charged the guest: its device keeps the hold
-- as `unsettled` for up to half a day, and staff settling the sale (a void, or "Not
-- Charged") free it from whichever station they are at.

ALTER TABLE app_public.card_sale_lease_tb ADD COLUMN device_id text;
ALTER TABLE app_public.card_sale_lease_tb ADD COLUMN unsettled boolean NOT NULL DEFAULT false;
UPDATE app_public.card_sale_lease_tb SET device_id = station WHERE device_id IS NULL;
ALTER TABLE app_public.card_sale_lease_tb ALTER COLUMN device_id SET NOT NULL;

DROP FUNCTION app_public.card_sale_lease_take(uuid, text, text, integer);
DROP FUNCTION app_public.card_sale_lease_release(uuid, text, text);

-- `p_device_id` absent: a station of an older build, held under its name as before.
CREATE FUNCTION app_public.card_sale_lease_take(p_store_id uuid, p_order_id text, p_station text,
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
  -- A running sale's hold never outlives a terminal's longest wait by much, nor is
  -- shorter than a tap; an unsettled one lasts a business day at most.
  v_seconds integer := least(greatest(coalesce(p_seconds, 90), 5), CASE WHEN v_unsettled THEN 43200 ELSE 600 END);
  v_holder text;
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  IF v_order = '' OR v_station = '' OR v_device = '' OR length(v_order) > 200 OR length(v_station) > 200
     OR length(v_device) > 200 THEN
    RAISE EXCEPTION 'an order, a station and a device are required' USING ERRCODE = '22023';
  END IF;
  -- One statement: of two devices asking at once, one inserts and the other finds its row.
  -- The holder's own ask renews the hold; an unsettled hold is not shortened by it.
  INSERT INTO app_public.card_sale_lease_tb AS l (store_id, order_id, station, device_id, expires_at, unsettled)
  VALUES (p_store_id, v_order, v_station, v_device, now() + make_interval(secs => v_seconds), v_unsettled)
  ON CONFLICT (store_id, order_id) DO UPDATE
    SET station = EXCLUDED.station, device_id = EXCLUDED.device_id,
        expires_at = CASE WHEN l.expires_at > now() AND l.device_id = EXCLUDED.device_id AND l.unsettled
                          THEN greatest(l.expires_at, EXCLUDED.expires_at) ELSE EXCLUDED.expires_at END,
        unsettled = (l.expires_at > now() AND l.device_id = EXCLUDED.device_id AND l.unsettled) OR EXCLUDED.unsettled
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

-- `p_settled`: staff settled the order's unknown sale, at whichever station; only an
-- unsettled hold goes that way, never a sale that still runs.
CREATE FUNCTION app_public.card_sale_lease_release(p_store_id uuid, p_order_id text, p_station text,
                                                   p_device_id text DEFAULT NULL, p_settled boolean DEFAULT false)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  IF coalesce(p_settled, false) THEN
    DELETE FROM app_public.card_sale_lease_tb l
    WHERE l.store_id = p_store_id AND l.order_id = btrim(coalesce(p_order_id, '')) AND l.unsettled;
    RETURN FOUND;
  END IF;
  -- Only the device's own hold goes: a late release never frees another device's sale,
  -- and a plain release leaves an unsettled hold to staff.
  DELETE FROM app_public.card_sale_lease_tb l
  WHERE l.store_id = p_store_id AND l.order_id = btrim(coalesce(p_order_id, ''))
    AND l.device_id = btrim(coalesce(p_device_id, p_station, '')) AND NOT l.unsettled;
  RETURN FOUND;
END
$$;

REVOKE ALL ON FUNCTION app_public.card_sale_lease_take(uuid, text, text, integer, text, boolean),
  app_public.card_sale_lease_release(uuid, text, text, text, boolean) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.card_sale_lease_take(uuid, text, text, integer, text, boolean),
  app_public.card_sale_lease_release(uuid, text, text, text, boolean) TO authenticated, service_role;
