-- Card money filed for refund pays nothing of an order: the station's save files for the
-- excess beyond what is already filed, on payments not filed yet (a notice is one per
-- payment and never grows).
CREATE OR REPLACE FUNCTION app_public.guest_order_station_excess(p_order_id text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.order_tb;
  v_over bigint;
  v_pay record;
  v_part bigint;
BEGIN
  SELECT * INTO v_row FROM app_public.order_tb WHERE id = p_order_id;
  IF NOT FOUND OR jsonb_typeof(v_row.data #> '{data,pay}') IS DISTINCT FROM 'array' THEN
    RETURN;
  END IF;
  IF auth.role() IS DISTINCT FROM 'service_role' AND NOT app_public.is_store_member(v_row.store_id) THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  BEGIN
    v_over := -round((v_row.data #>> '{data,order,remaining}')::numeric * 100)::bigint;
  EXCEPTION WHEN others THEN
    RETURN;
  END;
  IF coalesce(v_over, 0) <= 0 THEN
    RETURN;
  END IF;
  -- What the notices filed already take back of the order's approved guest sales.
  SELECT v_over - coalesce(sum(least(round(n.amount * 100)::bigint, round(c.amount * 100)::bigint)), 0) INTO v_over
  FROM jsonb_array_elements(v_row.data #> '{data,pay}') p
  JOIN app_public.online_card_charges c
    ON c.payment_id = p ->> 'id' AND c.order_uuid = v_row.id AND c.kind = 'order'
  JOIN app_public.guest_charge_notices n ON n.payment_id = c.payment_id
  WHERE jsonb_typeof(p) = 'object' AND p ->> 'status' = 'APPROVED' AND coalesce(p ->> 'action', 'SALE') = 'SALE'
    AND coalesce(p -> 'voided', 'false'::jsonb) <> 'true'::jsonb;
  FOR v_pay IN
    SELECT p ->> 'id' AS id, round(c.amount * 100)::bigint AS cents
    FROM jsonb_array_elements(v_row.data #> '{data,pay}') WITH ORDINALITY t(p, n)
    JOIN app_public.online_card_charges c
      ON c.payment_id = p ->> 'id' AND c.order_uuid = v_row.id AND c.kind = 'order'
    WHERE jsonb_typeof(p) = 'object' AND p ->> 'status' = 'APPROVED' AND coalesce(p ->> 'action', 'SALE') = 'SALE'
      AND coalesce(p -> 'voided', 'false'::jsonb) <> 'true'::jsonb
      AND NOT EXISTS (SELECT 1 FROM app_public.guest_charge_notices n WHERE n.payment_id = c.payment_id)
    ORDER BY n DESC
  LOOP
    EXIT WHEN v_over <= 0;
    v_part := least(v_over, v_pay.cents);
    PERFORM app_public.guest_order_excess_notice(v_row.store_id, v_row.id, v_pay.id, round(v_part::numeric / 100, 2));
    v_over := v_over - v_part;
  END LOOP;
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_station_excess(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_station_excess(text) TO authenticated, service_role;
