-- A signed-in guest's receipts were kept whatever the account: nine accounts made from one
-- address in a minute spent the store's day of messages, and a real guest's receipt was
-- then refused. A fresh account is now counted by the address it sends from like a guest
-- without a sign-in; the kept share of the store's day is for paid orders and for accounts
-- with an order at the store from before the day.
CREATE INDEX IF NOT EXISTS online_order_tb_owner ON app_public.online_order_tb (owner_user_id, store_id, created_at)
  WHERE owner_user_id IS NOT NULL;

-- Records one guest message, or answers why not: at most 3 per order, 4 a day to one
-- recipient (whatever the store), 200 a day per store and 20 of those per sender; a
-- sender with neither a paid order nor an account with history takes at most 150 of the
-- store's day and 20 a day from one address.
CREATE OR REPLACE FUNCTION app_public.guest_receipt_take(p_store_id uuid, p_order_uuid text, p_channel text,
                                              p_recipient text, p_sender text, p_address text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_to text := CASE WHEN p_channel = 'sms' THEN regexp_replace(coalesce(p_recipient, ''), '\D', '', 'g')
                    ELSE lower(btrim(coalesce(p_recipient, ''))) END;
  v_sender text := coalesce(p_sender, '');
  v_address text := nullif(btrim(coalesce(p_address, '')), '');
  v_kept boolean;
  v_uid uuid := CASE WHEN v_sender ~ '^user:[0-9a-fA-F-]{36}$' THEN substr(v_sender, 6)::uuid END;
BEGIN
  IF v_to = '' THEN
    RETURN 'no recipient';
  END IF;
  v_kept := EXISTS (SELECT 1 FROM app_public.online_card_charges c
                     WHERE c.store_id = p_store_id AND c.order_uuid = p_order_uuid)
            OR (v_uid IS NOT NULL AND EXISTS (
                  SELECT 1 FROM app_public.online_order_tb o
                   WHERE o.owner_user_id = v_uid AND o.store_id = p_store_id
                     AND o.created_at < now() - interval '1 day'));
  PERFORM pg_advisory_xact_lock(hashtext('guest receipts of ' || p_store_id::text));
  PERFORM pg_advisory_xact_lock(hashtext('guest receipts to ' || v_to));
  IF (SELECT count(*) FROM app_public.guest_receipt_sends WHERE order_uuid = p_order_uuid) >= 3 THEN
    RETURN 'too many messages for this order';
  END IF;
  IF (SELECT count(*) FROM app_public.guest_receipt_sends
      WHERE recipient = v_to AND created_at > now() - interval '1 day') >= 4 THEN
    RETURN 'too many messages to this recipient today';
  END IF;
  IF (SELECT count(*) FROM app_public.guest_receipt_sends
      WHERE store_id = p_store_id AND created_at > now() - interval '1 day') >= 200
     OR (NOT v_kept AND (SELECT count(*) FROM app_public.guest_receipt_sends
                          WHERE store_id = p_store_id AND NOT kept AND created_at > now() - interval '1 day') >= 150)
  THEN
    RETURN 'too many messages from this store today';
  END IF;
  IF (SELECT count(*) FROM app_public.guest_receipt_sends
      WHERE store_id = p_store_id AND sender = v_sender AND created_at > now() - interval '1 day') >= 20 THEN
    RETURN 'too many messages from this sender today';
  END IF;
  IF NOT v_kept AND v_address IS NOT NULL
     AND (SELECT count(*) FROM app_public.guest_receipt_sends
           WHERE store_id = p_store_id AND address = v_address AND NOT kept
             AND created_at > now() - interval '1 day') >= 20 THEN
    RETURN 'too many messages from this address today';
  END IF;
  INSERT INTO app_public.guest_receipt_sends (store_id, order_uuid, channel, recipient, sender, address, kept)
  VALUES (p_store_id, p_order_uuid, p_channel, v_to, v_sender, v_address, v_kept);
  RETURN NULL;
END
$$;
