-- The tip page a receipt's QR code opens: what a guest may read of the order it tips,
-- the status of the guest's tip, and the hosted checkout a CodePay tip is paid on.

-- A CodePay tip waits on its own session of the local checkout page.
ALTER TABLE app_public.tip_payments ADD COLUMN checkout_session text UNIQUE;

-- The store's name, the ticket number and the total of one order of that store, and
-- nothing else of it: the link names both, so another store's order gives nothing.
CREATE FUNCTION app_public.get_order_for_tip(p_store_id uuid, p_order_id text) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_result jsonb;
BEGIN
  SELECT jsonb_build_object('store_name', s.name,
                            'daily_seq', coalesce(to_jsonb(o.daily_seq), o.data -> 'daily_seq'),
                            'grand_total', o.data #> '{data,order,grand_total}')
  INTO v_result
  FROM app_public.order_tb o JOIN app_public.stores s ON s.id = o.store_id
  WHERE o.id = p_order_id AND o.store_id = p_store_id;
  RETURN v_result;
END
$$;

-- The status text of one tip, for the page waiting on its hosted checkout.
CREATE FUNCTION app_public.get_tip_payment_status(p_payment_id text) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_status text;
BEGIN
  SELECT t.status INTO v_status FROM app_public.tip_payments t WHERE t.id = p_payment_id;
  RETURN v_status;
END
$$;

-- The checkout page's answer for a CodePay tip; a settled tip stays as it is.
CREATE FUNCTION app_public.settle_tip_checkout(p_session text, p_approved boolean) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_tip app_public.tip_payments;
  v_status text := CASE WHEN p_approved THEN 'APPROVED' ELSE 'DECLINED' END;
BEGIN
  SELECT * INTO v_tip FROM app_public.tip_payments WHERE checkout_session = p_session FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no such checkout' USING ERRCODE = 'P0002';
  END IF;
  IF v_tip.status <> 'PENDING' THEN
    RETURN jsonb_build_object('status', v_tip.status);
  END IF;
  UPDATE app_public.tip_payments
  SET status = v_status, paid_at = CASE WHEN p_approved THEN now() END, updated_at = now()
  WHERE id = v_tip.id;
  IF p_approved THEN
    INSERT INTO app_public.online_card_charges (store_id, payment_id, amount)
    VALUES (v_tip.store_id, v_tip.id, v_tip.tip_amount)
    ON CONFLICT (store_id, payment_id) DO NOTHING;
  END IF;
  RETURN jsonb_build_object('status', v_status);
END
$$;

REVOKE EXECUTE ON FUNCTION app_public.get_order_for_tip(uuid, text), app_public.get_tip_payment_status(text),
  app_public.settle_tip_checkout(text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_order_for_tip(uuid, text), app_public.get_tip_payment_status(text)
  TO anon, authenticated, service_role;
GRANT EXECUTE ON FUNCTION app_public.settle_tip_checkout(text, boolean) TO service_role;
