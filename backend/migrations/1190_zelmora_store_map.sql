-- Which store (and station) takes the orders of a Zelmora restaurant. Members of the
-- store's organisation read and upsert their rows; a Zelmora store id already mapped to
-- another organisation's store stays theirs (the conflicting row is not visible, so its
-- update is refused).
CREATE TABLE app_public.zelmora_store_map (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  zelmora_store_id text NOT NULL UNIQUE CHECK (zelmora_store_id <> ''),
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  station_id text,
  is_active boolean NOT NULL DEFAULT true,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX zelmora_store_map_store ON app_public.zelmora_store_map (store_id);

ALTER TABLE app_public.zelmora_store_map ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE ON app_public.zelmora_store_map TO authenticated;
GRANT ALL ON app_public.zelmora_store_map TO service_role;
CREATE POLICY zelmora_store_map_own ON app_public.zelmora_store_map FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id))
  WITH CHECK (app_public.is_store_member(store_id));
