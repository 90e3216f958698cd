-- Staff settling an order's unknown card sale ("Not Charged", a void) free its hold only
-- once the sale no longer runs: while a device still renews it, its terminal may yet
-- charge the card, and another device's tender would pay the order twice.
--
-- The settled form answers whether the order is free of any hold now (true also when
-- there was none), so a device retries a settle the backend refused for a running sale
-- until its running time has passed.

CREATE OR REPLACE FUNCTION app_public.card_sale_lease_release(p_store_id uuid, p_order_id text, p_station text,
                                                              p_device_id text DEFAULT NULL,
                                                              p_settled boolean DEFAULT false)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_order text := btrim(coalesce(p_order_id, ''));
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  IF coalesce(p_settled, false) THEN
    DELETE FROM app_public.card_sale_lease_tb l
    WHERE l.store_id = p_store_id AND l.order_id = v_order AND l.unsettled
      AND (l.running_until IS NULL OR l.running_until <= now());
    RETURN NOT EXISTS (SELECT 1 FROM app_public.card_sale_lease_tb l
                       WHERE l.store_id = p_store_id AND l.order_id = v_order AND l.expires_at > now());
  END IF;
  -- Only the device's own hold goes: a late release never frees another device's sale,
  -- and a plain release leaves an unsettled hold to staff.
  DELETE FROM app_public.card_sale_lease_tb l
  WHERE l.store_id = p_store_id AND l.order_id = v_order
    AND l.device_id = btrim(coalesce(p_device_id, p_station, '')) AND NOT l.unsettled;
  RETURN FOUND;
END
$$;
