-- Item sales for the analytics screen: one row per store, day, hour, order kind and
-- source, category and item, and one per modifier sold with that item. The rows are kept
-- up to date by a trigger on the orders (an order's old contribution taken off, its new
-- one added), so a read of a month is an index range of ready rows, page after page,
-- rather than the month's lines summed again for every page. Members read their store's
-- rows and nobody else's; only the trigger writes.
--
-- What counts:
-- - orders whose summary does not mark them voided (facts.order_voided); `y_m_d` is the
--   order's business day and `hour` the summary's hour (none when facts.hour is not a
--   number from 0 to 23), the same rules as order_facts;
-- - lines of the order's own line list (data.details) except notes, separators and lines
--   whose status is VOID or TO_VOID;
-- - a line's modifiers are its `subs` entries except notes, separators, credit entries
--   (line discounts, already taken off the line's sub_total) and void ones, keyed by the
--   modifier's menu id; a modifier is sold once per unit of its line, so its quantity is
--   its count times the line's count and its sales its sub_total times the line's count;
-- - item sales are the line's sub_total less its modifiers' sales, so an item's and its
--   modifiers' sales add up to what the line charged;
-- - quantities are whole units: an order's count for a row is rounded (halves away from
--   zero) before it is added, so a weighed item of 0.4 adds nothing and one of 1.5 adds 2;
-- - order_count is the number of orders behind an item row; modifier rows carry their
--   figures in the mod_* columns, no mod_id on item rows, and 0 in item_qty, item_sales and
--   order_count.
-- Amounts delivered as text or as numbers are both read; anything unreadable counts 0.
-- The helpers name everything by schema and set no search_path, so the planner inlines them.

