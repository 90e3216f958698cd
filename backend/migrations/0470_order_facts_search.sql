-- The order search's columns of order_facts: who served, the table, the cards, the
-- payment and status flags and the summary's further keys, copied from `facts` by a
-- trigger of their own beside the customer columns; existing rows are filled once.
ALTER TABLE app_public.order_facts
  ADD COLUMN status text,
  ADD COLUMN server_id text,
  ADD COLUMN server_name text,
  ADD COLUMN table_name text,
  ADD COLUMN last4 jsonb NOT NULL DEFAULT '[]'::jsonb,
  ADD COLUMN cash_pay boolean NOT NULL DEFAULT false,
  ADD COLUMN credit_pay boolean NOT NULL DEFAULT false,
  ADD COLUMN giftcard_pay boolean NOT NULL DEFAULT false,
  ADD COLUMN house_pay boolean NOT NULL DEFAULT false,
  ADD COLUMN online_pay boolean NOT NULL DEFAULT false,
  ADD COLUMN order_voided boolean NOT NULL DEFAULT false,
  ADD COLUMN refunded boolean NOT NULL DEFAULT false,
  ADD COLUMN discounted boolean NOT NULL DEFAULT false,
  ADD COLUMN unpaid boolean NOT NULL DEFAULT false,
  ADD COLUMN pay_voided boolean NOT NULL DEFAULT false,
  ADD COLUMN splitted boolean NOT NULL DEFAULT false,
  ADD COLUMN offline boolean NOT NULL DEFAULT false,
  ADD COLUMN scheduled boolean NOT NULL DEFAULT false,
  ADD COLUMN unkitchened boolean NOT NULL DEFAULT false,
  ADD COLUMN split_count integer NOT NULL DEFAULT 0,
  ADD COLUMN ext_info jsonb NOT NULL DEFAULT '{}'::jsonb;

-- A flag of the summary: true only for the JSON true (or its text).
CREATE FUNCTION app_public.order_facts_flag(p_facts jsonb, p_key text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(p_facts ->> p_key, '') = 'true'
$$;

-- A money amount of the summary; 0 when it is absent or no number.
CREATE FUNCTION app_public.order_facts_amount(p_facts jsonb, p_key text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE SET search_path = app_public, pg_temp AS $$
BEGIN
  RETURN coalesce(nullif(p_facts ->> p_key, '')::numeric, 0);
EXCEPTION WHEN others THEN
  RETURN 0;
END
$$;

CREATE FUNCTION app_public.order_facts_search_columns() RETURNS trigger
LANGUAGE plpgsql SET search_path = app_public, pg_temp AS $$
BEGIN
  NEW.status := nullif(NEW.facts ->> 'status', '');
  NEW.server_id := nullif(NEW.facts ->> 'server_id', '');
  NEW.server_name := nullif(NEW.facts ->> 'server_name', '');
  NEW.table_name := nullif(NEW.facts ->> 'table_name', '');
  NEW.last4 := CASE WHEN jsonb_typeof(NEW.facts -> 'last4') = 'array' THEN NEW.facts -> 'last4' ELSE '[]'::jsonb END;
  NEW.cash_pay := order_facts_flag(NEW.facts, 'cash_pay');
  NEW.credit_pay := order_facts_flag(NEW.facts, 'credit_pay');
  NEW.giftcard_pay := order_facts_flag(NEW.facts, 'giftcard_pay');
  NEW.house_pay := order_facts_flag(NEW.facts, 'house_pay');
  NEW.online_pay := order_facts_flag(NEW.facts, 'online_pay');
  NEW.order_voided := order_facts_flag(NEW.facts, 'order_voided');
  NEW.refunded := order_facts_flag(NEW.facts, 'refunded');
  -- The summary keeps no discount flag: an order or line discount above zero counts.
  NEW.discounted := order_facts_flag(NEW.facts, 'discounted')
                    OR order_facts_amount(NEW.facts, 'discount_total') > 0
                    OR order_facts_amount(NEW.facts, 'item_disc_total') > 0;
  NEW.unpaid := order_facts_flag(NEW.facts, 'unpaid');
  NEW.pay_voided := order_facts_flag(NEW.facts, 'pay_voided');
  NEW.splitted := order_facts_flag(NEW.facts, 'splitted');
  -- Only a summary that says so: the stations write no offline mark yet.
  NEW.offline := order_facts_flag(NEW.facts, 'offline');
  NEW.scheduled := order_facts_flag(NEW.facts, 'scheduled');
  NEW.unkitchened := order_facts_flag(NEW.facts, 'unkitchened');
  NEW.split_count := CASE WHEN jsonb_typeof(NEW.facts -> 'split_count') = 'number'
                          THEN (NEW.facts ->> 'split_count')::numeric::integer ELSE 0 END;
  NEW.ext_info := CASE WHEN jsonb_typeof(NEW.facts -> 'ext_info') = 'object' THEN NEW.facts -> 'ext_info'
                       ELSE '{}'::jsonb END;
  RETURN NEW;
END
$$;
CREATE TRIGGER order_facts_search_columns BEFORE INSERT OR UPDATE OF facts ON app_public.order_facts
  FOR EACH ROW EXECUTE FUNCTION app_public.order_facts_search_columns();

UPDATE app_public.order_facts SET facts = facts;

CREATE INDEX order_facts_store_day ON app_public.order_facts (store_id, y_m_d, created_at DESC);
