-- A print job that finally failed is announced to the whole store as well, with the
-- station that tried it and why: the station that queued it listens to the store's own
-- key (not to the target's) and would otherwise believe the job printed.
CREATE OR REPLACE FUNCTION app_public.kds_jobs_event() RETURNS trigger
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
  IF TG_OP = 'UPDATE' AND NEW.status = 'failed' AND OLD.status IS DISTINCT FROM 'failed'
     AND NEW.job_type IN ('receipt', 'kitchen', 'pack') THEN
    PERFORM app_public.append_store_event(NEW.store_id, 'update', 'kds_job', NEW.id, NEW.store_id::text, NULL,
                                          jsonb_build_object('job_type', NEW.job_type, 'status', NEW.status,
                                                             'station_id', NEW.station_id,
                                                             'last_error', NEW.last_error));
  END IF;
  RETURN NEW;
END
$$;
