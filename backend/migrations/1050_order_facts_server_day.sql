-- A server's own report and order list read one server's order summaries of one
-- business day; the store-day index alone would scan the whole store's day.
CREATE INDEX order_facts_store_server_day ON app_public.order_facts (store_id, server_id, y_m_d);
