-- KitchenHub: which store (and station) takes the orders of a KitchenHub store, and
-- the orders KitchenHub delivered, waiting for that store's station.

-- Members of the store's organisation read and upsert their rows; a KitchenHub store id
-- already mapped to another organisation's store stays theirs (the conflicting row is
-- not visible, so its update is refused).
CREATE TABLE app_public.kh_store_map (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  kh_store_id text NOT NULL UNIQUE CHECK (kh_store_id <> ''),
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  station_id text,
  is_active boolean NOT NULL DEFAULT true,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX kh_store_map_store ON app_public.kh_store_map (store_id);

ALTER TABLE app_public.kh_store_map ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE ON app_public.kh_store_map TO authenticated;
GRANT ALL ON app_public.kh_store_map TO service_role;
CREATE POLICY kh_store_map_own ON app_public.kh_store_map FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id))
  WITH CHECK (app_public.is_store_member(store_id));

-- One KitchenHub order. Only the webhook (service role) inserts; the store's members
-- read the rows and move them from "received" to "fetched".
CREATE TABLE app_public.kh_orders (
  order_id text PRIMARY KEY CHECK (order_id <> ''),
  store_id text NOT NULL,  -- the KitchenHub store id
  kestrio_store_id uuid REFERENCES app_public.stores (id) ON DELETE CASCADE,
  status text NOT NULL DEFAULT 'received' CHECK (status IN ('received', 'fetched')),
  created_at timestamptz NOT NULL DEFAULT now(),
  raw_payload jsonb NOT NULL DEFAULT '{}'::jsonb
);
CREATE INDEX kh_orders_waiting ON app_public.kh_orders (store_id, status, created_at);

ALTER TABLE app_public.kh_orders ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.kh_orders TO authenticated;
GRANT UPDATE (status) ON app_public.kh_orders TO authenticated;
GRANT ALL ON app_public.kh_orders TO service_role;
CREATE POLICY kh_orders_read ON app_public.kh_orders FOR SELECT TO authenticated
  USING (kestrio_store_id IS NOT NULL AND app_public.is_store_member(kestrio_store_id));
CREATE POLICY kh_orders_mark ON app_public.kh_orders FOR UPDATE TO authenticated
  USING (kestrio_store_id IS NOT NULL AND app_public.is_store_member(kestrio_store_id))
  WITH CHECK (kestrio_store_id IS NOT NULL AND app_public.is_store_member(kestrio_store_id));

-- The store comes from the map, never from the sender.
CREATE FUNCTION app_public.kh_orders_fill_store() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  SELECT m.store_id INTO NEW.kestrio_store_id
    FROM app_public.kh_store_map m WHERE m.kh_store_id = NEW.store_id AND m.is_active;
  RETURN NEW;
END
$$;
CREATE TRIGGER kh_orders_fill_store BEFORE INSERT ON app_public.kh_orders
  FOR EACH ROW EXECUTE FUNCTION app_public.kh_orders_fill_store();

-- Each new order is announced to the station the map names (the whole store when it
-- names none), with the row's status.
CREATE FUNCTION app_public.kh_orders_event() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_station text;
BEGIN
  IF NEW.kestrio_store_id IS NULL THEN
    RETURN NEW;
  END IF;
  SELECT nullif(m.station_id, '') INTO v_station
    FROM app_public.kh_store_map m WHERE m.kh_store_id = NEW.store_id;
  PERFORM app_public.append_store_event(NEW.kestrio_store_id, 'insert', 'kh_order', NEW.order_id,
    CASE WHEN v_station IS NULL THEN NEW.kestrio_store_id::text ELSE NEW.kestrio_store_id::text || ':' || v_station END,
    NULL, jsonb_build_object('status', NEW.status));
  RETURN NEW;
END
$$;
CREATE TRIGGER kh_orders_event AFTER INSERT ON app_public.kh_orders
  FOR EACH ROW EXECUTE FUNCTION app_public.kh_orders_event();
