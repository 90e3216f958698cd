-- Who made each guest order charge: a guest's quote leaves out the approvals other guests
-- are still placing, not the guest's own (a page whose reply was lost quotes its order
-- again and then asks the same charge, which the card function answers as charged).
ALTER TABLE app_public.online_card_charges ADD COLUMN IF NOT EXISTS charged_by uuid;

CREATE FUNCTION app_public.guest_order_unplaced_cents_of_others(p_order_uuid text, p_caller uuid) RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(sum(round(c.amount * 100)), 0)::bigint
  FROM app_public.online_card_charges c
  WHERE c.order_uuid = p_order_uuid AND c.kind = 'order' AND c.used_by IS NULL AND c.unplaced_at IS NULL
    AND c.charged_by IS DISTINCT FROM p_caller
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_unplaced_cents_of_others(text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_unplaced_cents_of_others(text, uuid) TO service_role;
