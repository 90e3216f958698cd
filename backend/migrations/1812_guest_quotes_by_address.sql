-- A quote, or a card function's dry run, from a guest without a sign-in is counted by the
-- address it came from as well as by its order: such a caller names a fresh order each
-- time, so its order's window never filled, while the store's ceiling did and refused
-- every other guest. Past the ceiling the store now refuses only addresses it has not
-- quoted in the window; a guest already being served goes on within its own window.
ALTER TABLE app_public.guest_submit_limits DROP CONSTRAINT IF EXISTS guest_submit_limits_name_check;
ALTER TABLE app_public.guest_submit_limits ADD CONSTRAINT guest_submit_limits_name_check
  CHECK (name IN ('order', 'table', 'caller', 'new_orders', 'anonymous_new_orders', 'quote_caller', 'quote_order',
                  'quote_anonymous', 'quote_address'));
INSERT INTO app_public.guest_submit_limits (name, max_rounds, per_seconds) VALUES ('quote_address', 60, 60)
ON CONFLICT (name) DO NOTHING;

ALTER TABLE app_public.guest_quote_rounds ADD COLUMN address text;
CREATE INDEX guest_quote_rounds_address ON app_public.guest_quote_rounds (address, at) WHERE address IS NOT NULL;

DROP FUNCTION app_public.guest_quote_take(uuid, text, text, text);
CREATE FUNCTION app_public.guest_quote_take(p_uid uuid, p_uuid text, p_store_id text, p_table_id text,
                                            p_address text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_key text := CASE WHEN p_uid IS NOT NULL THEN 'user:' || p_uid::text
                     WHEN coalesce(p_table_id, '') <> '' THEN 'table:' || coalesce(p_store_id, '') || ':' || p_table_id
                     ELSE 'order:' || coalesce(p_store_id, '') || ':' || coalesce(p_uuid, '') END;
  v_address text := nullif(btrim(coalesce(p_address, '')), '');
  v_limit app_public.guest_submit_limits;
  v_known boolean;
BEGIN
  -- A caller without a sign-in the store already quoted in the window.
  v_known := p_uid IS NULL AND v_address IS NOT NULL AND EXISTS (
    SELECT 1 FROM app_public.guest_quote_rounds q
     WHERE q.address = v_address AND q.store_id = coalesce(p_store_id, '') AND q.anonymous
       AND q.at > now() - make_interval(secs => (SELECT l.per_seconds FROM app_public.guest_submit_limits l
                                                  WHERE l.name = 'quote_anonymous')));
  FOR v_limit IN SELECT * FROM app_public.guest_submit_limits
                 WHERE name IN ('quote_caller', 'quote_order', 'quote_anonymous', 'quote_address') LOOP
    IF (v_limit.name = 'quote_anonymous' AND p_uid IS NULL AND NOT v_known
        AND (SELECT count(*) FROM app_public.guest_quote_rounds q
              WHERE q.store_id = coalesce(p_store_id, '') AND q.anonymous
                AND q.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'quote_address' AND p_uid IS NULL AND v_address IS NOT NULL
           AND (SELECT count(*) FROM app_public.guest_quote_rounds q
                 WHERE q.address = v_address AND q.anonymous
                   AND q.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'quote_caller' AND (SELECT count(*) FROM app_public.guest_quote_rounds q
          WHERE q.caller_key = v_key AND q.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds)
       OR (v_limit.name = 'quote_order' AND (SELECT count(*) FROM app_public.guest_quote_rounds q
          WHERE q.order_uuid = coalesce(p_uuid, '')
            AND q.at > now() - make_interval(secs => v_limit.per_seconds)) >= v_limit.max_rounds) THEN
      RAISE EXCEPTION 'Please wait a moment before sending again' USING ERRCODE = 'PT429';
    END IF;
  END LOOP;
  INSERT INTO app_public.guest_quote_rounds (store_id, order_uuid, caller_key, anonymous, address)
  VALUES (coalesce(p_store_id, ''), coalesce(p_uuid, ''), v_key, p_uid IS NULL, v_address);
  DELETE FROM app_public.guest_quote_rounds WHERE ctid IN (
    SELECT ctid FROM app_public.guest_quote_rounds
    WHERE at < now() - make_interval(secs => (SELECT max(per_seconds) FROM app_public.guest_submit_limits))
    LIMIT 20);
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_quote_take(uuid, text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_quote_take(uuid, text, text, text, text) TO service_role;
