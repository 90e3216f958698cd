-- A device writes its card sale's intent to the order and holds the order unsettled
-- before its terminal is asked, so a device that stops at any point leaves the store
-- guarded. Its answer then eases the hold: a decline or an approval the backend has
-- ends it, an approval not yet uploaded keeps it as a running hold for a while.
--
-- Every other tender (cash, gift card, points, on-house, online) reads the hold before
-- it records, from whichever device.

CREATE FUNCTION app_public.card_sale_lease_answered(p_store_id uuid, p_order_id text, p_station text,
                                                    p_device_id text, p_seconds integer DEFAULT 0)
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
  IF v_seconds = 0 THEN
    DELETE FROM app_public.card_sale_lease_tb l
    WHERE l.store_id = p_store_id AND l.order_id = v_order AND l.device_id = v_device;
    RETURN FOUND;
  END IF;
  UPDATE app_public.card_sale_lease_tb l
    SET unsettled = false, expires_at = now() + make_interval(secs => v_seconds)
  WHERE l.store_id = p_store_id AND l.order_id = v_order AND l.device_id = v_device;
  RETURN FOUND;
END
$$;

-- The order's hold as a tender sees it: none once its time has passed.
CREATE FUNCTION app_public.card_sale_lease_state(p_store_id uuid, p_order_id text)
RETURNS TABLE (held boolean, held_by text, device_id text, unsettled boolean)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT true, l.station, l.device_id, l.unsettled FROM app_public.card_sale_lease_tb l
    WHERE l.store_id = p_store_id AND l.order_id = btrim(coalesce(p_order_id, '')) AND l.expires_at > now();
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, NULL::text, NULL::text, false;
  END IF;
END
$$;

REVOKE ALL ON FUNCTION app_public.card_sale_lease_answered(uuid, text, text, text, integer),
  app_public.card_sale_lease_state(uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.card_sale_lease_answered(uuid, text, text, text, integer),
  app_public.card_sale_lease_state(uuid, text) TO authenticated, service_role;
