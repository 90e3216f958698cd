-- Local-only helpers: the developer outbox that one-time codes and the send-sms and
-- send-email functions write to, and the realtime feed a hosted project gets from
-- logical replication (here: triggers that NOTIFY the gateway).
CREATE SCHEMA IF NOT EXISTS dev;

CREATE TABLE IF NOT EXISTS dev.outbox (
  id bigserial PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  channel text NOT NULL CHECK (channel IN ('email', 'sms')),
  recipient text NOT NULL,
  subject text,
  body text NOT NULL
);
-- What a message was sent for, so the functions can limit guest sends per order.
ALTER TABLE dev.outbox ADD COLUMN IF NOT EXISTS store_id text;
ALTER TABLE dev.outbox ADD COLUMN IF NOT EXISTS order_id text;
REVOKE ALL ON SCHEMA dev FROM PUBLIC;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_publication WHERE pubname = 'supabase_realtime') THEN
    CREATE PUBLICATION supabase_realtime;
  END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS realtime;

-- Sends the changed row (or only its key, when the row is too large for a
-- notification) to the gateway, which then checks each subscriber's access.
CREATE OR REPLACE FUNCTION realtime.notify_change() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  rec jsonb;
  msg text;
BEGIN
  IF TG_OP = 'DELETE' THEN
    rec := to_jsonb(OLD);
  ELSE
    rec := to_jsonb(NEW);
  END IF;
  msg := jsonb_build_object('schema', TG_TABLE_SCHEMA, 'table', TG_TABLE_NAME, 'type', TG_OP,
                            'commit_timestamp', now(), 'record', rec)::text;
  IF octet_length(msg) > 7500 THEN
    msg := jsonb_build_object('schema', TG_TABLE_SCHEMA, 'table', TG_TABLE_NAME, 'type', TG_OP,
                              'commit_timestamp', now(), 'truncated', true,
                              'record', jsonb_build_object('id', rec -> 'id'))::text;
  END IF;
  PERFORM pg_notify('kestrio_realtime', msg);
  RETURN NULL;
END
$$;

-- Attaches the notify trigger to every table in the realtime publication; run by
-- `kestrio-backend migrate` after the migrations.
CREATE OR REPLACE FUNCTION realtime.sync_triggers() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT schemaname, tablename FROM pg_publication_tables WHERE pubname = 'supabase_realtime' LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_trigger tg JOIN pg_class c ON c.oid = tg.tgrelid
                   JOIN pg_namespace n ON n.oid = c.relnamespace
                   WHERE tg.tgname = 'kestrio_realtime_notify' AND n.nspname = t.schemaname
                     AND c.relname = t.tablename) THEN
      EXECUTE format('CREATE TRIGGER kestrio_realtime_notify AFTER INSERT OR UPDATE OR DELETE ON %I.%I '
                     'FOR EACH ROW EXECUTE FUNCTION realtime.notify_change()', t.schemaname, t.tablename);
    END IF;
  END LOOP;
END
$$;
