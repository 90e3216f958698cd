-- A guest's charge that no order will take becomes a notice to refund it, and is out of
-- use from that moment: a later submission cannot pay an order with it.
ALTER TABLE app_public.online_card_charges ADD COLUMN IF NOT EXISTS unplaced_at timestamptz;

CREATE INDEX IF NOT EXISTS online_card_charges_waiting ON app_public.online_card_charges (created_at)
  WHERE kind = 'order' AND used_by IS NULL AND unplaced_at IS NULL;

-- One refund notice for a charge taken out of use, and word of it to the store's auto
-- station; a charge noticed before is not noticed again.
CREATE FUNCTION app_public.guest_charge_notice_file(p_payment_id text, p_store_id uuid, p_order_uuid text,
                                                    p_amount numeric, p_reason text) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  WITH filed AS (
    INSERT INTO app_public.guest_charge_notices (payment_id, store_id, order_uuid, amount, reason)
    VALUES (p_payment_id, p_store_id, p_order_uuid, p_amount, p_reason)
    ON CONFLICT (payment_id) DO NOTHING
    RETURNING payment_id, store_id, order_uuid, amount, reason
  )
  INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type, header, status)
  SELECT f.store_id, 'guest',
         coalesce((SELECT nullif(s.payload #>> '{data,data,auto_station}', '') FROM app_public.store_settings s
                   WHERE s.store_id = f.store_id AND s.id = 'scan_and_order_admin'), ''),
         'guest_charge_notice',
         jsonb_build_object('payment_id', f.payment_id, 'order_uuid', f.order_uuid,
                            'amount', to_char(f.amount, 'FM999999990.00'), 'reason', f.reason),
         'new'
  FROM filed f
$$;
REVOKE ALL ON FUNCTION app_public.guest_charge_notice_file(text, uuid, text, numeric, text) FROM PUBLIC;

-- Reported by the guest's page when its order cannot take the charge: only when the
-- stations' copy of the order is closed or void, or when the order never reached the
-- backend and the charge is older than a few minutes (a page still placing its order
-- is not cut short). The charge is taken out of use, the notice filed and the station
-- told in one statement. True also when the charge was reported before.
DROP FUNCTION IF EXISTS app_public.report_guest_charge_unplaced(text, text);
CREATE FUNCTION app_public.report_guest_charge_unplaced(p_payment_id text, p_order_uuid text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_taken integer;
BEGIN
  WITH taken AS (
    UPDATE app_public.online_card_charges c SET unplaced_at = now()
    WHERE c.payment_id = p_payment_id AND c.order_uuid = p_order_uuid AND c.kind = 'order'
      AND c.used_by IS NULL AND c.unplaced_at IS NULL
      AND (EXISTS (SELECT 1 FROM app_public.order_tb s
                   WHERE s.id = c.order_uuid AND s.store_id = c.store_id
                     AND upper(coalesce(s.status, '')) IN ('CLOSED', 'VOID'))
           OR (c.created_at < now() - interval '5 minutes'
               AND NOT EXISTS (SELECT 1 FROM app_public.order_tb s WHERE s.id = c.order_uuid)
               AND NOT EXISTS (SELECT 1 FROM app_public.online_order_tb g WHERE g.uuid = c.order_uuid)))
    RETURNING c.payment_id, c.store_id, c.order_uuid, c.amount,
              CASE WHEN EXISTS (SELECT 1 FROM app_public.order_tb s WHERE s.id = c.order_uuid)
                   THEN 'the order is closed' ELSE 'the order was never placed' END AS reason
  )
  SELECT count(*) INTO v_taken
  FROM taken t, LATERAL app_public.guest_charge_notice_file(t.payment_id, t.store_id, t.order_uuid, t.amount, t.reason) n;
  IF v_taken > 0 THEN
    RETURN true;
  END IF;
  -- Told once: a charge reported before answers true and files nothing more.
  RETURN EXISTS (SELECT 1 FROM app_public.online_card_charges c
                 JOIN app_public.guest_charge_notices n ON n.payment_id = c.payment_id
                 WHERE c.payment_id = p_payment_id AND c.order_uuid = p_order_uuid AND c.kind = 'order'
                   AND c.unplaced_at IS NOT NULL);
END
$$;
REVOKE ALL ON FUNCTION app_public.report_guest_charge_unplaced(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.report_guest_charge_unplaced(text, text) TO anon, authenticated, service_role;

-- The backend's sweep: every approved order charge that no order took within 15 minutes
-- becomes a notice the same way, so a page that died after the charge still reaches the
-- store. Answers how many charges it took out of use.
CREATE FUNCTION app_public.sweep_unplaced_guest_charges() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_taken integer;
BEGIN
  WITH taken AS (
    UPDATE app_public.online_card_charges c SET unplaced_at = now()
    WHERE c.kind = 'order' AND c.used_by IS NULL AND c.unplaced_at IS NULL
      AND c.created_at < now() - interval '15 minutes'
    RETURNING c.payment_id, c.store_id, c.order_uuid, c.amount
  )
  SELECT count(*) INTO v_taken
  FROM taken t,
       LATERAL app_public.guest_charge_notice_file(t.payment_id, t.store_id, t.order_uuid, t.amount,
                                                   'no order took the charge') n;
  RETURN v_taken;
END
$$;
REVOKE ALL ON FUNCTION app_public.sweep_unplaced_guest_charges() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.sweep_unplaced_guest_charges() TO service_role;
