-- A row too large for a notification is announced by its whole primary key (not only
-- an "id" column), so the gateway can re-read it on any table. A key that is itself
-- too large is not announced rather than failing the write.
CREATE OR REPLACE FUNCTION realtime.notify_change() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  rec jsonb;
  msg text;
  keys jsonb;
BEGIN
  IF TG_OP = 'DELETE' THEN
    rec := to_jsonb(OLD);
  ELSE
    rec := to_jsonb(NEW);
  END IF;
  msg := jsonb_build_object('schema', TG_TABLE_SCHEMA, 'table', TG_TABLE_NAME, 'type', TG_OP,
                            'commit_timestamp', now(), 'record', rec)::text;
  IF octet_length(msg) > 7500 THEN
    SELECT coalesce(jsonb_object_agg(a.attname, rec -> a.attname::text), '{}'::jsonb) INTO keys
      FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey)
     WHERE i.indrelid = TG_RELID AND i.indisprimary;
    msg := jsonb_build_object('schema', TG_TABLE_SCHEMA, 'table', TG_TABLE_NAME, 'type', TG_OP,
                              'commit_timestamp', now(), 'truncated', true, 'record', keys)::text;
    IF octet_length(msg) > 7500 THEN
      RAISE WARNING 'realtime: key of a % row on %.% too large to announce', TG_OP, TG_TABLE_SCHEMA, TG_TABLE_NAME;
      RETURN NULL;
    END IF;
  END IF;
  PERFORM pg_notify('kestrio_realtime', msg);
  RETURN NULL;
END
$$;
