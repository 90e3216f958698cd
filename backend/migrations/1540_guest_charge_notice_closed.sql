-- A guest's charge to refund stays in front of staff until one of them closes it: a
-- station that was closed when the backend told it reads the open ones when it opens.
ALTER TABLE app_public.guest_charge_notices
  ADD COLUMN closed_at timestamptz,
  ADD COLUMN closed_by uuid;

CREATE INDEX guest_charge_notices_open ON app_public.guest_charge_notices (store_id, created_at)
  WHERE closed_at IS NULL;

-- Closes the notice for every station of its store; members only. False when there is no
-- such open notice for the caller.
CREATE FUNCTION app_public.close_guest_charge_notice(p_payment_id text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  UPDATE app_public.guest_charge_notices n SET closed_at = now(), closed_by = auth.uid()
  WHERE n.payment_id = p_payment_id AND n.closed_at IS NULL AND app_public.is_store_member(n.store_id);
  RETURN FOUND;
END
$$;
REVOKE ALL ON FUNCTION app_public.close_guest_charge_notice(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.close_guest_charge_notice(text) TO authenticated, service_role;
