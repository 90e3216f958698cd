-- The reports' columns of order_facts and the hourly rollup they read. The order type
-- and the saving station come from the order row, every other column from `facts`, by a
-- trigger of their own beside the search columns; existing rows are filled once. The
-- rollup is a view over the members' own rows (security invoker), so a store's members
-- read their store's hours and nobody else's.
ALTER TABLE app_public.order_facts
  ADD COLUMN order_type text,
  ADD COLUMN station text,
  ADD COLUMN hour integer,
  ADD COLUMN station_id text,
  ADD COLUMN station_name text,
  ADD COLUMN room_id text,
  ADD COLUMN room_name text,
  ADD COLUMN guest_count integer NOT NULL DEFAULT 0,
  ADD COLUMN customer_addr2 text,
  ADD COLUMN sub_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN liquor numeric NOT NULL DEFAULT 0,
  ADD COLUMN tax_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN fee_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN grat_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN discount_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN paid_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN balance_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN cash_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN credit_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN giftcard_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN house_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN online_total numeric NOT NULL DEFAULT 0,
  ADD COLUMN cash_refund numeric NOT NULL DEFAULT 0,
  ADD COLUMN credit_refund numeric NOT NULL DEFAULT 0,
  ADD COLUMN credit_tip numeric NOT NULL DEFAULT 0,
  ADD COLUMN cash_sale_count integer NOT NULL DEFAULT 0,
  ADD COLUMN credit_sale_count integer NOT NULL DEFAULT 0,
  ADD COLUMN giftcard_sale_count integer NOT NULL DEFAULT 0,
  ADD COLUMN house_sale_count integer NOT NULL DEFAULT 0,
  ADD COLUMN online_sale_count integer NOT NULL DEFAULT 0,
  ADD COLUMN cash_refund_count integer NOT NULL DEFAULT 0,
  ADD COLUMN credit_refund_count integer NOT NULL DEFAULT 0,
  ADD COLUMN giftcard_refund_count integer NOT NULL DEFAULT 0,
  ADD COLUMN house_refund_count integer NOT NULL DEFAULT 0,
  ADD COLUMN online_refund_count integer NOT NULL DEFAULT 0;

-- A count of the summary: a number rounded, halves away from zero; 0 when absent or no number.
CREATE FUNCTION app_public.order_facts_count(p_facts jsonb, p_key text) RETURNS integer
LANGUAGE sql IMMUTABLE SET search_path = app_public, pg_temp AS $$
  SELECT round(order_facts_amount(p_facts, p_key))::integer
$$;

CREATE FUNCTION app_public.order_facts_report_columns() RETURNS trigger
LANGUAGE plpgsql SET search_path = app_public, pg_temp AS $$
DECLARE
  v_hour numeric;
BEGIN
  SELECT o.type, nullif(o.data ->> 'station', '') INTO NEW.order_type, NEW.station
    FROM order_tb o WHERE o.id = NEW.order_id;
  v_hour := CASE WHEN jsonb_typeof(NEW.facts -> 'hour') = 'number' THEN (NEW.facts ->> 'hour')::numeric END;
  NEW.hour := CASE WHEN v_hour BETWEEN 0 AND 23 THEN trunc(v_hour)::integer END;
  NEW.station_id := nullif(NEW.facts ->> 'station_id', '');
  NEW.station_name := nullif(NEW.facts ->> 'station_name', '');
  NEW.room_id := nullif(NEW.facts ->> 'room_id', '');
  NEW.room_name := nullif(NEW.facts ->> 'room_name', '');
  NEW.guest_count := order_facts_count(NEW.facts, 'guest_count');
  NEW.customer_addr2 := nullif(NEW.facts ->> 'customer_addr2', '');
  NEW.sub_total := order_facts_amount(NEW.facts, 'sub_total');
  NEW.liquor := order_facts_amount(NEW.facts, 'liquor');
  NEW.tax_total := order_facts_amount(NEW.facts, 'tax_total');
  NEW.fee_total := order_facts_amount(NEW.facts, 'fee_total');
  NEW.grat_total := order_facts_amount(NEW.facts, 'grat_total');
  NEW.discount_total := order_facts_amount(NEW.facts, 'discount_total');
  NEW.paid_total := order_facts_amount(NEW.facts, 'paid_total');
  NEW.balance_total := order_facts_amount(NEW.facts, 'balance_total');
  NEW.cash_total := order_facts_amount(NEW.facts, 'cash_total');
  NEW.credit_total := order_facts_amount(NEW.facts, 'credit_total');
  NEW.giftcard_total := order_facts_amount(NEW.facts, 'giftcard_total');
  NEW.house_total := order_facts_amount(NEW.facts, 'house_total');
  NEW.online_total := order_facts_amount(NEW.facts, 'online_total');
  NEW.cash_refund := order_facts_amount(NEW.facts, 'cash_refund');
  NEW.credit_refund := order_facts_amount(NEW.facts, 'credit_refund');
  NEW.credit_tip := order_facts_amount(NEW.facts, 'credit_tip');
  NEW.cash_sale_count := order_facts_count(NEW.facts, 'cash_sale_count');
  NEW.credit_sale_count := order_facts_count(NEW.facts, 'credit_sale_count');
  NEW.giftcard_sale_count := order_facts_count(NEW.facts, 'giftcard_sale_count');
  NEW.house_sale_count := order_facts_count(NEW.facts, 'house_sale_count');
  NEW.online_sale_count := order_facts_count(NEW.facts, 'online_sale_count');
  NEW.cash_refund_count := order_facts_count(NEW.facts, 'cash_refund_count');
  NEW.credit_refund_count := order_facts_count(NEW.facts, 'credit_refund_count');
  NEW.giftcard_refund_count := order_facts_count(NEW.facts, 'giftcard_refund_count');
  NEW.house_refund_count := order_facts_count(NEW.facts, 'house_refund_count');
  NEW.online_refund_count := order_facts_count(NEW.facts, 'online_refund_count');
  RETURN NEW;
