-- The campaign columns of the message log: a campaign's rows share the id of the
-- wallet transaction it is charged to, and each row keeps its channel, the subject as
-- written and the campaign's extras (the attached coupon).
ALTER TABLE app_public.email_log
  ADD COLUMN wallet_tx_id uuid,
  ADD COLUMN channel text,
  ADD COLUMN subject text,
  ADD COLUMN metadata jsonb;
-- The history reads a store's marketing rows newest first.
CREATE INDEX email_log_store_type_time ON app_public.email_log (store_id, email_type, created_at DESC);
