-- Orders of a store: one row per order with its whole record in `data`, saved by the
-- stations with a version check; order_facts is the reporting view of each order's
-- `data.facts`, kept in step by a trigger; daily ticket numbers come from a counter
-- per store and series.
CREATE TABLE app_public.order_tb (
  id text PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  y_m_d text NOT NULL,
  kind text,
  source text,
  type text,
  status text NOT NULL DEFAULT 'PENDING',
  daily_seq integer,
  version integer NOT NULL DEFAULT 1,
  data jsonb NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX order_tb_store_day ON app_public.order_tb (store_id, y_m_d);

ALTER TABLE app_public.order_tb ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.order_tb TO authenticated;
GRANT ALL ON app_public.order_tb TO service_role;
CREATE POLICY order_tb_member ON app_public.order_tb FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id)) WITH CHECK (app_public.is_store_member(store_id));

CREATE TABLE app_public.order_facts (
  order_id text PRIMARY KEY REFERENCES app_public.order_tb (id) ON DELETE CASCADE,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  y_m_d text NOT NULL,
  daily_seq integer,
  kind text,
  source text,
  grand_total numeric,
  facts jsonb NOT NULL DEFAULT '{}'::jsonb,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX order_facts_store_seq ON app_public.order_facts (store_id, daily_seq, created_at);

ALTER TABLE app_public.order_facts ENABLE ROW LEVEL SECURITY;
-- Written by the order trigger alone; members read.
GRANT SELECT ON app_public.order_facts TO authenticated;
GRANT ALL ON app_public.order_facts TO service_role;
CREATE POLICY order_facts_member ON app_public.order_facts FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));

CREATE FUNCTION app_public.order_tb_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_total numeric;
BEGIN
  IF TG_OP = 'DELETE' THEN
    -- No payload: the stations drop the order.
    PERFORM app_public.append_store_event(OLD.store_id, 'delete', 'order_state', OLD.id, OLD.store_id::text,
                                          OLD.version, NULL);
    RETURN OLD;
  END IF;
  BEGIN
    v_total := nullif(NEW.data #>> '{facts,grand_total}', '')::numeric;
  EXCEPTION WHEN others THEN
    v_total := NULL;
  END;
  INSERT INTO app_public.order_facts AS f (order_id, store_id, y_m_d, daily_seq, kind, source, grand_total, facts,
                                           created_at, updated_at)
  VALUES (NEW.id, NEW.store_id, NEW.y_m_d, NEW.daily_seq, NEW.kind, NEW.source, v_total,
          coalesce(NEW.data -> 'facts', '{}'::jsonb), NEW.created_at, now())
  ON CONFLICT (order_id) DO UPDATE SET
    y_m_d = EXCLUDED.y_m_d, daily_seq = EXCLUDED.daily_seq, kind = EXCLUDED.kind, source = EXCLUDED.source,
    grand_total = EXCLUDED.grand_total, facts = EXCLUDED.facts, updated_at = now();
  PERFORM app_public.append_store_event(NEW.store_id, lower(TG_OP), 'order_state', NEW.id, NEW.store_id::text,
                                        NEW.version,
                                        jsonb_build_object('id', NEW.id, 'version', NEW.version,
                                                           'status', NEW.status, 'daily_seq', NEW.daily_seq,
                                                           'station', NEW.data ->> 'station'));
  RETURN NEW;
END
$$;
CREATE TRIGGER order_tb_changed AFTER INSERT OR UPDATE OR DELETE ON app_public.order_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.order_tb_changed();

-- Stores the row when the stored version is the one the station expects (no row and no
-- expectation: a new order) and answers {ok, row}; on a mismatch it answers the current
-- row with ok false. The new version is written into data.version as well, since other
-- stations take their next expectation from there.
CREATE FUNCTION app_public.upsert_order_if_version(p_row jsonb, p_expected_version integer)
RETURNS jsonb
LANGUAGE plpgsql SECURITY INVOKER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_id text := p_row ->> 'id';
  v_store uuid := (p_row ->> 'store_id')::uuid;
  v_cur app_public.order_tb;
  v_new app_public.order_tb;
BEGIN
  IF v_id IS NULL OR v_id = '' OR p_row -> 'data' IS NULL OR jsonb_typeof(p_row -> 'data') <> 'object' THEN
    RAISE EXCEPTION 'order row needs id and data' USING ERRCODE = '22023';
  END IF;
  IF NOT app_public.is_store_member(v_store) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;

  SELECT * INTO v_cur FROM app_public.order_tb WHERE id = v_id FOR UPDATE;
  IF NOT FOUND THEN
    IF p_expected_version IS NOT NULL THEN
      RETURN jsonb_build_object('ok', false, 'row', NULL);
    END IF;
    INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, status, daily_seq, version, data)
    VALUES (v_id, v_store, p_row ->> 'y_m_d', p_row ->> 'kind', p_row ->> 'source', p_row ->> 'type',
            coalesce(p_row ->> 'status', 'PENDING'), (p_row ->> 'daily_seq')::numeric::integer, 1,
            jsonb_set(p_row -> 'data', '{version}', '1'::jsonb))
    ON CONFLICT (id) DO NOTHING
    RETURNING * INTO v_new;
    IF FOUND THEN
      RETURN jsonb_build_object('ok', true, 'row', to_jsonb(v_new));
    END IF;
    -- Another station inserted it first.
    SELECT * INTO v_cur FROM app_public.order_tb WHERE id = v_id FOR UPDATE;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'order id is taken' USING ERRCODE = '42501';
    END IF;
  END IF;

  IF v_cur.store_id <> v_store OR p_expected_version IS NULL OR v_cur.version <> p_expected_version THEN
    RETURN jsonb_build_object('ok', false, 'row', to_jsonb(v_cur));
  END IF;

  UPDATE app_public.order_tb SET
    y_m_d = p_row ->> 'y_m_d', kind = p_row ->> 'kind', source = p_row ->> 'source', type = p_row ->> 'type',
    status = coalesce(p_row ->> 'status', 'PENDING'), daily_seq = (p_row ->> 'daily_seq')::numeric::integer,
    version = v_cur.version + 1,
    data = jsonb_set(p_row -> 'data', '{version}', to_jsonb(v_cur.version + 1)),
    updated_at = now()
  WHERE id = v_id
  RETURNING * INTO v_new;
  RETURN jsonb_build_object('ok', true, 'row', to_jsonb(v_new));
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.upsert_order_if_version(jsonb, integer) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.upsert_order_if_version(jsonb, integer) TO authenticated, service_role;