END
$$;
CREATE TRIGGER order_facts_report_columns BEFORE INSERT OR UPDATE OF facts ON app_public.order_facts
  FOR EACH ROW EXECUTE FUNCTION app_public.order_facts_report_columns();

UPDATE app_public.order_facts SET facts = facts;

-- One row per store, business day, hour, order type, source, kind and station. A voided
-- order counts in voided_count and nowhere else.
CREATE VIEW app_public.hourly_rollup WITH (security_invoker = true) AS
SELECT
  f.store_id,
  f.y_m_d,
  f.hour,
  f.order_type,
  f.source,
  f.kind,
  f.station_id,
  f.station,
  f.station_name,
  count(*) FILTER (WHERE NOT f.order_voided)::integer AS order_count,
  count(*) FILTER (WHERE f.order_voided)::integer AS voided_count,
  coalesce(sum(f.guest_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS guest_count,
  coalesce(sum(f.grand_total) FILTER (WHERE NOT f.order_voided), 0) AS grand_total,
  coalesce(sum(f.sub_total) FILTER (WHERE NOT f.order_voided), 0) AS sub_total,
  coalesce(sum(f.tax_total) FILTER (WHERE NOT f.order_voided), 0) AS tax_total,
  coalesce(sum(f.fee_total) FILTER (WHERE NOT f.order_voided), 0) AS fee_total,
  coalesce(sum(f.grat_total) FILTER (WHERE NOT f.order_voided), 0) AS grat_total,
  coalesce(sum(f.discount_total) FILTER (WHERE NOT f.order_voided), 0) AS discount_total,
  coalesce(sum(f.liquor) FILTER (WHERE NOT f.order_voided), 0) AS liquor,
  coalesce(sum(f.paid_total) FILTER (WHERE NOT f.order_voided), 0) AS paid_total,
  coalesce(sum(f.cash_total) FILTER (WHERE NOT f.order_voided), 0) AS cash_total,
  coalesce(sum(f.credit_total) FILTER (WHERE NOT f.order_voided), 0) AS credit_total,
  coalesce(sum(f.giftcard_total) FILTER (WHERE NOT f.order_voided), 0) AS giftcard_total,
  coalesce(sum(f.house_total) FILTER (WHERE NOT f.order_voided), 0) AS house_total,
  coalesce(sum(f.online_total) FILTER (WHERE NOT f.order_voided), 0) AS online_total,
  coalesce(sum(f.cash_refund) FILTER (WHERE NOT f.order_voided), 0) AS cash_refund,
  coalesce(sum(f.credit_refund) FILTER (WHERE NOT f.order_voided), 0) AS credit_refund,
  coalesce(sum(f.credit_tip) FILTER (WHERE NOT f.order_voided), 0) AS credit_tip,
  coalesce(sum(f.cash_sale_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS cash_sale_count,
  coalesce(sum(f.credit_sale_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS credit_sale_count,
  coalesce(sum(f.giftcard_sale_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS giftcard_sale_count,
  coalesce(sum(f.house_sale_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS house_sale_count,
  coalesce(sum(f.online_sale_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS online_sale_count,
  coalesce(sum(f.cash_refund_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS cash_refund_count,
  coalesce(sum(f.credit_refund_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS credit_refund_count,
  coalesce(sum(f.giftcard_refund_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS giftcard_refund_count,
  coalesce(sum(f.house_refund_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS house_refund_count,
  coalesce(sum(f.online_refund_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS online_refund_count
FROM app_public.order_facts f
GROUP BY f.store_id, f.y_m_d, f.hour, f.order_type, f.source, f.kind, f.station_id, f.station, f.station_name;

GRANT SELECT ON app_public.hourly_rollup TO authenticated;
GRANT ALL ON app_public.hourly_rollup TO service_role;
