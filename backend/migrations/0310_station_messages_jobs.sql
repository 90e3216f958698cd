-- Messages between the stations of a store, and the kitchen-display and remote print
-- jobs; each new or changed row is announced to the station it is addressed to.
CREATE TABLE app_public.msg_tb (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  from_station text NOT NULL,
  to_station text NOT NULL,
  type text NOT NULL,
  header jsonb NOT NULL DEFAULT '{}'::jsonb,
  payload jsonb,
  status text,
  seq bigserial,
  created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX msg_tb_to_station ON app_public.msg_tb (store_id, to_station, type, seq DESC);

ALTER TABLE app_public.msg_tb ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT ON app_public.msg_tb TO authenticated;
-- The insert draws seq from the column's sequence, so members need it too.
GRANT USAGE ON SEQUENCE app_public.msg_tb_seq_seq TO authenticated;
GRANT ALL ON app_public.msg_tb TO service_role;
CREATE POLICY msg_tb_member ON app_public.msg_tb FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id)) WITH CHECK (app_public.is_store_member(store_id));

CREATE FUNCTION app_public.msg_tb_event() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.append_store_event(NEW.store_id, 'insert', 'msg', NEW.id,
                                        NEW.store_id::text || ':' || NEW.to_station, NEW.seq,
                                        jsonb_build_object('type', NEW.type, 'id', NEW.id, 'header', NEW.header));
  RETURN NEW;
END
$$;
CREATE TRIGGER msg_tb_event AFTER INSERT ON app_public.msg_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.msg_tb_event();

-- attempts and last_error belong to print jobs: an unreachable printer leaves the job
-- for another try instead of marking it done, and the sender can see why it failed.
CREATE TABLE app_public.kds_jobs (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  order_id text,
  station_id text NOT NULL,
  y_m_d text,
  daily_seq integer DEFAULT 0,
  job_type text NOT NULL,
  status text NOT NULL DEFAULT 'pending'
    CHECK (status IN ('pending', 'printing', 'preparing', 'ready', 'served', 'cancelled', 'failed')),
  items jsonb,
  order_type text,
  table_no text,
  guest_name text,
  attempts integer NOT NULL DEFAULT 0,
  last_error text,
  created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  updated_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX kds_jobs_station ON app_public.kds_jobs (store_id, station_id, status, created_at);

ALTER TABLE app_public.kds_jobs ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.kds_jobs TO authenticated;
GRANT ALL ON app_public.kds_jobs TO service_role;
CREATE POLICY kds_jobs_member ON app_public.kds_jobs FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id)) WITH CHECK (app_public.is_store_member(store_id));

CREATE FUNCTION app_public.kds_jobs_event() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM app_public.append_store_event(OLD.store_id, 'delete', 'kds_job', OLD.id,
                                          OLD.store_id::text || ':' || OLD.station_id, NULL,
                                          jsonb_build_object('job_type', OLD.job_type, 'status', OLD.status));
    RETURN OLD;
  END IF;
  PERFORM app_public.append_store_event(NEW.store_id, lower(TG_OP), 'kds_job', NEW.id,
                                        NEW.store_id::text || ':' || NEW.station_id, NULL,
                                        jsonb_build_object('job_type', NEW.job_type, 'status', NEW.status));
  RETURN NEW;
END
$$;
CREATE TRIGGER kds_jobs_event AFTER INSERT OR UPDATE OR DELETE ON app_public.kds_jobs
  FOR EACH ROW EXECUTE FUNCTION app_public.kds_jobs_event();

-- Takes a pending print job for the calling station: only one caller wins, so a job
-- announced twice (start-up read and insert event, or a back-filled repeat) prints once.
CREATE FUNCTION app_public.claim_print_job(p_job_id text, p_station text)
RETURNS SETOF app_public.kds_jobs
LANGUAGE sql AS $$
  UPDATE app_public.kds_jobs
     SET status = 'printing', attempts = attempts + 1, updated_at = clock_timestamp()
   WHERE id = p_job_id AND station_id = p_station AND status = 'pending'
     AND job_type IN ('receipt', 'kitchen', 'pack')
  RETURNING *
$$;

-- Ends a claimed print job: served, back to pending for another try, or failed once
-- p_max_attempts tries have been used.
CREATE FUNCTION app_public.finish_print_job(p_job_id text, p_ok boolean, p_error text, p_max_attempts int DEFAULT 3)
RETURNS SETOF app_public.kds_jobs
LANGUAGE sql AS $$
  UPDATE app_public.kds_jobs
     SET status = CASE WHEN p_ok THEN 'served'
                       WHEN attempts >= greatest(coalesce(p_max_attempts, 3), 1) THEN 'failed'
                       ELSE 'pending' END,
         last_error = CASE WHEN p_ok THEN NULL ELSE p_error END,
         updated_at = clock_timestamp()
   WHERE id = p_job_id AND status = 'printing'
  RETURNING *
$$;
REVOKE EXECUTE ON FUNCTION app_public.claim_print_job(text, text), app_public.finish_print_job(text, boolean, text, int)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.claim_print_job(text, text), app_public.finish_print_job(text, boolean, text, int)
  TO authenticated, service_role;
