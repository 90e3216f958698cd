-- Station messages are kept for a day. A receiver reads a message by id when its event
-- arrives (a reconnect back-fills only minutes), and a customer display starting up
-- reads the newest message addressed to it, whatever its age. So each new message takes
-- away the messages of its station and type older than a day, the newest always staying;
-- the table holds a day of messages per station instead of every display update ever.
CREATE FUNCTION app_public.msg_tb_prune() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  DELETE FROM app_public.msg_tb m
   WHERE m.store_id = NEW.store_id AND m.to_station = NEW.to_station AND m.type = NEW.type
     AND m.seq < NEW.seq AND m.created_at < clock_timestamp() - interval '1 day';
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION app_public.msg_tb_prune() FROM PUBLIC;
CREATE TRIGGER msg_tb_prune AFTER INSERT ON app_public.msg_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.msg_tb_prune();

-- What the table already holds: older than a day and not the newest of its station and type.
DELETE FROM app_public.msg_tb m
 WHERE m.created_at < clock_timestamp() - interval '1 day'
   AND EXISTS (SELECT 1 FROM app_public.msg_tb n
                WHERE n.store_id = m.store_id AND n.to_station = m.to_station AND n.type = m.type
                  AND n.seq > m.seq);
