-- Item sales for the analytics screen: one row per store, day, hour, order kind and
-- source, category and item, and one per modifier sold with that item. A view over the
-- members' own orders (security invoker), so a store's members read their store's sales
-- and nobody else's.
--
-- What counts:
-- - orders whose summary does not mark them voided; `y_m_d` is the order's business day
--   and `hour` the summary's hour (none when the summary has no hour 0 to 23);
-- - lines of the order's own line list (data.details) except notes, separators and lines
--   whose status is VOID or TO_VOID;
-- - a line's modifiers are its `subs` entries except notes, separators, credit entries
--   (line discounts, already taken off the line's sub_total) and void ones, keyed by the
--   modifier's menu id; a modifier is sold once per unit of its line, so its quantity is
--   its count times the line's count and its sales its sub_total times the line's count;
-- - item sales are the line's sub_total less its modifiers' sales, so an item's and its
--   modifiers' sales add up to what the line charged; a quantity is the sum of counts,
--   rounded to a whole unit (halves away from zero);
-- - order_count is the number of distinct orders behind an item row; modifier rows carry
--   their figures in the mod_* columns and 0 in item_qty, item_sales and order_count.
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

-- The counted lines of the members' orders, one row each, with what their modifiers
-- took of the line. Views rather than shared subqueries, so the store and date filters of
-- a read reach the order table's index in both halves of the rollup.
CREATE VIEW app_public.item_rollup_lines WITH (security_invoker = true) AS
SELECT
  o.id AS order_id,
  o.store_id,
  o.y_m_d,
  f.hour,
  o.kind AS order_kind,
  o.source AS order_source,
  coalesce(l.line ->> 'cat_id', '') AS cat_id,
  coalesce(l.line ->> 'item_id', '') AS item_id,
  coalesce(l.line ->> 'name', '') AS item_name,
  app_public.item_rollup_count(l.line -> 'count') AS line_count,
  app_public.item_rollup_number(l.line -> 'sub_total') AS line_total,
  CASE WHEN jsonb_typeof(l.line -> 'subs') = 'array' THEN l.line -> 'subs' ELSE '[]'::jsonb END AS subs,
  app_public.item_rollup_count(l.line -> 'count') * coalesce(
    (SELECT sum(app_public.item_rollup_number(s.sub -> 'sub_total'))
       FROM jsonb_array_elements(CASE WHEN jsonb_typeof(l.line -> 'subs') = 'array' THEN l.line -> 'subs'
                                      ELSE '[]'::jsonb END) AS s(sub)
      WHERE app_public.item_rollup_mod_counted(s.sub)), 0) AS mods_total
FROM app_public.order_tb o
JOIN app_public.order_facts f ON f.order_id = o.id
CROSS JOIN LATERAL jsonb_array_elements(
  CASE WHEN jsonb_typeof(o.data #> '{data,details}') = 'array' THEN o.data #> '{data,details}'
       ELSE '[]'::jsonb END) AS l(line)
WHERE NOT f.order_voided
  AND jsonb_typeof(l.line) = 'object'
  AND upper(coalesce(l.line ->> 'kind', '')) NOT IN ('NOTE', 'SEPARATOR')
  AND upper(coalesce(l.line ->> 'status', '')) NOT IN ('VOID', 'TO_VOID');

-- The counted modifiers of those lines, one row each.
CREATE VIEW app_public.item_rollup_mods WITH (security_invoker = true) AS
SELECT
  ln.order_id, ln.store_id, ln.y_m_d, ln.hour, ln.order_kind, ln.order_source, ln.cat_id, ln.item_id,
  ln.item_name,
  coalesce(nullif(s.sub ->> 'menu_id', ''), s.sub ->> 'id') AS mod_id,
  coalesce(s.sub ->> 'name', '') AS mod_name,
  app_public.item_rollup_count(s.sub -> 'count') * ln.line_count AS mod_count,
  app_public.item_rollup_number(s.sub -> 'sub_total') * ln.line_count AS mod_total
FROM app_public.item_rollup_lines ln
CROSS JOIN LATERAL jsonb_array_elements(ln.subs) AS s(sub)
WHERE app_public.item_rollup_mod_counted(s.sub);

CREATE VIEW app_public.item_rollup WITH (security_invoker = true) AS
SELECT
  ln.store_id, ln.y_m_d, ln.hour, ln.order_kind, ln.order_source, ln.cat_id, ln.item_id, ln.item_name,
  round(sum(ln.line_count))::integer AS item_qty,
  sum(ln.line_total - ln.mods_total) AS item_sales,
  NULL::text AS mod_id,
  NULL::text AS mod_name,
  0 AS mod_qty,
  0::numeric AS mod_sales,
  count(DISTINCT ln.order_id)::integer AS order_count
FROM app_public.item_rollup_lines ln
GROUP BY ln.store_id, ln.y_m_d, ln.hour, ln.order_kind, ln.order_source, ln.cat_id, ln.item_id, ln.item_name
UNION ALL
SELECT
  m.store_id, m.y_m_d, m.hour, m.order_kind, m.order_source, m.cat_id, m.item_id, m.item_name,
  0 AS item_qty,
  0::numeric AS item_sales,
  m.mod_id,
  min(m.mod_name) AS mod_name,
  round(sum(m.mod_count))::integer AS mod_qty,
  sum(m.mod_total) AS mod_sales,
  0 AS order_count
FROM app_public.item_rollup_mods m
GROUP BY m.store_id, m.y_m_d, m.hour, m.order_kind, m.order_source, m.cat_id, m.item_id, m.item_name, m.mod_id;

GRANT SELECT ON app_public.item_rollup_lines, app_public.item_rollup_mods, app_public.item_rollup TO authenticated;
GRANT ALL ON app_public.item_rollup_lines, app_public.item_rollup_mods, app_public.item_rollup TO service_role;
