-- Guest money when guests act at once: pricing and charging one order take one lock, an
-- approval no order took yet counts against the amount due, and money above an order's
-- grand total becomes a refund notice for the store.

-- The per-order lock of the card functions and the intake, held to the end of the
-- caller's transaction: a second payer prices the order once the first one's charge is
-- written.
CREATE FUNCTION app_public.guest_order_pay_lock(p_order_uuid text) RETURNS void
LANGUAGE sql SET search_path = app_public, pg_temp AS $$
  SELECT pg_advisory_xact_lock(hashtextextended('guest order pay ' || coalesce(p_order_uuid, ''), 0))
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_pay_lock(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_pay_lock(text) TO service_role;

-- Approved charges of an order that no round took yet and nobody reported unplaced: the
-- guest who made one is still placing it, so nobody else pays that money again.
CREATE FUNCTION app_public.guest_order_unplaced_cents(p_order_uuid text) RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(sum(round(c.amount * 100)), 0)::bigint
  FROM app_public.online_card_charges c
  WHERE c.order_uuid = p_order_uuid AND c.kind = 'order' AND c.used_by IS NULL AND c.unplaced_at IS NULL
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_unplaced_cents(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_unplaced_cents(text) TO service_role;

-- A charge an order took beyond its grand total (a late placement, a race with the
-- station): the excess is noticed for a refund and the station told, once per charge.
CREATE FUNCTION app_public.guest_order_excess_notice(p_store_id uuid, p_order_uuid text, p_payment_id text,
                                                     p_amount numeric) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.guest_charge_notice_file(p_payment_id, p_store_id, p_order_uuid, p_amount,
                                             'the order was paid more than its total')
  WHERE p_amount > 0
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_excess_notice(uuid, text, text, numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_excess_notice(uuid, text, text, numeric) TO service_role;