CREATE TABLE app_public.daily_seq_counters (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  series text NOT NULL,
  last_seq integer NOT NULL,
  PRIMARY KEY (store_id, series)
);
ALTER TABLE app_public.daily_seq_counters ENABLE ROW LEVEL SECURITY;
GRANT ALL ON app_public.daily_seq_counters TO service_role;

-- The next number of a series: the row lock of the upsert makes concurrent callers
-- take turns, so no number is handed out twice.
CREATE FUNCTION app_public.next_daily_seq(p_store_id uuid, p_y_m_d text, p_start integer)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_seq integer;
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  INSERT INTO app_public.daily_seq_counters AS c (store_id, series, last_seq)
  VALUES (p_store_id, coalesce(p_y_m_d, ''), coalesce(p_start, 1))
  ON CONFLICT (store_id, series) DO UPDATE SET last_seq = c.last_seq + 1
  RETURNING last_seq INTO v_seq;
  RETURN v_seq;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.next_daily_seq(uuid, text, integer) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.next_daily_seq(uuid, text, integer) TO authenticated, service_role;

CREATE FUNCTION app_public.fetch_today_all_orders(p_store_id uuid, p_y_m_d text)
RETURNS SETOF app_public.order_tb
LANGUAGE sql STABLE SECURITY INVOKER SET search_path = app_public, pg_temp AS $$
  SELECT * FROM app_public.order_tb WHERE store_id = p_store_id AND y_m_d = p_y_m_d ORDER BY created_at
$$;

CREATE FUNCTION app_public.fetch_live_orders(p_store_id uuid, p_y_m_d text)
RETURNS SETOF app_public.order_tb
LANGUAGE sql STABLE SECURITY INVOKER SET search_path = app_public, pg_temp AS $$
  SELECT * FROM app_public.order_tb
  -- Compared as JSON: the text "true" is not open, as the stations read it.
  WHERE store_id = p_store_id AND y_m_d = p_y_m_d AND (data -> 'open') IN ('true'::jsonb, '1'::jsonb)
  ORDER BY created_at
$$;
REVOKE EXECUTE ON FUNCTION app_public.fetch_today_all_orders(uuid, text), app_public.fetch_live_orders(uuid, text)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.fetch_today_all_orders(uuid, text), app_public.fetch_live_orders(uuid, text)
  TO authenticated, service_role;
