-- The statement's counts and cash-discount sum: the items, modifiers and the cash-discount
-- amount charged on cards come from `facts` into order_facts by a trigger of their own
-- beside the report columns (existing rows filled once), and the hourly rollup sums them
-- with the splits and counts the refunded orders. A voided order still counts only in
-- voided_count; the new columns go at the end so the view keeps its dependants.
ALTER TABLE app_public.order_facts
  ADD COLUMN item_count integer NOT NULL DEFAULT 0,
  ADD COLUMN mod_count integer NOT NULL DEFAULT 0,
  ADD COLUMN credit_cd numeric NOT NULL DEFAULT 0;

CREATE FUNCTION app_public.order_facts_statement_columns() RETURNS trigger
LANGUAGE plpgsql SET search_path = app_public, pg_temp AS $$
BEGIN
  NEW.item_count := order_facts_count(NEW.facts, 'item_count');
  NEW.mod_count := order_facts_count(NEW.facts, 'mod_count');
  NEW.credit_cd := order_facts_amount(NEW.facts, 'credit_cd');
  RETURN NEW;
END
$$;
-- A trigger function: nobody calls it directly.
REVOKE ALL ON FUNCTION app_public.order_facts_statement_columns() FROM PUBLIC;

CREATE TRIGGER order_facts_statement_columns BEFORE INSERT OR UPDATE OF facts ON app_public.order_facts
  FOR EACH ROW EXECUTE FUNCTION app_public.order_facts_statement_columns();

UPDATE app_public.order_facts SET facts = facts;

CREATE OR REPLACE VIEW app_public.hourly_rollup WITH (security_invoker = true) AS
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
  coalesce(sum(f.online_refund_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS online_refund_count,
  coalesce(sum(f.item_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS item_count,
  coalesce(sum(f.mod_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS mod_count,
  coalesce(sum(f.split_count) FILTER (WHERE NOT f.order_voided), 0)::integer AS split_count,
  coalesce(sum(f.credit_cd) FILTER (WHERE NOT f.order_voided), 0) AS credit_cd,
  count(*) FILTER (WHERE f.refunded AND NOT f.order_voided)::integer AS refunded_count
FROM app_public.order_facts f
GROUP BY f.store_id, f.y_m_d, f.hour, f.order_type, f.source, f.kind, f.station_id, f.station, f.station_name;
