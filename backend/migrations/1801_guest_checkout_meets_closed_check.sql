-- A hosted checkout settled after the stations closed, voided or removed its check: the
-- card's money is no payment of that check. The charge stays out of use, the store gets a
-- refund notice and its station a message, and neither copy of the order changes.
-- Settling takes the order's pay lock first (before the checkout's row, as the card
-- functions do), so a settlement and a new checkout of the order never wait for each other.
CREATE OR REPLACE FUNCTION app_public.settle_hosted_checkout(p_session text, p_approved boolean)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_checkout app_public.hosted_checkouts;
  v_status text := CASE WHEN p_approved THEN 'APPROVED' ELSE 'DECLINED' END;
  v_money text;
  v_settle jsonb;
  v_station_status text;
  v_station_found boolean;
BEGIN
  PERFORM app_public.guest_order_pay_lock(h.order_uuid) FROM app_public.hosted_checkouts h WHERE h.session = p_session;
  SELECT * INTO v_checkout FROM app_public.hosted_checkouts WHERE session = p_session FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no such checkout' USING ERRCODE = 'P0002';
  END IF;
  IF v_checkout.status <> 'PENDING' THEN
    RETURN jsonb_build_object('status', v_checkout.status, 'order_uuid', v_checkout.order_uuid, 'settled', false);
  END IF;
  UPDATE app_public.hosted_checkouts SET status = v_status, settled_at = now() WHERE session = p_session;
  v_money := to_char(v_checkout.amount, 'FM999999990.00');

  SELECT s.status INTO v_station_status FROM app_public.order_tb s
  WHERE s.id = v_checkout.order_uuid AND s.store_id = v_checkout.store_id FOR UPDATE;
  v_station_found := FOUND;
  IF NOT v_station_found OR upper(coalesce(v_station_status, '')) IN ('CLOSED', 'VOID') THEN
    IF p_approved THEN
      INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid, kind, unplaced_at)
      VALUES (v_checkout.store_id, v_checkout.payment_id, v_checkout.amount, v_checkout.order_uuid, 'order', now())
      ON CONFLICT DO NOTHING;
      PERFORM app_public.guest_charge_notice_file(v_checkout.payment_id, v_checkout.store_id, v_checkout.order_uuid,
                                                  v_checkout.amount,
                                                  CASE WHEN v_station_found THEN 'the order is closed'
                                                       ELSE 'the order is gone' END);
    END IF;
    RETURN jsonb_build_object('status', v_status, 'order_uuid', v_checkout.order_uuid, 'settled', false,
                              'refund', p_approved);
  END IF;

  v_settle := jsonb_build_object('status', v_status, 'gw_status', v_status);
  IF p_approved THEN
    INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid, kind, used_by)
    VALUES (v_checkout.store_id, v_checkout.payment_id, v_checkout.amount, v_checkout.order_uuid, 'order',
            v_checkout.order_uuid)
    ON CONFLICT DO NOTHING;
    v_settle := v_settle || jsonb_build_object('amount', v_money, 'total', v_money, 'action', 'SALE',
                                               'cd', to_char(v_checkout.cd, 'FM999999990.00'));
  END IF;
  UPDATE app_public.online_order_tb SET
    data = app_public.guest_settled_order(data, v_checkout.payment_id, v_settle, p_approved, v_checkout.line_ids),
    status = CASE WHEN p_approved AND status = 'pending_payment' THEN 'submitted' ELSE status END,
    updated_at = now()
  WHERE uuid = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  UPDATE app_public.order_tb SET
    version = version + 1,
    data = jsonb_set(app_public.guest_settled_order(data, v_checkout.payment_id, v_settle, p_approved,
                                                    v_checkout.line_ids),
                     '{version}', to_jsonb(version + 1)) || jsonb_build_object('processed', false),
    updated_at = now()
  WHERE id = v_checkout.order_uuid AND store_id = v_checkout.store_id
    AND jsonb_typeof(data #> '{data,pay}') = 'array';
  RETURN jsonb_build_object('status', v_status, 'order_uuid', v_checkout.order_uuid, 'settled', true,
                            'store_id', v_checkout.store_id, 'payment_id', v_checkout.payment_id,
                            'amount', v_money);
END
$$;
