-- The customer of each order as columns of order_facts, for the phone lookup and the
-- order history of the delivery customer page. They are copied from the summary in
-- `facts` whenever the order trigger writes a row; existing rows are filled once here.
ALTER TABLE app_public.order_facts
  ADD COLUMN customer_name text,
  ADD COLUMN customer_phone text,
  ADD COLUMN customer_addr1 text,
  ADD COLUMN customer_city text,
  ADD COLUMN customer_state text,
  ADD COLUMN customer_zip text,
  ADD COLUMN cust_msg text,
  ADD COLUMN pvt_msg text;

-- A trigger of its own on order_facts rather than a new body for order_tb_changed, so
-- other column sets copied from `facts` can be added beside it.
CREATE FUNCTION app_public.order_facts_customer_columns() RETURNS trigger
LANGUAGE plpgsql SET search_path = app_public, pg_temp AS $$
BEGIN
  NEW.customer_name := nullif(NEW.facts ->> 'customer_name', '');
  NEW.customer_phone := nullif(NEW.facts ->> 'customer_phone', '');
  NEW.customer_addr1 := nullif(NEW.facts ->> 'customer_addr1', '');
  NEW.customer_city := nullif(NEW.facts ->> 'customer_city', '');
  NEW.customer_state := nullif(NEW.facts ->> 'customer_state', '');
  NEW.customer_zip := nullif(NEW.facts ->> 'customer_zip', '');
  NEW.cust_msg := nullif(NEW.facts ->> 'cust_msg', '');
  NEW.pvt_msg := nullif(NEW.facts ->> 'pvt_msg', '');
  RETURN NEW;
END
$$;
CREATE TRIGGER order_facts_customer_columns BEFORE INSERT OR UPDATE OF facts ON app_public.order_facts
  FOR EACH ROW EXECUTE FUNCTION app_public.order_facts_customer_columns();

UPDATE app_public.order_facts SET facts = facts;

CREATE INDEX order_facts_store_phone ON app_public.order_facts (store_id, created_at DESC)
  WHERE customer_phone IS NOT NULL;
