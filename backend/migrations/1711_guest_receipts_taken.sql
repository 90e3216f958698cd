-- A guest receipt is the store's: for an order the store has taken (lines, none of them
-- held for a payment), numbered with the order's own backend number, linking a PDF the
-- backend laid out itself. Guests send within the store's day budget and within their
-- own share of it.

-- Whether the guest placed this order of the store, it holds lines and none of them
-- waits for a payment.
CREATE OR REPLACE FUNCTION app_public.guest_placed_order(p_store_id text, p_order_uuid text, p_uid uuid,
                                                         p_order_secret text, p_table_token text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM app_public.online_order_tb o
    WHERE o.uuid = p_order_uuid AND o.store_id::text = p_store_id
      AND jsonb_typeof(o.data #> '{data,details}') = 'array' AND jsonb_array_length(o.data #> '{data,details}') > 0
      AND NOT EXISTS (SELECT 1 FROM jsonb_array_elements(o.data #> '{data,details}') l
                      WHERE l ->> 'hold_for' = 'payment')
      AND ((p_uid IS NOT NULL AND o.owner_user_id = p_uid)
           OR (coalesce(p_order_secret, '') <> '' AND o.order_secret = p_order_secret)
           OR (o.table_id IS NOT NULL
               AND app_public.guest_table_token_ok(o.store_id::text, o.table_id, p_table_token))))
$$;
REVOKE ALL ON FUNCTION app_public.guest_placed_order(text, text, uuid, text, text) FROM PUBLIC;

-- The order a guest's receipt is laid out from: the stations' copy as the store keeps
-- it, else the guest row; with its backend number. Null unless the guest placed it and
-- the store has taken it.
CREATE FUNCTION app_public.guest_receipt_order(p_store_id text, p_order_uuid text, p_uid uuid,
                                               p_order_secret text, p_table_token text) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT CASE WHEN app_public.guest_placed_order(p_store_id, p_order_uuid, p_uid, p_order_secret, p_table_token)
         THEN (SELECT coalesce(s.data, g.data)
               FROM app_public.online_order_tb g LEFT JOIN app_public.order_tb s ON s.id = g.uuid
               WHERE g.uuid = p_order_uuid) END
$$;
REVOKE ALL ON FUNCTION app_public.guest_receipt_order(text, text, uuid, text, text) FROM PUBLIC;

-- The order's backend number, as text; empty when it has none.
CREATE FUNCTION app_public.guest_order_number(p_order_uuid text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce((SELECT CASE WHEN jsonb_typeof(coalesce(s.data, g.data) -> 'daily_seq') = 'number'
                                    AND (coalesce(s.data, g.data) ->> 'daily_seq')::numeric > 0
                               THEN trunc((coalesce(s.data, g.data) ->> 'daily_seq')::numeric)::bigint::text END
                   FROM app_public.online_order_tb g LEFT JOIN app_public.order_tb s ON s.id = g.uuid
                   WHERE g.uuid = p_order_uuid), '')
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_number(text) FROM PUBLIC;

-- Whether a stored receipt file is one the backend laid out for this order.
CREATE FUNCTION app_public.guest_receipt_file_ok(p_name text, p_order_uuid text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM storage.objects o
                 WHERE o.bucket_id = 'receipts' AND o.name = p_name
                   AND o.metadata ->> 'laid_by' = 'backend' AND o.metadata ->> 'order_uuid' = p_order_uuid)
$$;
REVOKE ALL ON FUNCTION app_public.guest_receipt_file_ok(text, text) FROM PUBLIC;

-- Who sent a guest message: the signed-in guest, else the key the guest held (the
-- table's or the order's). The store's day budget is shared by its guests, never taken
-- by one.
ALTER TABLE app_public.guest_receipt_sends ADD COLUMN sender text NOT NULL DEFAULT '';
CREATE INDEX guest_receipt_sends_sender ON app_public.guest_receipt_sends (store_id, sender, created_at);

DROP FUNCTION app_public.guest_receipt_take(uuid, text, text, text);
-- Records one guest message, or answers why not: at most 3 per order, 4 a day to one
-- recipient (whatever the store), 200 a day per store and 20 of those per sender. Runs
-- inside the transaction that writes the message; the locks keep parallel sends from
-- passing a limit together.
CREATE FUNCTION app_public.guest_receipt_take(p_store_id uuid, p_order_uuid text, p_channel text,
                                              p_recipient text, p_sender text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_to text := CASE WHEN p_channel = 'sms' THEN regexp_replace(coalesce(p_recipient, ''), '\D', '', 'g')
                    ELSE lower(btrim(coalesce(p_recipient, ''))) END;
  v_sender text := coalesce(p_sender, '');
BEGIN
  IF v_to = '' THEN
    RETURN 'no recipient';
  END IF;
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
      WHERE store_id = p_store_id AND created_at > now() - interval '1 day') >= 200 THEN
    RETURN 'too many messages from this store today';
  END IF;
  IF (SELECT count(*) FROM app_public.guest_receipt_sends
      WHERE store_id = p_store_id AND sender = v_sender AND created_at > now() - interval '1 day') >= 20 THEN
    RETURN 'too many messages from this sender today';
  END IF;
  INSERT INTO app_public.guest_receipt_sends (store_id, order_uuid, channel, recipient, sender)
  VALUES (p_store_id, p_order_uuid, p_channel, v_to, v_sender);
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_receipt_take(uuid, text, text, text, text) FROM PUBLIC;

-- Guests no longer file receipts: every guest receipt is the one the backend lays out.
-- Members of the store keep their own policy.
DROP POLICY receipts_guest_add ON storage.objects;
DROP POLICY receipts_signed_in_guest_add ON storage.objects;
DROP POLICY receipts_guest_own_insert ON storage.objects;
DROP POLICY receipts_signed_in_guest_own_insert ON storage.objects;
