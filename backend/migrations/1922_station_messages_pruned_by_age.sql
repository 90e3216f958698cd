-- The prune of each new station message walked its station's whole day of that type
-- (the index gave the station and type in sequence order; the age was checked row by
-- row): an insert cost grew with the day. The messages of a station and type are now
-- also indexed by age, so the prune reads only the messages past the day, and at most a
-- hundred of those per insert; a backlog goes over the next inserts. The new message
-- itself always stays, whatever time it names.
CREATE INDEX msg_tb_station_age ON app_public.msg_tb (store_id, to_station, type, created_at);

CREATE OR REPLACE FUNCTION app_public.msg_tb_prune() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  -- A value, not clock_timestamp() itself: only a value bounds the index's range.
  v_before timestamptz := clock_timestamp() - interval '1 day';
BEGIN
  DELETE FROM app_public.msg_tb m
   WHERE m.ctid = ANY (ARRAY(
     SELECT o.ctid FROM app_public.msg_tb o
      WHERE o.store_id = NEW.store_id AND o.to_station = NEW.to_station AND o.type = NEW.type
        AND o.created_at < v_before AND o.id <> NEW.id
      ORDER BY o.created_at
      LIMIT 100));
  RETURN NULL;
END
$$;
