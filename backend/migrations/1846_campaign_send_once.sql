-- A campaign send carries a key of its sender's choosing; the backend keeps each key with
-- the answer it gave, so a send retried after its answer was lost is answered again and
-- sends nothing twice. Only the gateway reads and writes the table.
CREATE TABLE app_public.campaign_sends (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  key text NOT NULL CHECK (char_length(key) BETWEEN 1 AND 100),
  channel text NOT NULL,
  result text,  -- the answer as sent, its keys in their order
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (store_id, key)
);
ALTER TABLE app_public.campaign_sends ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.campaign_sends FROM PUBLIC, anon, authenticated;
GRANT ALL ON app_public.campaign_sends TO service_role;
