-- A store's published settings snapshot for other stores to import: one row per source
-- store. Only the source store's members see, write or remove their row (the passcode
-- included); another store reaches the payload only through fetch_store_share with the
-- passcode, and a caller who keeps guessing is refused for an hour.
CREATE TABLE app_public.store_shares (
  source_store_id uuid PRIMARY KEY REFERENCES app_public.stores (id) ON DELETE CASCADE,
  name text NOT NULL,
  passcode text NOT NULL CHECK (passcode <> ''),
  payload jsonb NOT NULL DEFAULT '{}'::jsonb,
  shared_at timestamptz NOT NULL DEFAULT now(),
  shared_by uuid REFERENCES auth.users (id) ON DELETE SET NULL
);

ALTER TABLE app_public.store_shares ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.store_shares TO authenticated;
GRANT ALL ON app_public.store_shares TO service_role;
CREATE POLICY store_shares_own ON app_public.store_shares FOR ALL TO authenticated
  USING (app_public.is_store_member(source_store_id))
  WITH CHECK (app_public.is_store_member(source_store_id));

-- Failed passcodes per caller and source store; nobody reads them but the procedure.
CREATE TABLE app_public.store_share_attempts (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  caller uuid NOT NULL,
  source_store_id uuid NOT NULL,
  attempted_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX store_share_attempts_caller ON app_public.store_share_attempts (caller, source_store_id, attempted_at);
ALTER TABLE app_public.store_share_attempts ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.store_share_attempts FROM anon, authenticated;
GRANT ALL ON app_public.store_share_attempts TO service_role;

-- Compares two passcodes in time that does not depend on where they differ: the
-- digests have one length, and every byte is looked at.
CREATE FUNCTION app_public.store_share_codes_equal(p_given text, p_stored text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  a bytea := sha256(convert_to(coalesce(p_given, ''), 'UTF8'));
  b bytea := sha256(convert_to(coalesce(p_stored, ''), 'UTF8'));
  diff integer := 0;
BEGIN
  FOR i IN 0 .. length(a) - 1 LOOP
    diff := diff | (get_byte(a, i) # get_byte(b, i));
  END LOOP;
  RETURN diff = 0;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.store_share_codes_equal(text, text) FROM PUBLIC, anon, authenticated;

-- The share's payload when the source store has one and the passcode matches, else
-- null (also for a malformed store id). After ten failures of the caller for that store
-- within an hour it answers null without comparing.
CREATE FUNCTION app_public.fetch_store_share(p_source_store_id text, p_passcode text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_caller uuid := auth.uid();
  v_store uuid;
  v_row app_public.store_shares%ROWTYPE;
  v_failures integer;
BEGIN
  IF v_caller IS NULL THEN
    RETURN NULL;
  END IF;
  IF p_source_store_id IS NULL
     OR p_source_store_id !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' THEN
    RETURN NULL;
  END IF;
  v_store := p_source_store_id::uuid;
  SELECT count(*) INTO v_failures FROM app_public.store_share_attempts
   WHERE caller = v_caller AND source_store_id = v_store AND attempted_at > now() - interval '1 hour';
  IF v_failures >= 10 THEN
    RETURN NULL;
  END IF;
  SELECT * INTO v_row FROM app_public.store_shares WHERE source_store_id = v_store;
  IF FOUND AND app_public.store_share_codes_equal(p_passcode, v_row.passcode) THEN
    RETURN v_row.payload;
  END IF;
  INSERT INTO app_public.store_share_attempts (caller, source_store_id) VALUES (v_caller, v_store);
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.fetch_store_share(text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.fetch_store_share(text, text) TO authenticated, service_role;
