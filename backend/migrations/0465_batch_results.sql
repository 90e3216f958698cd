-- One row per terminal and batch close run of the terminal register (or the reports'
-- batch page): who closed, on which business date, and the terminal's answer.
CREATE TABLE app_public.batch_results (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  station_id text NOT NULL,
  y_m_d text NOT NULL,
  batch_date text NOT NULL,
  data jsonb NOT NULL DEFAULT '{}'::jsonb,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX batch_results_store_day ON app_public.batch_results (store_id, y_m_d);

-- The time stamp is the backend's own, whatever a station sends.
CREATE FUNCTION app_public.batch_results_stamp() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.created_at := now();
  RETURN NEW;
END
$$;
CREATE TRIGGER batch_results_stamp BEFORE INSERT ON app_public.batch_results
  FOR EACH ROW EXECUTE FUNCTION app_public.batch_results_stamp();

ALTER TABLE app_public.batch_results ENABLE ROW LEVEL SECURITY;
-- Stations add rows and read them back; a result is never changed or removed by one.
GRANT SELECT, INSERT ON app_public.batch_results TO authenticated;
GRANT ALL ON app_public.batch_results TO service_role;
CREATE POLICY batch_results_read ON app_public.batch_results FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));
CREATE POLICY batch_results_insert ON app_public.batch_results FOR INSERT TO authenticated
  WITH CHECK (app_public.is_store_member(store_id));