CREATE FUNCTION app_public.item_rollup_number(p_value jsonb) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN jsonb_typeof(p_value) = 'number' THEN (p_value #>> '{}')::numeric
    WHEN jsonb_typeof(p_value) = 'string' AND btrim(p_value #>> '{}') ~ '^[-+]?([0-9]+(\.[0-9]*)?|\.[0-9]+)$'
      THEN btrim(p_value #>> '{}')::numeric
    ELSE 0
  END
$$;

-- A count of 0 is kept; an absent or unreadable count is one unit.
CREATE FUNCTION app_public.item_rollup_count(p_value jsonb) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_value IS NULL OR jsonb_typeof(p_value) = 'null' THEN 1
              ELSE app_public.item_rollup_number(p_value) END
$$;

-- A modifier entry that counts: not a note, separator, credit entry (a line discount,
-- already taken off the line's sub_total) or void, and with a menu id.
CREATE FUNCTION app_public.item_rollup_mod_counted(p_sub jsonb) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT jsonb_typeof(p_sub) = 'object'
     AND coalesce(nullif(p_sub ->> 'menu_id', ''), p_sub ->> 'id', '') <> ''
     AND upper(coalesce(p_sub ->> 'kind', '')) NOT IN ('NOTE', 'SEPARATOR', 'DISC')
     AND upper(coalesce(p_sub ->> 'type', 'DEBIT')) <> 'CREDIT'
     AND upper(coalesce(p_sub ->> 'status', '')) NOT IN ('VOID', 'TO_VOID')
$$;

-- What one order adds to the rollup: one row per item key and one per modifier key.
CREATE FUNCTION app_public.item_rollup_of(p_store uuid, p_ymd text, p_kind text, p_source text, p_data jsonb)
RETURNS TABLE (store_id uuid, y_m_d text, hour integer, order_kind text, order_source text, cat_id text,
               item_id text, item_name text, mod_id text, mod_name text, item_qty integer, item_sales numeric,
               mod_qty integer, mod_sales numeric, order_count integer)
LANGUAGE sql IMMUTABLE AS $$
  WITH facts AS (
    SELECT CASE WHEN jsonb_typeof(p_data #> '{facts,hour}') = 'number'
                 AND (p_data #>> '{facts,hour}')::numeric >= 0 AND (p_data #>> '{facts,hour}')::numeric < 24
                THEN trunc((p_data #>> '{facts,hour}')::numeric)::integer END AS hour,
           coalesce(p_data #>> '{facts,order_voided}', '') = 'true' AS voided
  ),
  lines AS (
    SELECT coalesce(l.line ->> 'cat_id', '') AS cat_id,
           coalesce(l.line ->> 'item_id', '') AS item_id,
           coalesce(l.line ->> 'name', '') AS item_name,
           app_public.item_rollup_count(l.line -> 'count') AS line_count,
           app_public.item_rollup_number(l.line -> 'sub_total') AS line_total,
           CASE WHEN jsonb_typeof(l.line -> 'subs') = 'array' THEN l.line -> 'subs' ELSE '[]'::jsonb END AS subs
    FROM facts
    CROSS JOIN LATERAL jsonb_array_elements(
      CASE WHEN jsonb_typeof(p_data #> '{data,details}') = 'array' THEN p_data #> '{data,details}'
           ELSE '[]'::jsonb END) AS l(line)
    WHERE NOT facts.voided
      AND jsonb_typeof(l.line) = 'object'
      AND upper(coalesce(l.line ->> 'kind', '')) NOT IN ('NOTE', 'SEPARATOR')
      AND upper(coalesce(l.line ->> 'status', '')) NOT IN ('VOID', 'TO_VOID')
  ),
  mods AS (
    SELECT ln.cat_id, ln.item_id, ln.item_name,
           coalesce(nullif(s.sub ->> 'menu_id', ''), s.sub ->> 'id') AS mod_id,
           coalesce(s.sub ->> 'name', '') AS mod_name,
           app_public.item_rollup_count(s.sub -> 'count') * ln.line_count AS mod_count,
           app_public.item_rollup_number(s.sub -> 'sub_total') * ln.line_count AS mod_total
    FROM lines ln
    CROSS JOIN LATERAL jsonb_array_elements(ln.subs) AS s(sub)
    WHERE app_public.item_rollup_mod_counted(s.sub)
  ),
  line_mods AS (
    SELECT ln.cat_id, ln.item_id, ln.item_name, ln.line_count, ln.line_total,
           ln.line_count * coalesce((SELECT sum(app_public.item_rollup_number(s.sub -> 'sub_total'))
                                       FROM jsonb_array_elements(ln.subs) AS s(sub)
                                      WHERE app_public.item_rollup_mod_counted(s.sub)), 0) AS mods_total
    FROM lines ln
  )
  SELECT p_store, p_ymd, (SELECT hour FROM facts), p_kind, p_source, lm.cat_id, lm.item_id, lm.item_name,
         NULL::text, NULL::text, round(sum(lm.line_count))::integer, sum(lm.line_total - lm.mods_total), 0, 0::numeric, 1
  FROM line_mods lm
  GROUP BY lm.cat_id, lm.item_id, lm.item_name
  UNION ALL
  SELECT p_store, p_ymd, (SELECT hour FROM facts), p_kind, p_source, m.cat_id, m.item_id, m.item_name,
         m.mod_id, min(m.mod_name), 0, 0::numeric, round(sum(m.mod_count))::integer, sum(m.mod_total), 0
  FROM mods m
  GROUP BY m.cat_id, m.item_id, m.item_name, m.mod_id
$$;

CREATE TABLE app_public.item_rollup (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  y_m_d text NOT NULL,
  hour integer,
  order_kind text,
  order_source text,
  cat_id text NOT NULL,
  item_id text NOT NULL,
  item_name text NOT NULL,
  mod_id text,
  mod_name text,
  item_qty integer NOT NULL DEFAULT 0,
  item_sales numeric NOT NULL DEFAULT 0,
  mod_qty integer NOT NULL DEFAULT 0,
  mod_sales numeric NOT NULL DEFAULT 0,
  order_count integer NOT NULL DEFAULT 0,
  CONSTRAINT item_rollup_key UNIQUE NULLS NOT DISTINCT
    (store_id, y_m_d, hour, order_kind, order_source, cat_id, item_id, item_name, mod_id)
);

ALTER TABLE app_public.item_rollup ENABLE ROW LEVEL SECURITY;
-- Written by the order trigger alone; members read.
GRANT SELECT ON app_public.item_rollup TO authenticated;
GRANT ALL ON app_public.item_rollup TO service_role;
-- The caller's stores, asked once per read: the same membership as is_store_member, whose
-- call on each of a month's rows would cost more than the read itself.
CREATE FUNCTION app_public.item_rollup_member_stores() RETURNS SETOF uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT s.id FROM app_public.stores s JOIN app_public.org_members m ON m.org_id = s.org_id
   WHERE m.user_id = auth.uid()
$$;
REVOKE EXECUTE ON FUNCTION app_public.item_rollup_member_stores() FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.item_rollup_member_stores() TO authenticated, service_role;
CREATE POLICY item_rollup_member ON app_public.item_rollup FOR SELECT TO authenticated
  USING (store_id IN (SELECT app_public.item_rollup_member_stores()));

-- Adds (p_sign 1) or takes off (-1) one order's contribution; rows left empty go.
CREATE FUNCTION app_public.item_rollup_apply(p_store uuid, p_ymd text, p_kind text, p_source text, p_data jsonb,
                                             p_sign integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  INSERT INTO item_rollup AS r (store_id, y_m_d, hour, order_kind, order_source, cat_id, item_id, item_name, mod_id,
                                mod_name, item_qty, item_sales, mod_qty, mod_sales, order_count)
  SELECT c.store_id, c.y_m_d, c.hour, c.order_kind, c.order_source, c.cat_id, c.item_id, c.item_name, c.mod_id,
         c.mod_name, p_sign * c.item_qty, p_sign * c.item_sales, p_sign * c.mod_qty, p_sign * c.mod_sales,
         p_sign * c.order_count
  FROM item_rollup_of(p_store, p_ymd, p_kind, p_source, p_data) AS c
  -- One lock order for every writer, so two stations' saves cannot deadlock here.
  ORDER BY c.cat_id, c.item_id, c.item_name, c.mod_id NULLS FIRST
  ON CONFLICT ON CONSTRAINT item_rollup_key DO UPDATE SET
    item_qty = r.item_qty + EXCLUDED.item_qty, item_sales = r.item_sales + EXCLUDED.item_sales,
    mod_qty = r.mod_qty + EXCLUDED.mod_qty, mod_sales = r.mod_sales + EXCLUDED.mod_sales,
    order_count = r.order_count + EXCLUDED.order_count;
  IF p_sign < 0 THEN
    DELETE FROM item_rollup r
     WHERE r.store_id = p_store AND r.y_m_d = p_ymd AND r.order_count = 0 AND r.item_qty = 0 AND r.mod_qty = 0
       AND r.item_sales = 0 AND r.mod_sales = 0;
  END IF;
END
$$;

CREATE FUNCTION app_public.item_rollup_order_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM item_rollup_apply(OLD.store_id, OLD.y_m_d, OLD.kind, OLD.source, OLD.data, -1);
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    PERFORM item_rollup_apply(NEW.store_id, NEW.y_m_d, NEW.kind, NEW.source, NEW.data, 1);
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER item_rollup_order_changed AFTER INSERT OR UPDATE OR DELETE ON app_public.order_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.item_rollup_order_changed();

-- The orders already stored, once.
INSERT INTO app_public.item_rollup (store_id, y_m_d, hour, order_kind, order_source, cat_id, item_id, item_name,
                                    mod_id, mod_name, item_qty, item_sales, mod_qty, mod_sales, order_count)
SELECT c.store_id, c.y_m_d, c.hour, c.order_kind, c.order_source, c.cat_id, c.item_id, c.item_name, c.mod_id,
       min(c.mod_name), sum(c.item_qty), sum(c.item_sales), sum(c.mod_qty), sum(c.mod_sales), sum(c.order_count)
FROM app_public.order_tb o
CROSS JOIN LATERAL app_public.item_rollup_of(o.store_id, o.y_m_d, o.kind, o.source, o.data) AS c
GROUP BY c.store_id, c.y_m_d, c.hour, c.order_kind, c.order_source, c.cat_id, c.item_id, c.item_name, c.mod_id;
