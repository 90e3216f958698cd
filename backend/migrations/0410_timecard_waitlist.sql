-- Time cards and the waitlist of a store's business day. Every write is announced to
-- the whole store, so each station re-reads its day's rows.

-- One row per store, employee and business date; `data` holds the day's clock entries
-- and the employee's cashier tip. Stations write the whole row on that key.
CREATE TABLE app_public.timecard_day (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  employee_id text NOT NULL,
  y_m_d text NOT NULL,
  filter_key text,
  data jsonb NOT NULL DEFAULT '{}'::jsonb,
  status text DEFAULT 'open',
  source text DEFAULT 'pos',
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (store_id, employee_id, y_m_d)
);
CREATE INDEX timecard_day_store_day ON app_public.timecard_day (store_id, y_m_d);

CREATE FUNCTION app_public.timecard_day_stamp() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.updated_at := now();
  RETURN NEW;
END
$$;
CREATE TRIGGER timecard_day_stamp BEFORE UPDATE ON app_public.timecard_day
  FOR EACH ROW EXECUTE FUNCTION app_public.timecard_day_stamp();

ALTER TABLE app_public.timecard_day ENABLE ROW LEVEL SECURITY;
-- Stations upsert whole rows; nothing on a station deletes one.
GRANT SELECT, INSERT, UPDATE ON app_public.timecard_day TO authenticated;
GRANT ALL ON app_public.timecard_day TO service_role;
CREATE POLICY timecard_day_member ON app_public.timecard_day FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id)) WITH CHECK (app_public.is_store_member(store_id));

-- The stations re-read the whole day, so the payload only names the row.
CREATE FUNCTION app_public.timecard_day_event() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM app_public.append_store_event(OLD.store_id, 'delete', 'timecard', OLD.employee_id, OLD.store_id::text,
                                          NULL, jsonb_build_object('employee_id', OLD.employee_id, 'y_m_d', OLD.y_m_d));
    RETURN OLD;
  END IF;
  PERFORM app_public.append_store_event(NEW.store_id, lower(TG_OP), 'timecard', NEW.employee_id, NEW.store_id::text,
                                        NULL, jsonb_build_object('employee_id', NEW.employee_id, 'y_m_d', NEW.y_m_d));
  RETURN NEW;
END
$$;
CREATE TRIGGER timecard_day_event AFTER INSERT OR UPDATE OR DELETE ON app_public.timecard_day
  FOR EACH ROW EXECUTE FUNCTION app_public.timecard_day_event();

-- One party waiting for a table. Only WAITING changes, to one of the three final states.
CREATE TABLE app_public.waitlist_tb (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  y_m_d text NOT NULL,
  name text NOT NULL,
  phone text NOT NULL,
  party_size integer NOT NULL CHECK (party_size BETWEEN 1 AND 20),
  status text NOT NULL DEFAULT 'WAITING' CHECK (status IN ('WAITING', 'SEATED', 'CANCELLED', 'NO_SHOW')),
  notes text,
  -- Minutes quoted to the guest; no station sets it yet.
  quoted_wait integer,
  -- clock_timestamp: entries added in one transaction still list in the order they came.
  created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  -- The station's local time, as it writes it.
  seated_at text
);
CREATE INDEX waitlist_tb_store_day ON app_public.waitlist_tb (store_id, y_m_d, created_at);

ALTER TABLE app_public.waitlist_tb ENABLE ROW LEVEL SECURITY;
-- Entries are added and change status; none is deleted from a station.
GRANT SELECT, INSERT, UPDATE ON app_public.waitlist_tb TO authenticated;
GRANT ALL ON app_public.waitlist_tb TO service_role;
CREATE POLICY waitlist_tb_member ON app_public.waitlist_tb FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id)) WITH CHECK (app_public.is_store_member(store_id));

CREATE FUNCTION app_public.waitlist_tb_event() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM app_public.append_store_event(OLD.store_id, 'delete', 'waitlist', OLD.id, OLD.store_id::text, NULL,
                                          jsonb_build_object('y_m_d', OLD.y_m_d, 'status', OLD.status));
    RETURN OLD;
  END IF;
  PERFORM app_public.append_store_event(NEW.store_id, lower(TG_OP), 'waitlist', NEW.id, NEW.store_id::text, NULL,
                                        jsonb_build_object('y_m_d', NEW.y_m_d, 'status', NEW.status));
  RETURN NEW;
END
$$;
CREATE TRIGGER waitlist_tb_event AFTER INSERT OR UPDATE OR DELETE ON app_public.waitlist_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.waitlist_tb_event();
