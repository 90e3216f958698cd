-- Guest receipts are receipts: in the store's own name, for an order with lines that the
-- sender placed, and few of them. Every message a guest sends is recorded here; the
-- gateway writes the rows, nobody else reads them.
CREATE TABLE app_public.guest_receipt_sends (
  id bigserial PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  order_uuid text NOT NULL,
  channel text NOT NULL CHECK (channel IN ('sms', 'email')),
  -- An address in lower case, a phone number as its digits: one recipient, however typed.
  recipient text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX guest_receipt_sends_order ON app_public.guest_receipt_sends (order_uuid);
CREATE INDEX guest_receipt_sends_store ON app_public.guest_receipt_sends (store_id, created_at);
CREATE INDEX guest_receipt_sends_recipient ON app_public.guest_receipt_sends (recipient, created_at);
ALTER TABLE app_public.guest_receipt_sends ENABLE ROW LEVEL SECURITY;
GRANT ALL ON app_public.guest_receipt_sends TO service_role;

-- The store's name as its guests see it: the published name, else the store's own.
CREATE FUNCTION app_public.guest_store_name(p_store_id text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(nullif(btrim(o.settings ->> 'store_name'), ''), s.name)
  FROM app_public.stores s LEFT JOIN app_public.online_settings o ON o.store_id = s.id::text
  WHERE s.id::text = p_store_id
$$;
REVOKE ALL ON FUNCTION app_public.guest_store_name(text) FROM PUBLIC;

-- Whether the guest placed this order of the store and it holds lines: its owner, the
-- holder of its secret or of its table's token.
CREATE FUNCTION app_public.guest_placed_order(p_store_id text, p_order_uuid text, p_uid uuid,
                                              p_order_secret text, p_table_token text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM app_public.online_order_tb o
    WHERE o.uuid = p_order_uuid AND o.store_id::text = p_store_id
      AND jsonb_typeof(o.data #> '{data,details}') = 'array' AND jsonb_array_length(o.data #> '{data,details}') > 0
      AND ((p_uid IS NOT NULL AND o.owner_user_id = p_uid)
           OR (coalesce(p_order_secret, '') <> '' AND o.order_secret = p_order_secret)
           OR (o.table_id IS NOT NULL
               AND app_public.guest_table_token_ok(o.store_id::text, o.table_id, p_table_token))))
$$;
REVOKE ALL ON FUNCTION app_public.guest_placed_order(text, text, uuid, text, text) FROM PUBLIC;

-- Records one guest message, or answers why not: at most 3 per order, 4 a day to one
-- recipient (whatever the store) and 200 a day per store. Runs inside the transaction
-- that writes the message; the locks keep parallel sends from passing a limit together.
CREATE FUNCTION app_public.guest_receipt_take(p_store_id uuid, p_order_uuid text, p_channel text,
                                              p_recipient text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_to text := CASE WHEN p_channel = 'sms' THEN regexp_replace(coalesce(p_recipient, ''), '\D', '', 'g')
                    ELSE lower(btrim(coalesce(p_recipient, ''))) END;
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
  INSERT INTO app_public.guest_receipt_sends (store_id, order_uuid, channel, recipient)
  VALUES (p_store_id, p_order_uuid, p_channel, v_to);
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_receipt_take(uuid, text, text, text) FROM PUBLIC;

-- The contact a guest web order's own guest proved by signing in, for the store's
-- stations: order-state notices go there and nowhere the device wrote. Empty when the
-- order has no such guest.
CREATE FUNCTION app_public.guest_order_contact(p_order_uuid text) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(
    (SELECT jsonb_strip_nulls(jsonb_build_object(
              'email', CASE WHEN u.email_confirmed_at IS NOT NULL THEN nullif(btrim(u.email), '') END,
              'phone', CASE WHEN u.phone_confirmed_at IS NOT NULL THEN nullif(btrim(u.phone), '') END))
     FROM app_public.online_order_tb o JOIN auth.users u ON u.id = o.owner_user_id
     WHERE o.uuid = p_order_uuid AND app_public.is_store_member(o.store_id)),
    '{}'::jsonb)
$$;
REVOKE ALL ON FUNCTION app_public.guest_order_contact(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_order_contact(text) TO authenticated, service_role;
