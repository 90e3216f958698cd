-- The store event feed: the backend appends a row whenever something changes that
-- the other stations of a store must hear about; stations subscribe to inserts for
-- their filter keys ("<storeId>" for the whole store, "<storeId>:<station>").
CREATE TABLE app_public.store_events (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  event_type text NOT NULL CHECK (event_type IN ('insert', 'update', 'delete')),
  entity_type text NOT NULL,
  entity_id text NOT NULL,
  filter_key text NOT NULL,
  cloud_rev bigint,
  triggered_by text,
  created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  payload jsonb
);
CREATE INDEX store_events_store_time ON app_public.store_events (store_id, created_at);
CREATE INDEX store_events_filter_key ON app_public.store_events (filter_key);

ALTER TABLE app_public.store_events ENABLE ROW LEVEL SECURITY;
-- Rows are written by the backend's triggers alone; members only read them.
GRANT SELECT ON app_public.store_events TO authenticated;
GRANT ALL ON app_public.store_events TO service_role;
CREATE POLICY store_events_member ON app_public.store_events FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));

ALTER PUBLICATION supabase_realtime ADD TABLE app_public.store_events;

-- Appends one event row; security definer so the writing trigger does not need
-- an insert policy for the caller.
CREATE FUNCTION app_public.append_store_event(p_store_id uuid, p_event_type text, p_entity_type text,
                                              p_entity_id text, p_filter_key text, p_cloud_rev bigint,
                                              p_payload jsonb)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key, cloud_rev,
                                       triggered_by, payload)
  VALUES (p_store_id, p_event_type, p_entity_type, p_entity_id, coalesce(p_filter_key, p_store_id::text),
          p_cloud_rev, coalesce(auth.email(), auth.uid()::text), p_payload)
$$;
REVOKE EXECUTE ON FUNCTION app_public.append_store_event(uuid, text, text, text, text, bigint, jsonb)
  FROM PUBLIC, anon, authenticated;

-- Every write of a settings row is announced to the whole store with its new
-- revision; the payload stays empty because stations pull the row themselves.
CREATE FUNCTION app_public.store_settings_event() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM app_public.append_store_event(OLD.store_id, 'delete', 'settings', OLD.id, OLD.store_id::text,
                                          OLD.cloud_rev, NULL);
    RETURN OLD;
  END IF;
  PERFORM app_public.append_store_event(NEW.store_id, lower(TG_OP), 'settings', NEW.id, NEW.store_id::text,
                                        NEW.cloud_rev, NULL);
  RETURN NEW;
END
$$;
CREATE TRIGGER store_settings_event AFTER INSERT OR UPDATE OR DELETE ON app_public.store_settings
  FOR EACH ROW EXECUTE FUNCTION app_public.store_settings_event();

-- Back-fill after a reconnect: the events of one store since a time (exclusive),
-- oldest first, optionally of one entity type. Runs with the caller's rights.
CREATE FUNCTION app_public.get_store_events(p_store_id uuid, p_since timestamptz, p_limit int DEFAULT 100,
                                            p_entity_type text DEFAULT NULL)
RETURNS SETOF app_public.store_events
LANGUAGE sql STABLE AS $$
  SELECT * FROM app_public.store_events e
  WHERE e.store_id = p_store_id AND e.created_at > p_since
    AND (p_entity_type IS NULL OR e.entity_type = p_entity_type)
  ORDER BY e.created_at, e.id
  LIMIT least(greatest(coalesce(p_limit, 100), 0), 1000)
$$;
GRANT EXECUTE ON FUNCTION app_public.get_store_events(uuid, timestamptz, int, text) TO authenticated, service_role;
REVOKE EXECUTE ON FUNCTION app_public.get_store_events(uuid, timestamptz, int, text) FROM PUBLIC, anon;
