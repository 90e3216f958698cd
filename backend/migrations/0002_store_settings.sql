-- The store's settings documents, one row per store and key. The backend keeps
-- cloud_rev, updated_at and updated_by; the stations only read them back.
CREATE TABLE app_public.store_settings (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  id text NOT NULL,
  payload jsonb NOT NULL DEFAULT '{}'::jsonb,
  cloud_rev bigint NOT NULL DEFAULT 1,
  updated_at timestamptz NOT NULL DEFAULT now(),
  updated_by text,
  PRIMARY KEY (store_id, id)
);

-- The revision counts writes, whatever the client sent: last push wins, and every
-- station can tell a newer row by its revision alone.
CREATE FUNCTION app_public.store_settings_stamp() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE' THEN
    NEW.cloud_rev := OLD.cloud_rev + 1;
  ELSE
    NEW.cloud_rev := 1;
  END IF;
  NEW.updated_at := now();
  NEW.updated_by := coalesce(auth.email(), auth.uid()::text, NEW.updated_by);
  RETURN NEW;
END
$$;
CREATE TRIGGER store_settings_stamp BEFORE INSERT OR UPDATE ON app_public.store_settings
  FOR EACH ROW EXECUTE FUNCTION app_public.store_settings_stamp();

ALTER TABLE app_public.store_settings ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.store_settings TO authenticated;
GRANT ALL ON app_public.store_settings TO service_role;

CREATE POLICY store_settings_member ON app_public.store_settings FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id)) WITH CHECK (app_public.is_store_member(store_id));
